// src/mapping/notes.h
// Note mapping and pedal conversion: rewrites every note-off and note-on
// (status 8n, 9n) and the note of every key pressure (An). Maps the note
// through the channel's selected drum kit or tone (key shift, drum note map,
// octave fold), rescales note-on velocities by [VELOCITY], and with /p holds
// note-offs back while the sustain pedal is down.
#pragma once

#include <cstdint>

#include "mapping/conversion_run.h"
#include "mapping/note_mapping.h"

namespace tonewarp {

// `status` 0x80..0x9F as read (a merged part's own: its kit maps the note,
// though the status written is channel 10's), `note` the first data byte.
// Reads the velocity and writes the rest of the event, or holds it back
// (`dropped`).
EventEnd handleNote(ConversionRun& run, int status, int note);

// Key pressure (status An as read, `note` the first data byte): the note goes
// through the channel's note map as a note-on's does (a channel that has had
// no program change takes its entry now, as at its first note); the pressure
// is written as read. Reads the rest of the event and writes it.
EventEnd handleKeyPressure(ConversionRun& run, int status, int note);

}  // namespace tonewarp
