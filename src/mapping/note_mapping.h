// src/mapping/note_mapping.h
// What a note becomes on a channel: the one rule behind the note handler and
// the channels' note maps (map_builder.h), a pure function of the tables and
// the channel's selection.
#pragma once

#include <cstdint>

#include "mapping/channel_state.h"
#include "settings/conversion_tables.h"
#include "settings/curves.h"

namespace tonewarp {

// The note written for `note` (0..255 as read) on the channel, and the
// velocity adjustment of the drum NOTE line that maps it (0 without one): the
// one rule behind the channels' note maps (channel_maps.h).
struct MappedNote {
  int note;
  int velocityAdjust;
};
MappedNote mapNote(const ConversionTables& tables, const ChannelState& channel, int note);

// A note-on velocity (1..255 as read) after its note's adjustment and
// [VELOCITY]: 1..127. 0 (a note-off) stays 0.
inline int noteVelocity(const ConversionTables& tables, int velocity, int velocityAdjust) {
  int v = velocity + velocityAdjust;
  clampValue(v, 1, 127);
  return tables.indexes.velocityMap[velocity != 0 ? static_cast<std::uint8_t>(v) : 0];
}

}  // namespace tonewarp
