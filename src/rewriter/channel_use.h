// src/rewriter/channel_use.h
// Whether a song whose channels carry messages in several tracks may have
// been converted wrongly. The converter reads track after track and carries
// each channel's selection (bank select, program change, rhythm-part message)
// from one track into the next; a player hears the tracks at once, in time
// order. The two readings can differ only where a channel's selection changes
// in one track after that channel's first note (in time) while another track
// plays the channel (its notes, or its part controllers: volume, pan, reverb,
// chorus). A selection changes when a track gives the channel a bank, program
// or rhythm map other than the one that track gave it last: a program sent
// again, as songs do at every section, changes nothing. A set-up track that
// selects every channel before the music starts changes nothing then either,
// and is no risk.
//
// The song is read a second time, with the readers' SongReader (ticks per
// track); the converter asks only about a song in which a channel was found
// in two tracks, so that a song of one channel per track never pays for it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rewriter/song_reader.h"

namespace tonewarp {

struct ChannelRisk {
  bool found = false;
  int channel = 0;                  // 0..15
  std::int64_t selectingTrack = 0;  // the track whose selection changes late, from 0
  std::uint64_t tick = 0;           // the tick of its last such change
  std::int64_t playingTrack = 0;    // another track that plays the channel
};

// Takes a song's events in file order and judges them at the end.
class ChannelUseJudge {
 public:
  ChannelUseJudge() { firstNote_.fill(never); }
  void take(const SongEvent& event);
  // The first channel (in channel order) whose selection changes after its
  // first note in one track while another track plays it, with the first such
  // pair of tracks.
  ChannelRisk risk() const;

 private:
  static constexpr std::int64_t never = -1;
  // What a track selected last for a channel; -1: nothing yet.
  struct Selection {
    int bankMsb = -1, bankLsb = -1, program = -1, rhythmMap = -1;
    bool operator==(const Selection&) const = default;
  };
  struct TrackUse {
    unsigned plays = 0;  // bit n: notes or part controllers on channel n
    std::array<Selection, 16> selected{};
    std::array<std::int64_t, 16> lastChange;  // the tick of the last change of each channel's selection
    TrackUse() { lastChange.fill(never); }
  };
  TrackUse& trackOf(std::int32_t track);
  void select(TrackUse& track, int channel, const Selection& next, std::int64_t tick);

  std::vector<TrackUse> tracks_;
  std::array<std::int64_t, 16> firstNote_;
};

// The judgement of a whole file held in memory (an SMF, RMID, or MacBinary around one).
ChannelRisk judgeChannelUse(std::span<const std::uint8_t> file);

}  // namespace tonewarp
