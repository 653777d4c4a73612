// src/rewriter/shared_channels.h
// Whether a song whose channels carry messages in several tracks may have
// been converted wrongly. The converter reads track after track and carries
// each channel's selection (bank select, program change, rhythm-part message)
// from one track into the next; a player hears the tracks at once, in time
// order. The two readings can differ for a track b that plays a channel (its
// notes, or its part controllers: volume, pan, reverb, chorus) while another
// track a changes the channel's selection:
//  - a comes after b in the file: b was converted before a's change was
//    read, but a player applies it to b from its tick on. At risk when b
//    plays the channel at or after a's first change.
//  - a comes before b: b was converted under a's last selection, but a
//    player applies that one only from its tick on. At risk when b plays the
//    channel before a's last change.
// A selection changes when a track gives the channel a bank, program or
// rhythm map other than the one the channel holds at that point of the
// converter's reading (the last one given, in any track before): a program
// sent again, as songs do at every section, or the same program given by
// two tracks that play one instrument, changes nothing. A set-up track that
// selects every channel before the music starts changes nothing then either,
// when it comes first; one that comes after the tracks it sets up does.
// The rhythm-part message is recognised as the converter recognises it
// (rhythm_part_message.h).
//
// SharedChannelJudge takes the song's events in file order and keeps a few
// figures per channel (memory does not grow with the tracks or the events);
// judgeSharedChannels reads the song through the conversion's input stream
// once more, from its first byte, so that memory does not grow with the
// file either, and a read that fails shows in the stream's readFailed(). The
// converter asks only about a song in which a channel was found in two
// tracks, so that a song of one channel per track never pays for it.
#pragma once

#include <array>
#include <cstdint>

#include "io/byte_streams.h"
#include "rewriter/song_reader.h"

namespace tonewarp {

struct ChannelRisk {
  bool found = false;
  int channel = 0;                  // 0..15
  std::int64_t selectingTrack = 0;  // the track whose selection changes, from 0
  std::uint64_t tick = 0;           // the tick of that change
  std::int64_t playingTrack = 0;    // another track that plays the channel
};

// Takes a song's events in file order and judges them at the end.
class SharedChannelJudge {
 public:
  // An event; of an exclusive message only its track and tick count here.
  void take(const SongEvent& event);
  // A rhythm-part message for `channel` with `map`, found in the exclusive
  // message `event`, after take(event).
  void takeRhythmPart(const SongEvent& event, int channel, int map);
  // Ends the song: the lowest channel at risk, with the first pair of
  // tracks found to put it at risk (in file order of the later track of the
  // two); nothing found when none is.
  ChannelRisk risk();

 private:
  static constexpr std::int64_t never = -1;
  // A channel's selection as the converter holds it; -1: nothing yet.
  struct Selection {
    int bankMsb = -1, bankLsb = -1, program = -1, rhythmMap = -1;
    bool operator==(const Selection&) const = default;
  };
  struct Mark {
    std::int64_t tick = never;
    std::int32_t track = 0;
  };
  struct Channel {
    Selection selected;
    // Of the tracks before the current one: the latest of their last
    // changes, and the latest tick at which one of them plays the channel.
    Mark latestChange, latestPlay;
    // Of the current track.
    std::int64_t firstChange = never, lastChange = never, firstPlay = never, lastPlay = never;
    ChannelRisk risk;  // the first found
  };
  void enter(std::int32_t track);
  void play(int channel, std::int64_t tick);
  void select(int channel, const Selection& next, std::int64_t tick);
  void endTrack();

  std::array<Channel, 16> channels_{};
  std::int32_t track_ = -1;  // the current track; -1 before the first event
};

// The judgement of the song `input` holds (an SMF, RMID, or MacBinary around
// one), read from its first byte.
ChannelRisk judgeSharedChannels(InputStream& input);

}  // namespace tonewarp
