// src/settings/conversion_tables.cpp
#include "settings/conversion_tables.h"

#include <new>

void resetTables(ConversionTables& tables) {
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

void copyLoadedTables(ConversionTables& to, const ConversionTables& from) {
  std::array<std::uint8_t, ConversionTables::excValueSlotCount> captured;
  for (std::size_t i = 0; i < captured.size(); ++i) captured[i] = to.excValueSlots[i].captured;
  to = from;
  for (std::size_t i = 0; i < captured.size(); ++i) to.excValueSlots[i].captured = captured[i];
  clearUsedEntries(to);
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
