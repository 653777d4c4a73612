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
// each the first such entry in table order. A hash of the exact keys (and of
// program and LSB pairs) and a table of the looser answer per program give it
// in a probe or two, where a walk of the program's entries would take many.
class EntryIndex {
 public:
  // noEntry (-1) when no entry matches.
  int find(bool kit, bool lsbFirst, std::uint8_t bankMsb, std::uint8_t bankLsb, std::uint8_t program) const {
    const int kind = kit ? 1 : 0;
    const bool byLsb = !kit && lsbFirst;
    // A program of one entry or none: the banks cannot choose between entries.
    if (!byLsb && !shared_[kind][program]) return fallback_[kind][program];
    const int exact = probe(exactKey(kit, bankMsb, bankLsb, program));
    if (exact >= 0) return exact;
    if (byLsb) {
      const int loose = probe(lsbKey(bankLsb, program));
      return loose >= 0 ? loose : catchAll_[0];
    }
    return fallback_[kind][program];
  }
  void build(const ConversionTables& tables);

 private:
  static std::uint32_t exactKey(bool kit, std::uint8_t msb, std::uint8_t lsb, std::uint8_t program) {
    return (kit ? 1u << 24 : 0u) | std::uint32_t{program} << 16 | std::uint32_t{msb} << 8 | lsb;
  }
  static std::uint32_t lsbKey(std::uint8_t lsb, std::uint8_t program) {
    return 2u << 24 | std::uint32_t{program} << 16 | lsb;
  }
  int probe(std::uint32_t key) const {
    for (std::uint32_t at = (key * 0x9E3779B1u) >> shift_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.key == key) return slot.index;
      if (slot.key == emptyKey) return -1;
    }
  }
  void insert(std::uint32_t key, int index);

  static constexpr std::uint32_t emptyKey = ~std::uint32_t{0};
  struct Slot {
    std::uint32_t key = emptyKey;
    std::int32_t index = -1;
  };
  // A power of two of slots, never more than half of them taken.
  std::vector<Slot> slots_ = std::vector<Slot>(2);
  std::uint32_t mask_ = 1;
  unsigned shift_ = 31;
  // Per part kind (0 tones, 1 kits) and program: the first entry of the
  // program, else the first catch-all line; and the first catch-all line.
  std::array<std::array<std::int16_t, 256>, 2> fallback_{};
  std::array<std::array<bool, 256>, 2> shared_{};  // the program has two entries or more
  std::array<std::int16_t, 2> catchAll_{};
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
