// src/settings/conversion_tables.cpp
#include "settings/conversion_tables.h"

#include <algorithm>
#include <new>

namespace tonewarp {

void resetTables(ConversionTables& tables) {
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
  tables.noteCount.fill(0);
  for (ExcValueSlot& slot : tables.excValueSlots) {
    slot.rate = 100;
    slot.offset = 0;
    slot.curve = 0;
  }
  tables.toneCount = tables.drumKitCount = 0;
  tables.ccRuleCount = tables.nrpnRuleCount = tables.rpnRuleCount = 0;
  tables.exclusiveRuleCount = 0;
  clearUsedEntries(tables);
  tables.tempoRate = 100;
  tables.tempoOffset = 0;
  tables.velocityRate = 100;
  tables.velocityOffset = 0;
  tables.velocityCurve = 0;
  tables.source = ModuleId{};
  tables.destination = ModuleId{};
  tables.title.clear();
  tables.channel10IsRhythm = false;
}

void clearUsedEntries(ConversionTables& tables) {
  tables.usedToneEntries.clear();
  tables.usedDrumKits.clear();
  tables.usedToneBits.fill(0);
  tables.usedKitBits.fill(0);
}

void forgetCapturedValues(ConversionTables& tables) {
  for (ExcValueSlot& slot : tables.excValueSlots) slot.captured = 0;
}

void recordUsedEntry(ConversionTables& tables, bool kit, int index) {
  std::uint64_t& word = kit ? tables.usedKitBits[static_cast<std::size_t>(index) / 64]
                            : tables.usedToneBits[static_cast<std::size_t>(index) / 64];
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  if ((word & bit) != 0) return;
  word |= bit;
  (kit ? tables.usedDrumKits : tables.usedToneEntries).push_back(static_cast<std::int16_t>(index));
}

std::string_view titleText(const ConversionTables& tables) {
  std::string_view text = tables.title;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

void copyLoadedTables(ConversionTables& to, const std::shared_ptr<const ConversionTables>& loaded) {
  const ConversionTables& from = *loaded;
  if (to.copiedFrom.lock() == loaded) {
    // A conversion changes nothing else: it uses up the title, captures
    // values (which stay), records used entries, and holds records of its own.
    to.title = from.title;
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
    clearUsedEntries(to);
    return;
  }
  std::array<std::uint8_t, ConversionTables::excValueSlotCount> captured;
  for (std::size_t i = 0; i < captured.size(); ++i) captured[i] = to.excValueSlots[i].captured;
  to = from;
  for (std::size_t i = 0; i < captured.size(); ++i) to.excValueSlots[i].captured = captured[i];
  clearUsedEntries(to);
  to.copiedFrom = loaded;
}

bool RecordStorage::obtain() {
  releaseRecords();
  tables_.records.reset(new (std::nothrow) RecordBlock{});
  return tables_.records != nullptr;
}

void RecordStorage::releaseRecords() {
  tables_.records.reset();
  tables_.toneCount = 0;
  tables_.drumKitCount = 0;
}

}  // namespace tonewarp
