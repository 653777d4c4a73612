// src/rewriter/channel_use.h
// Whether a song whose channels carry messages in several tracks may have
// been converted wrongly. The converter reads track after track and carries
// each channel's selection (bank select, program change, rhythm-part message)
// from one track into the next; a player hears the tracks at once, in time
// order. The two readings can differ only where a channel's selection changes
// in one track after that channel's first note (in time) while another track
// plays the channel (its notes, or its part controllers: volume, pan, reverb,
// chorus). A set-up track that selects every channel before the music starts
// changes nothing then, and is no risk.
//
// judgeChannelUse reads the SMF a second time, from its header chunk, with
// ticks counted per track; the converter calls it only for a song in which a
// channel was found in two tracks, so that a song of one channel per track
// never pays for it. It reads and writes nothing else, and a song that ends
// early is judged as far as it goes.
#pragma once

#include <cstdint>

#include "io/byte_streams.h"

namespace tonewarp {

struct ChannelRisk {
  bool found = false;
  int channel = 0;                  // 0..15
  std::int64_t selectingTrack = 0;  // the track whose selection changes late, from 0
  std::uint64_t tick = 0;           // the tick of its last such change
  std::int64_t playingTrack = 0;    // another track that plays the channel
};

// The first channel (in channel order) whose selection changes after its first
// note in one track while another track plays it, with the first such pair of
// tracks. `input` is at the first byte of the header chunk; it ends where the
// SMF does.
ChannelRisk judgeChannelUse(InputStream& input);

}  // namespace tonewarp
