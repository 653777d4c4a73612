// src/settings/load_indexes.cpp
#include "settings/load_indexes.h"

#include <algorithm>
#include <span>

#include "settings/conversion_tables.h"
#include "settings/curves.h"

namespace tonewarp {

// The header only forward-declares ConversionTables and repeats its capacities. firstDrumNote
// takes its row count from the copy, so a mismatch must stop the build.
static_assert(LoadIndexes::toneCapacity == ConversionTables::toneCapacity);
static_assert(LoadIndexes::drumKitCapacity == ConversionTables::drumKitCapacity);

namespace {

// A note-on velocity after [VELOCITY]: never below 1, so that it stays a note-on.
std::uint8_t noteOnVelocityOf(const ConversionTables& tables, int velocity) {
  std::int32_t v = applyCurve(tables.velocityCurve, velocity, tables.velocityRate, tables.velocityOffset);
  // With curve 0, rate 100 and offset -10, velocity 5 gives -5, which becomes 1.
  clampValue(v, 1, 127);
  return static_cast<std::uint8_t>(v);
}

constexpr std::uint8_t catchAllProgram = 255;  // a source program of -1: any program

}  // namespace

void EntryIndex::build(const ConversionTables& tables) {
  const std::span<const ToneEntry> tones =
      tables.records ? tables.toneEntries() : std::span<const ToneEntry>{};
  const std::span<const ToneEntry> kits = tables.records ? tables.drumKits() : std::span<const ToneEntry>{};
  banks_.clear();
  for (const bool kit : {false, true}) {
    const std::span<const ToneEntry> table = kit ? kits : tones;
    std::array<Program, 256>& programs = programs_[kit ? 1 : 0];
    // The entries of each program in table order, the first of each bank kept.
    std::array<std::vector<Bank>, 256> rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const ToneEntry& e = table[i];
      std::vector<Bank>& row = rows[e.srcProgram];
      // MSB 1 and LSB 2 give 0x0102; find() builds its key the same way.
      const auto bank = static_cast<std::uint16_t>(e.srcBankMsb << 8 | e.srcBankLsb);
      bool seen = false;
      for (const Bank& b : row) seen = seen || b.bank == bank;
      // A repeated bank can be dropped because find() returns the first match. Appending keeps
      // table order, which its LSB-only search relies on.
      if (!seen) row.push_back({bank, static_cast<std::int16_t>(i)});
    }
    const std::int16_t catchAll =
        rows[catchAllProgram].empty() ? noEntry : rows[catchAllProgram].front().index;
    catchAll_[kit ? 1 : 0] = catchAll;
    for (std::size_t p = 0; p < programs.size(); ++p) {
      Program& program = programs[p];
      // A position rather than a pointer, since banks_ may reallocate while later rows are
      // appended. Tones and kits share the one vector.
      program.firstBank = static_cast<std::uint16_t>(banks_.size());
      program.bankCount = static_cast<std::uint16_t>(rows[p].size());
      // The first entry of the program is the first of its first bank.
      program.fallback = rows[p].empty() ? catchAll : rows[p].front().index;
      banks_.insert(banks_.end(), rows[p].begin(), rows[p].end());
    }
  }
}

void buildLoadIndexes(ConversionTables& tables) {
  LoadIndexes& x = tables.indexes;
  x.firstCcRule.fill(-1);
  // Walking backwards lets the earliest rule write last: if rules 2 and 5 name the same
  // controller, 2 remains.
  for (int i = tables.ccRuleCount - 1; i >= 0; --i) {
    x.firstCcRule[tables.ccRules[static_cast<std::size_t>(i)].controller] = static_cast<std::int8_t>(i);
  }
  x.ownValues.clear();
  for (int c = 0; c < 128; ++c) {
    const int rule = x.firstCcRule[static_cast<std::size_t>(c)];
    if (rule < 0) continue;
    // The load's own table is created at the first controller below 128 that has a rule. It starts
    // as the identity, so controllers without a rule keep their values.
    if (x.ownValues.empty()) x.ownValues.push_back(LoadIndexes::unchangedValues());
    std::array<std::uint8_t, 128>& values = x.ownValues.front()[static_cast<std::size_t>(c)];
    for (int v = 0; v < 128; ++v) {
      values[static_cast<std::size_t>(v)] = ruleValue(tables.ccRules[static_cast<std::size_t>(rule)], v);
    }
  }

  // Only the rows of loaded kits are filled. The constructor zeroes nothing, so rows from
  // drumKitCount on hold no usable value, nor does any row without records.
  for (int k = 0; k < (tables.records ? tables.drumKitCount : 0); ++k) {
    std::array<std::int8_t, LoadIndexes::keyCount>& first = x.firstDrumNote[static_cast<std::size_t>(k)];
    first.fill(-1);
    const std::span<const DrumNoteEntry> notes = tables.notesOfKit(k);
    // Backwards again, so the first line of a note wins. The test decrements n before the body
    // uses it, so index 0 is reached and an empty kit is skipped without wrapping.
    for (std::size_t n = notes.size(); n-- > 0;) first[notes[n].srcNote] = static_cast<std::int8_t>(n);
  }

  // Zero bypasses the curve, because the clamp to 1 would turn a note-off into a sounding note.
  x.velocityMap[0] = 0;
  for (int v = 1; v < 256; ++v) x.velocityMap[static_cast<std::size_t>(v)] = noteOnVelocityOf(tables, v);

  x.ruleTree.build(tables);
  x.entries.build(tables);
}

}  // namespace tonewarp
