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

namespace tonewarp {

constexpr int ccBankSelectMsb = 0;
constexpr int ccBankSelectLsb = 32;

// The value bytes of the bank select messages written in front of a program
// change (Bn 00 M 00 20 L 00 Cn), from the byte after the Cn stepped back over.
constexpr int bankMsbOffset = 2;
constexpr int bankLsbOffset = 5;
constexpr std::size_t bankSelectLength = 8;

// Bn 00 M 00 20 L 00 Cn at `p`, a byte at a time (the compiler stores the
// constants as they are). Returns the byte after it.
[[gnu::always_inline]] inline unsigned char* storeBankSelect(unsigned char* p, int channel, int msb,
                                                             int lsb) {
  p[0] = static_cast<unsigned char>(0xB0 | channel);
  p[1] = ccBankSelectMsb;
  p[bankMsbOffset] = static_cast<unsigned char>(msb);
  p[3] = 0x00;
  p[4] = ccBankSelectLsb;
  p[bankLsbOffset] = static_cast<unsigned char>(lsb);
  p[6] = 0x00;
  p[7] = static_cast<unsigned char>(0xC0 | channel);
  return p + bankSelectLength;
}

// The channel remembers where the value bytes of the bank select written
// at output position `at` are, for a later selection to patch.
inline void noteBankSelectAt(ChannelState& state, std::int64_t at) {
  state.bankMsbPos = at + bankMsbOffset;
  state.bankLsbPos = at + bankLsbOffset;
}

// Overwrites a value byte written earlier, possibly in an earlier track.
inline void patchByte(OutputFile& out, std::int64_t position, int value) {
  if (position < 0 || position >= out.end()) return;
  out.patch(position, value);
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
// values, or the channel is to be sent part values. Whether the part changes
// kind follows from the search as well (the source's rules read the part
// kind, the bank MSB and the program), and only selections that left the
// kind as it was are kept. Like the handler, it breaks the source's running
// status.
[[gnu::always_inline]] inline bool writeKeptProgramChange(ConversionRun& run, int channel, int programByte) {
  ChannelState& state = run.channels[channel];
  const KeptSelections& selections = run.selections;
  const bool rhythm = state.isRhythm();
  const auto program = static_cast<std::uint8_t>(programByte);
  // The bank searched for: the one given, or the default bank rule's (the
  // selected entry's source bank, else the load's bank without entry).
  const bool bankPrefix = state.bankMsb == unset;
  if (bankPrefix != (state.bankLsb == unset)) return false;
  const std::uint32_t bank = bankPrefix ? selections.defaultBank(rhythm, state.entryIndex)
                                        : KeptSelections::bankKey(state.bankMsb, state.bankLsb);
  const KeptSelection* kept = selections.find(rhythm, bank, program);
  if (kept == nullptr) return false;
  const KeptSelection& s = *kept;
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
    noteBankSelectAt(state, out.tell());
    const auto writeAt = [&](unsigned char* p) {
      std::memcpy(p, s.bytes.data(), s.bytes.size());
      p[0] = static_cast<unsigned char>(0xB0 | channel);
      p[bankSelectLength - 1] = static_cast<unsigned char>(0xC0 | channel);
    };
    if (out.room() >= s.bytes.size()) {
      writeAt(out.cursor());
      out.moveCursor(out.cursor() + s.bytes.size());
    } else {
      std::array<unsigned char, KeptSelection::byteCount> bytes;
      writeAt(bytes.data());
      out.writeBytes(bytes.data(), bytes.size());
    }
  } else {
    if (s.entryIndex != noEntry) {
      patchByte(out, state.bankMsbPos, s.bytes[bankMsbOffset]);
      patchByte(out, state.bankLsbPos, s.bytes[bankLsbOffset]);
    }
    out.putByte(s.bytes[bankSelectLength]);
    // A bank select applies to the next program change only.
    state.bankMsb = unset;
    state.bankLsb = unset;
  }
  if (mapsFollow) takeNoteRoutes(run, channel, s.routes);
  return true;
}

}  // namespace tonewarp
