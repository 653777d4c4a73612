// src/settings/load_indexes.h
// LoadIndexes: everything derived from the tables of one settings load, built
// once by buildLoadIndexes at the end of the load (and by nothing else): the
// first [CC CHANGE] rule of each controller and the value it gives for each
// value, the tone and kit entries of each source program in table order, the
// first NOTE line of each kit for each note, the note-on velocity after [VELOCITY] for every velocity, and
// the [EXCLUSIVE] rule tree. Each answers exactly what a walk of its table front to back would (the first
// match in file order). Tables filled by other means (tests) go through the same builder once they are
// filled; nothing here is ever built again while the tables stay as they are, and nothing checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/rule_tree.h"

namespace tonewarp {

struct ConversionTables;

struct LoadIndexes {
  // The tables are left unfilled (and not zeroed) until buildLoadIndexes.
  LoadIndexes() {}

  static constexpr int keyCount = 256;      // controller, program and note numbers as read, 0..255
  static constexpr int toneCapacity = 960;  // those of ConversionTables
  static constexpr int drumKitCapacity = 42;

  std::array<std::int8_t, keyCount> firstCcRule;  // per controller: its first rule, or -1
  // controllerValues()[c][v]: value v of controller c (both below 128) after
  // the controller's first [CC CHANGE] rule, or v where it has none: one
  // shared table of the values themselves while no rule names a controller
  // below 128, the load's own otherwise.
  using ValueRows = std::array<std::array<std::uint8_t, 128>, 128>;
  // Inline: the control change and program change handlers read it for every event.
  const ValueRows& controllerValues() const {
    return ownValues.empty() ? unchangedValues() : ownValues.front();
  }
  static const ValueRows& unchangedValues() { return unchangedRows; }
  static constexpr ValueRows unchangedRows = [] {
    ValueRows rows{};
    for (std::size_t c = 0; c < rows.size(); ++c) {
      for (std::size_t v = 0; v < rows[c].size(); ++v) rows[c][v] = static_cast<std::uint8_t>(v);
    }
    return rows;
  }();
  std::vector<ValueRows> ownValues;  // one table, or none
  // Per source program: its first tone / kit, and from each entry the next
  // one of the same program, in table order; -1 ends a chain.
  std::array<std::int16_t, keyCount> firstTone, firstKit;
  std::array<std::int16_t, toneCapacity> nextTone;
  std::array<std::int16_t, drumKitCapacity> nextKit;
  // Per loaded kit and source note: its first NOTE line, or -1.
  std::array<std::array<std::int8_t, keyCount>, drumKitCapacity> firstDrumNote;
  // velocityMap[v]: the note-on velocity 1..127 that [VELOCITY] makes of v
  // (1..255 as read); 0 for 0, a note-off.
  std::array<std::uint8_t, 256> velocityMap;
  RuleTree ruleTree;
};

// Builds every index of `tables.indexes` from the tables as they are.
void buildLoadIndexes(ConversionTables& tables);

}  // namespace tonewarp
