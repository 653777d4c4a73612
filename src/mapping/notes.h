// src/mapping/notes.h
// Note mapping and pedal conversion: rewrites every note-off and note-on
// (status 8n, 9n). Maps the note through the channel's selected drum kit or
// tone (key shift, drum note map, octave fold), rescales note-on velocities by
// [VELOCITY], and with /p holds note-offs back while the sustain pedal is down.
#pragma once

#include <cstdint>

#include "mapping/conversion_run.h"

namespace tonewarp {

// `status` 0x80..0x9F as read (a merged part's own: its kit maps the note,
// though the status written is channel 10's), `note` the first data byte.
// Reads the velocity and writes the rest of the event (or drops the event).
void handleNote(ConversionRun& run, int status, int note);

// The note written for `note` (0..255 as read) on the channel, and the
// velocity adjustment of the drum NOTE line that maps it (0 without one): the
// one rule behind the channels' note maps (channel_maps.h).
struct MappedNote {
  int note;
  int velocityAdjust;
};
MappedNote mapNote(const ConversionTables& tables, const ChannelState& channel, int note);

// Whether the tone's notes above 65 are folded down into 54..65.
bool needsOctaveFold(const ConversionTables& tables, const ToneEntry& tone);

// A note-on velocity (1..255 as read) after its note's adjustment and
// [VELOCITY]: 1..127. 0 (a note-off) stays 0.
inline int noteVelocity(const ConversionTables& tables, int velocity, int velocityAdjust) {
  int v = velocity + velocityAdjust;
  clampValue(v, 1, 127);
  return tables.indexes.velocityMap[velocity != 0 ? static_cast<std::uint8_t>(v) : 0];
}

}  // namespace tonewarp
