// src/mapping/pedal.h
// The pedal conversion (/p): while a channel's sustain pedal is down, its
// note-offs are held back (held_notes.h); they are written when the pedal
// comes up, and before the end-of-track event for a pedal still down then,
// so that no note sounds for ever.
#pragma once

#include "mapping/conversion_run.h"

namespace tonewarp {

// A note event under /p, with `mapped` the note and `velocity` the velocity to
// be written (0 for a note-off). Holds a note-off back while the pedal is down
// (`dropped`: the event loop takes the event back); ends a held note struck
// again first (writing its note-off in the event's own status). `written`:
// the event is still to be written.
EventEnd holdForPedal(ConversionRun& run, int channel, int mapped, int velocity);

// A sustain pedal message under /p, with its value after [CC CHANGE]: written
// with value 0; at pedal-up the held note-offs come first, with its delta
// time (`statusWritten`: the event loop wrote the message's Bn).
void convertPedal(ConversionRun& run, int channel, int value, bool statusWritten);

// Called when an end-of-track event arrives, once its FF 2F is written and
// before its length byte: writes the note-offs that are still held.
void writeHeldNotesAtTrackEnd(ConversionRun& run);

}  // namespace tonewarp
