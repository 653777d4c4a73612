// src/settings/conversion_tables.cpp
#include "settings/conversion_tables.h"

#include <algorithm>
#include <new>

namespace tonewarp {

void resetTables(ConversionTables& tables) {
  // Cuts the link to the earlier load, so that the next copyLoadedTables makes a full copy instead
  // of refreshing only the records.
  tables.copiedFrom.reset();
  tables.voiceReserve.fill(unset);
  // One rule of end marks copied into every slot: block moves rather than
  // 47 two-byte stores per row.
  static constexpr ExclusiveRule clearedRule = [] {
    ExclusiveRule rule{};
    for (std::size_t i = 0; i < rule.pattern.size(); ++i) rule.pattern[i] = rule.replacement[i] = cellEndMark;
    return rule;
  }();
  tables.exclusiveRules.fill(clearedRule);
  if (tables.records) {
    tables.records->toneEntries.fill(ToneEntry{});
    tables.records->drumKits.fill(DrumKitEntry{});
  }
  // The notes themselves are not cleared, nor are the controller and parameter rules: with their
  // counts at 0 the old entries are out of reach.
  tables.noteCount.fill(0);
  tables.excValueSlots.fill(ExcValueSlot{});
  tables.toneCount = tables.drumKitCount = 0;
  tables.ccRuleCount = tables.nrpnRuleCount = tables.rpnRuleCount = 0;
  tables.exclusiveRuleCount = 0;
  tables.tempoRate = 100;
  tables.tempoOffset = 0;
  tables.velocityRate = 100;
  tables.velocityOffset = 0;
  tables.velocityCurve = 0;
  tables.source = ModuleId{};
  tables.destination = ModuleId{};
  tables.title.clear();
  tables.channel10IsRhythm = false;
  tables.destinationNamed = false;
}

std::string_view titleText(const ConversionTables& tables) {
  std::string_view text = tables.title;
  // The order matters: the CR of a CR LF is last only once the LF is gone. The returned view
  // points into tables.title and is valid only while that string is unchanged.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

void copyLoadedTables(ConversionTables& to, const std::shared_ptr<const ConversionTables>& loaded) {
  const ConversionTables& from = *loaded;
  // An expired link locks to null and so can't match a live load, even one that reuses the old
  // address. The counts are copied again because releaseRecords sets them to 0 between
  // conversions.
  if (to.copiedFrom.lock() == loaded) {
    // Nothing but the records (a block of each conversion's own) differs.
    to.toneCount = from.toneCount;
    to.drumKitCount = from.drumKitCount;
    if (to.records && from.records) {
      RecordBlock& block = *to.records;
      const RecordBlock& source = *from.records;
      const auto tones = static_cast<std::size_t>(from.toneCount);
      const auto kits = static_cast<std::size_t>(from.drumKitCount);
      std::copy_n(source.toneEntries.begin(), tones, block.toneEntries.begin());
      std::copy_n(source.toneLines.begin(), tones, block.toneLines.begin());
      std::copy_n(source.drumKits.begin(), kits, block.drumKits.begin());
      std::copy_n(source.kitLines.begin(), kits, block.kitLines.begin());
    }
    return;
  }
  to = from;
  // Must follow the assignment, which overwrites copiedFrom with the link held by the source.
  to.copiedFrom = loaded;
}

bool RecordStorage::obtain() {
  // Frees a block still held before asking for a new one, and leaves both counts at 0 even if the
  // allocation fails.
  releaseRecords();
  // The nothrow form gives null instead of throwing, which the return value reports.
  tables_.records.reset(new (std::nothrow) RecordBlock{});
  return tables_.records != nullptr;
}

void RecordStorage::releaseRecords() {
  tables_.records.reset();
  tables_.toneCount = 0;
  tables_.drumKitCount = 0;
}

}  // namespace tonewarp
