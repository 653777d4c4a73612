// src/mapping/held_notes.h
// The pedal conversion (/p): while a channel's sustain pedal is down, its
// note-offs are held back; they are written when the pedal comes up, and
// before the end-of-track event for a pedal still down then, so that no note
// sounds for ever. HeldNotes is the one record of what a channel holds; the
// ConversionRun owns the 16 of them, and every track starts with all pedals up.
// The functions here are the only ones that change them.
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

struct ConversionRun;

// Every pedal up, nothing held: at the start of every track.
void releasePedals(HeldNoteTable& held);

// A note event under /p, with `mapped` the note and `velocity` the velocity to
// be written (0 for a note-off). Holds a note-off back while the pedal is down
// and drops its event (true); ends a held note struck again first (writing its
// note-off in the event's own status). False: the event is still to be written.
bool holdForPedal(ConversionRun& run, int channel, int mapped, int velocity);

// A sustain pedal message under /p, with its value after [CC CHANGE]: written
// with value 0; at pedal-up the held note-offs come first, with its delta time.
void convertPedal(ConversionRun& run, int channel, int value);

// Called when an end-of-track event arrives, once its FF 2F is written and
// before its length byte: writes the note-offs that are still held.
void writeHeldNotesAtTrackEnd(ConversionRun& run);

}  // namespace tonewarp
