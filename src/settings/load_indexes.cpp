// src/settings/load_indexes.cpp
#include "settings/load_indexes.h"

#include <algorithm>
#include <span>

#include "settings/conversion_tables.h"
#include "settings/curves.h"

namespace tonewarp {

static_assert(LoadIndexes::toneCapacity == ConversionTables::toneCapacity);
static_assert(LoadIndexes::drumKitCapacity == ConversionTables::drumKitCapacity);

namespace {

// A note-on velocity after [VELOCITY]: never below 1, so that it stays a note-on.
std::uint8_t noteOnVelocityOf(const ConversionTables& tables, int velocity) {
  std::int32_t v = applyCurve(tables.velocityCurve, velocity, tables.velocityRate, tables.velocityOffset);
  clampValue(v, 1, 127);
  return static_cast<std::uint8_t>(v);
}

constexpr std::uint8_t catchAllProgram = 255;  // a source program of -1: any program

}  // namespace

void EntryIndex::insert(std::uint32_t key, int index) {
  for (std::uint32_t at = (key * 0x9E3779B1u) >> shift_;; at = (at + 1) & mask_) {
    Slot& slot = slots_[at];
    if (slot.key == key) return;  // an earlier entry has the key: it comes first
    if (slot.key == emptyKey) {
      slot = {key, index};
      return;
    }
  }
}

void EntryIndex::build(const ConversionTables& tables) {
  const std::span<const ToneEntry> tones =
      tables.records ? tables.toneEntries() : std::span<const ToneEntry>{};
  const std::span<const ToneEntry> kits = tables.records ? tables.drumKits() : std::span<const ToneEntry>{};
  // At most two keys per tone and one per kit, in a table at least twice as large.
  const std::size_t keys = 2 * tones.size() + kits.size();
  unsigned bits = 1;
  while ((std::size_t{1} << bits) < 2 * keys) ++bits;
  slots_.assign(std::size_t{1} << bits, Slot{});
  mask_ = (1u << bits) - 1;
  shift_ = 32 - bits;
  for (const bool kit : {false, true}) {
    const std::span<const ToneEntry> table = kit ? kits : tones;
    std::array<std::int16_t, 256>& fallback = fallback_[kit ? 1 : 0];
    std::array<bool, 256>& shared = shared_[kit ? 1 : 0];
    fallback.fill(noEntry);
    shared.fill(false);
    // In table order, so that the first entry of each key is the one kept.
    for (std::size_t i = 0; i < table.size(); ++i) {
      const ToneEntry& e = table[i];
      const int index = static_cast<int>(i);
      insert(exactKey(kit, e.srcBankMsb, e.srcBankLsb, e.srcProgram), index);
      if (!kit) insert(lsbKey(e.srcBankLsb, e.srcProgram), index);
      if (fallback[e.srcProgram] == noEntry) {
        fallback[e.srcProgram] = static_cast<std::int16_t>(index);
      } else {
        shared[e.srcProgram] = true;
      }
    }
    const std::int16_t catchAll = fallback[catchAllProgram];
    catchAll_[kit ? 1 : 0] = catchAll;
    for (std::int16_t& f : fallback) {
      if (f == noEntry) f = catchAll;
    }
  }
}

void buildLoadIndexes(ConversionTables& tables) {
  LoadIndexes& x = tables.indexes;
  x.firstCcRule.fill(-1);
  for (int i = tables.ccRuleCount - 1; i >= 0; --i) {
    x.firstCcRule[tables.ccRules[static_cast<std::size_t>(i)].controller] = static_cast<std::int8_t>(i);
  }
  x.ownValues.clear();
  for (int c = 0; c < 128; ++c) {
    const int rule = x.firstCcRule[static_cast<std::size_t>(c)];
    if (rule < 0) continue;
    if (x.ownValues.empty()) x.ownValues.push_back(LoadIndexes::unchangedValues());
    std::array<std::uint8_t, 128>& values = x.ownValues.front()[static_cast<std::size_t>(c)];
    for (int v = 0; v < 128; ++v) {
      values[static_cast<std::size_t>(v)] = ruleValue(tables.ccRules[static_cast<std::size_t>(rule)], v);
    }
  }

  for (int k = 0; k < (tables.records ? tables.drumKitCount : 0); ++k) {
    std::array<std::int8_t, LoadIndexes::keyCount>& first = x.firstDrumNote[static_cast<std::size_t>(k)];
    first.fill(-1);
    const std::span<const DrumNoteEntry> notes = tables.notesOfKit(k);
    for (std::size_t n = notes.size(); n-- > 0;) first[notes[n].srcNote] = static_cast<std::int8_t>(n);
  }

  x.velocityMap[0] = 0;
  for (int v = 1; v < 256; ++v) x.velocityMap[static_cast<std::size_t>(v)] = noteOnVelocityOf(tables, v);

  x.ruleTree.build(tables);
  x.entries.build(tables);
}

}  // namespace tonewarp
