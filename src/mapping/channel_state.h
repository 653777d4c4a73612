// src/mapping/channel_state.h
// ChannelState: the running state of one MIDI channel during a conversion, as
// the channel message handlers keep it: bank select values and program, the
// part kind, the selected entry, the NRPN and RPN selectors, where the last
// bank select value bytes were written, the last part controller values, and
// what the left-out control changes of a part merged into channel 10 said.
// The 16 states belong to one conversion (ConversionRun) and are reset with
// every settings load (resetChannels); the notes held back by the pedal
// conversion are not part of them (held_notes.h). Only the handlers of
// mapping write them.
#pragma once

#include <array>
#include <cstdint>

#include "settings/conversion_tables.h"

namespace tonewarp {

constexpr int channelCount = 16;
constexpr int rhythmChannel = 9;  // MIDI channel 10

// What a part plays: tones, or a drum kit.
enum class PartKind : std::uint8_t { melodic, rhythm };

// The RPN and NRPN selectors (their values as written), as a channel state
// or a song keeps them.
struct ParameterSelection {
  std::uint8_t nrpnMsb = unset, nrpnLsb = unset, rpnMsb = unset, rpnLsb = unset;
  bool operator==(const ParameterSelection&) const = default;
};

// While a part is merged into channel 10 (rhythm_merge.h), what its left-out
// control changes said that it must have again when it leaves the merge,
// besides its part controllers (partSource keeps those): expression,
// modulation and the pitch bend range (the data entry of RPN 0/0), each
// unset when none came, and the selectors as the song set them (`selected`:
// some came; the channel state keeps the module's). `pending`: something was
// left out since the part last left the merge.
struct LeftOutValues {
  std::uint8_t expression = unset, modulation = unset, bendRange = unset;
  ParameterSelection selection;
  bool selected = false;
  bool pending = false;
};

struct ChannelState {
  std::uint8_t bankMsb = unset, bankLsb = unset, program = unset;
  PartKind partKind = PartKind::melodic;
  std::int16_t entryIndex = noEntry;  // into toneEntries (melodic) or drumKits (rhythm)
  bool isRhythm() const { return partKind == PartKind::rhythm; }
  std::uint8_t nrpnMsb = unset, nrpnLsb = unset, rpnMsb = unset, rpnLsb = unset;
  // Output positions of the value bytes of the last bank select MSB / LSB
  // written for the channel; 64 bits, since outputs may pass 2 GiB.
  std::int64_t bankMsbPos = noPosition, bankLsbPos = noPosition;
  std::array<std::uint8_t, 4> partSource = {100, 64, 0, 0};  // last incoming 7, 10, 91, 93
  std::array<std::uint8_t, 4> partSent = {100, 64, 0, 0};    // last written 7, 10, 91, 93
  LeftOutValues leftOut;                                     // of a merged part (rhythm_merge.h)
};

using ChannelStates = std::array<ChannelState, channelCount>;

inline ParameterSelection selectionOf(const ChannelState& channel) {
  return {channel.nrpnMsb, channel.nrpnLsb, channel.rpnMsb, channel.rpnLsb};
}

// The starting state after a load of `tables`: every field unset, and channel
// 10 a rhythm part when the settings say so.
inline void resetChannels(ChannelStates& channels, const ConversionTables& tables) {
  channels.fill(ChannelState{});
  if (tables.channel10IsRhythm) channels[rhythmChannel].partKind = PartKind::rhythm;
}

// The entry the channel's last program change selected, from the table of its
// present part kind (drum kits for a rhythm part, tones otherwise); none when
// the index is noEntry (a GS rhythm-part message that switches the part kind
// clears it) or does not lie within that table's loaded entries.
inline const ToneEntry* selectedEntry(const ConversionTables& tables, const ChannelState& channel) {
  const int index = channel.entryIndex;
  if (channel.isRhythm()) {
    return index >= 0 && index < tables.drumKitCount ? &tables.records->drumKits[index] : nullptr;
  }
  return index >= 0 && index < tables.toneCount ? &tables.records->toneEntries[index] : nullptr;
}

}  // namespace tonewarp
