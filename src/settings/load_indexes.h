// src/settings/load_indexes.h
// LoadIndexes: everything derived from the tables of one settings load, built
// once by buildLoadIndexes at the end of the load (and by nothing else): the
// first [CC CHANGE] rule of each controller and the value it gives for each
// value, the first NOTE line of each kit for each note, the note-on velocity after [VELOCITY] for every
// velocity, and the [EXCLUSIVE] rule tree, and the entry a program change selects for each bank and program
// (EntryIndex). Each answers exactly what a walk of its table front to back would (the first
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

// The tone or drum kit entry that a program change selects, by its bank MSB,
// bank LSB and program (each 0..255 as a key) and the part kind: first the
// exact key; then a looser one, the bank LSB and program where the source
// asks for it (melodic parts only), the program alone otherwise; last the
// first catch-all line (source program 255), whose bank is not compared;
// each the first such entry in table order. Per part kind and program the
// index holds the looser answer, and the banks of the program's entries in
// one short row (the first entry of each bank, in table order), so that a
// lookup reads one row where a search walked the table's chains.
class EntryIndex {
 public:
  // noEntry (-1) when no entry matches.
  int find(bool kit, bool lsbFirst, std::uint8_t bankMsb, std::uint8_t bankLsb, std::uint8_t program) const {
    const Program& p = programs_[kit ? 1 : 0][program];
    const std::uint16_t bank = static_cast<std::uint16_t>(bankMsb << 8 | bankLsb);
    const Bank* const first = banks_.data() + p.firstBank;
    const Bank* const last = first + p.bankCount;
    for (const Bank* b = first; b != last; ++b) {
      if (b->bank == bank) return b->index;
    }
    if (!kit && lsbFirst) {
      for (const Bank* b = first; b != last; ++b) {
        if ((b->bank & 0xFF) == bankLsb) return b->index;  // the rows keep table order
      }
      return catchAll_[0];
    }
    return p.fallback;
  }
  void build(const ConversionTables& tables);

 private:
  struct Bank {
    std::uint16_t bank;  // MSB << 8 | LSB
    std::int16_t index;
  };
  struct Program {
    std::uint16_t firstBank = 0, bankCount = 0;
    std::int16_t fallback = -1;  // the program's first entry, else the first catch-all line
  };
  std::vector<Bank> banks_;
  std::array<std::array<Program, 256>, 2> programs_{};  // per part kind (0 tones, 1 kits)
  std::array<std::int16_t, 2> catchAll_{-1, -1};
};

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
  // Per loaded kit and source note: its first NOTE line, or -1.
  std::array<std::array<std::int8_t, keyCount>, drumKitCapacity> firstDrumNote;
  // velocityMap[v]: the note-on velocity 1..127 that [VELOCITY] makes of v
  // (1..255 as read); 0 for 0, a note-off.
  std::array<std::uint8_t, 256> velocityMap;
  RuleTree ruleTree;
  EntryIndex entries;
};

// Builds every index of `tables.indexes` from the tables as they are.
void buildLoadIndexes(ConversionTables& tables);

}  // namespace tonewarp
