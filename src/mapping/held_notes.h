// src/mapping/held_notes.h
// HeldNotes: the note-offs that the pedal conversion (/p) holds back on one
// channel while its sustain pedal is down. The ConversionRun owns the 16 of
// them; every track starts with all pedals up (releasePedals), and only the
// pedal conversion (pedal.h) changes them otherwise.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/channel_state.h"

namespace tonewarp {

struct HeldNotes {
  static constexpr int capacity = 127;  // notes one channel can hold back
  std::uint8_t count = unset;           // unset: pedal up; 0..127 notes held
  std::array<std::uint8_t, capacity + 1> notes{};
  bool holding() const { return count >= 1 && count <= capacity; }
};
using HeldNoteTable = std::array<HeldNotes, channelCount>;

// Every pedal up, nothing held: at the start of every track.
inline void releasePedals(HeldNoteTable& held) {
  for (HeldNotes& channel : held) channel.count = unset;
}

}  // namespace tonewarp
