// src/mapping/notes.h
// Note mapping and pedal conversion: rewrites every note-off and note-on
// (status 8n, 9n). Maps the note through the channel's selected drum kit or
// tone (key shift, drum note map, octave fold), rescales note-on velocities by
// [VELOCITY], and with /p holds note-offs back while the sustain pedal is down.
#pragma once

#include "mapping/conversion_run.h"

// `status` 0x80..0x9F after the rhythm merge, `note` the first data byte. Reads
// the velocity and writes the rest of the event (or drops the event).
void handleNote(ConversionRun& run, int status, int note);

// The output note for `note` on a channel whose entryIndex is not noEntry; a
// drum note's own velocity adjustment is applied to `velocity` on the way
// (note-ons only). handleNote's mapping, for the event loop's plain path too.
int mapNote(const ConversionTables& tables, const ChannelState& channel, int note, int& velocity);

// A note-on velocity (1..255 as read) after [VELOCITY]: 1..127.
int noteOnVelocity(const ConversionTables& tables, int velocity);
