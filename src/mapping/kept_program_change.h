// src/mapping/kept_program_change.h
// writeKeptProgramChange: a program change that a kept selection
// (kept_selections.h) answers, written inline where the event is read (the
// event loop's fast path tries it before it calls handleProgramChange, and
// that handler tries it first too). It writes the bytes the handler writes
// and leaves the channel and its maps as the handler leaves them: the bank
// select before the program change (the default bank's messages, or the
// values given patched), the program data byte, the channel's entry and
// program, where its bank select values are, and the note routes. Here too
// are the pieces of that write that the handler shares with it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "mapping/conversion_run.h"
#include "mapping/map_builder.h"
#include "mapping/module_rules.h"

namespace tonewarp {

constexpr int ccBankSelectMsb = 0;
constexpr int ccBankSelectLsb = 32;

// The value bytes of the bank select messages written in front of a program
// change (Bn 00 M 00 20 L 00 Cn), from the byte after the Cn stepped back over.
constexpr int bankMsbOffset = 2;
constexpr int bankLsbOffset = 5;
constexpr std::size_t bankSelectLength = 8;

// Bn 00 M 00 20 L 00 Cn at `p`, a byte at a time (the compiler stores the
// constants as they are), starting at output position `at`: the channel
// remembers where its value bytes are, for a later selection to patch.
// Returns the byte after it.
[[gnu::always_inline]] inline unsigned char* storeBankSelect(unsigned char* p, ChannelState& state,
                                                             int channel, std::int64_t at, int msb, int lsb) {
  p[0] = static_cast<unsigned char>(0xB0 | channel);
  p[1] = ccBankSelectMsb;
  p[bankMsbOffset] = static_cast<unsigned char>(msb);
  p[3] = 0x00;
  p[4] = ccBankSelectLsb;
  p[bankLsbOffset] = static_cast<unsigned char>(lsb);
  p[6] = 0x00;
  p[7] = static_cast<unsigned char>(0xC0 | channel);
  state.bankMsbPos = at + bankMsbOffset;
  state.bankLsbPos = at + bankLsbOffset;
  return p + bankSelectLength;
}

// Overwrites a value byte written earlier, possibly in an earlier track.
inline void patchByte(OutputFile& out, std::int64_t position, int value) {
  if (position < 0 || position >= out.end()) return;
  out.patch(position, value);
}

// The part kind a program change after this bank MSB leaves a part of kind
// `now` in, under the source's conventions.
[[gnu::always_inline]] inline PartKind partKindAfter(const ModuleId& source, PartKind now, int bankMsb,
                                                     int programByte) {
  switch (partSwitchOf(source, bankMsb, programByte)) {
    case PartSwitch::toRhythm:
      return PartKind::rhythm;
    case PartSwitch::toMelodic:
      return PartKind::melodic;
    case PartSwitch::none:
      break;
  }
  return now;
}

// Whether a selection of an entry that adjusts nothing writes no part
// controller on the channel: the module has every value the channel was
// given already (none of them is unset).
inline bool hasItsPartValues(const ChannelState& state) {
  static_assert(sizeof(ChannelState::partSource) == sizeof(std::uint32_t) &&
                sizeof(ChannelState::partSent) == sizeof(std::uint32_t));
  std::uint32_t source, sent;
  std::memcpy(&source, state.partSource.data(), sizeof source);
  std::memcpy(&sent, state.partSent.data(), sizeof sent);
  return source == sent && (source & 0x80808080u) == 0;
}

// On entry the delta time and the Cn status byte are written (the write
// position is the output's end); `programByte` is read but not written.
// Writes the program change from the selection kept for its search and
// returns true; false, with nothing written or changed, where none answers
// it: none is kept for the search (nothing is while a report is recorded or
// rhythm parts are merged), the channel has only one of the bank select
// values, the part would change kind, or the channel is to be sent part
// values. Like the handler, it breaks the source's running status.
[[gnu::always_inline]] inline bool writeKeptProgramChange(ConversionRun& run, int channel, int programByte) {
  ChannelState& state = run.channels[channel];
  const KeptSelections& selections = run.selections;
  const bool rhythm = state.isRhythm();
  const auto program = static_cast<std::uint8_t>(programByte);
  // The bank searched for: the one given, or the default bank rule's (the
  // selected entry's source bank, else the load's bank without entry).
  const bool bankPrefix = state.bankMsb == unset;
  if (bankPrefix != (state.bankLsb == unset)) return false;
  std::uint32_t bank = KeptSelections::bankKey(state.bankMsb, state.bankLsb);
  if (bankPrefix) {
    const ToneEntry* entry = selectedEntry(run.tables, state);
    bank = entry != nullptr ? KeptSelections::bankKey(entry->srcBankMsb, entry->srcBankLsb)
                            : selections.bankWithoutEntry(rhythm);
  }
  if (selections.switchesParts() &&
      partKindAfter(run.tables.source, state.partKind, KeptSelections::bankMsbOf(bank), program) !=
          state.partKind) {
    return false;
  }
  const KeptSelection* kept = selections.find(rhythm, bank, program);
  if (kept == nullptr) return false;
  const EntrySelection& s = kept->selection;
  if (s.entryIndex != noEntry && !hasItsPartValues(state)) return false;

  // What the channel maps follow, as after a selection made anew.
  const bool mapsFollow =
      s.entryIndex != state.entryIndex || (state.program == unset) != (s.program == unset);
  state.entryIndex = s.entryIndex;
  state.program = s.program;
  OutputFile& out = run.output;
  if (bankPrefix) {
    // The default bank's messages in place of the Cn, and the Cn again.
    out.stepBack(1);
    const std::int64_t at = out.tell();
    if (out.room() > bankSelectLength) {
      unsigned char* const p = out.cursor();
      storeBankSelect(p, state, channel, at, s.bankMsbByte, s.bankLsbByte)[0] = s.programByte;
      out.moveCursor(p + bankSelectLength + 1);
    } else {
      std::array<unsigned char, bankSelectLength + 1> bytes;
      storeBankSelect(bytes.data(), state, channel, at, s.bankMsbByte, s.bankLsbByte)[0] = s.programByte;
      out.writeBytes(bytes.data(), bytes.size());
    }
  } else {
    if (s.entryIndex != noEntry) {
      patchByte(out, state.bankMsbPos, s.bankMsbByte);
      patchByte(out, state.bankLsbPos, s.bankLsbByte);
    }
    out.putByte(s.programByte);
    // A bank select applies to the next program change only.
    state.bankMsb = unset;
    state.bankLsb = unset;
  }
  if (mapsFollow) takeNoteRoutes(run, channel, kept->routes);
  return true;
}

}  // namespace tonewarp
