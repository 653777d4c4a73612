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

void buildChains(std::span<const ToneEntry> entries, std::span<std::int16_t> first,
                 std::span<std::int16_t> next) {
  std::fill(first.begin(), first.end(), noEntry);
  // From the last entry back, so that each chain ends up in table order.
  for (std::size_t i = entries.size(); i-- > 0;) {
    std::int16_t& head = first[entries[i].srcProgram];
    next[i] = head;
    head = static_cast<std::int16_t>(i);
  }
}

// A note-on velocity after [VELOCITY]: never below 1, so that it stays a note-on.
std::uint8_t noteOnVelocityOf(const ConversionTables& tables, int velocity) {
  std::int32_t v = applyCurve(tables.velocityCurve, velocity, tables.velocityRate, tables.velocityOffset);
  clampValue(v, 1, 127);
  return static_cast<std::uint8_t>(v);
}

}  // namespace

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

  buildChains(tables.records ? tables.toneEntries() : std::span<const ToneEntry>{}, x.firstTone, x.nextTone);
  buildChains(tables.records ? tables.drumKits() : std::span<const ToneEntry>{}, x.firstKit, x.nextKit);
  for (int k = 0; k < (tables.records ? tables.drumKitCount : 0); ++k) {
    std::array<std::int8_t, LoadIndexes::keyCount>& first = x.firstDrumNote[static_cast<std::size_t>(k)];
    first.fill(-1);
    const std::span<const DrumNoteEntry> notes = tables.notesOfKit(k);
    for (std::size_t n = notes.size(); n-- > 0;) first[notes[n].srcNote] = static_cast<std::int8_t>(n);
  }

  x.velocityMap[0] = 0;
  for (int v = 1; v < 256; ++v) x.velocityMap[static_cast<std::size_t>(v)] = noteOnVelocityOf(tables, v);

  x.ruleTree.build(tables);
}

}  // namespace tonewarp
