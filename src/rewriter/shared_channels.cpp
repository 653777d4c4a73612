// src/rewriter/shared_channels.cpp
#include "rewriter/shared_channels.h"

#include "rewriter/rhythm_part_message.h"

namespace tonewarp {

namespace {

constexpr int ccBankMsb = 0, ccBankLsb = 32, ccVolume = 7, ccPan = 10, ccReverb = 91, ccChorus = 93;

}  // namespace

// Ticks within a track do not run backwards, so the first tick stored is the lowest and the last
// one the highest.
void SharedChannelJudge::play(int channel, std::int64_t tick) {
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  if (c.firstPlay == never) c.firstPlay = tick;
  c.lastPlay = tick;
}

// The comparison is with the selection carried over from earlier tracks too, so a track that
// repeats program 5 after another track gave it leaves no change tick.
void SharedChannelJudge::select(int channel, const Selection& next, std::int64_t tick) {
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  if (next == c.selected) return;  // sent again: nothing changes
  c.selected = next;
  if (c.firstChange == never) c.firstChange = tick;
  c.lastChange = tick;
}

// Judges the finished track against the marks of the tracks before it, and only then merges it
// into them; merged first, a track would be compared with itself.
void SharedChannelJudge::endTrack() {
  for (std::size_t n = 0; n < channels_.size(); ++n) {
    Channel& c = channels_[n];
    if (!c.risk.found) {
      const int channel = static_cast<int>(n);
      // With a change at tick 960 in track 1 and a first note at 480 in track 2, 480 < 960 puts
      // the channel at risk. Without an earlier change the mark is -1, which no tick is below.
      if (c.firstPlay != never && c.firstPlay < c.latestChange.tick) {
        // An earlier track changes the selection after this one plays it.
        c.risk = {true, channel, c.latestChange.track, static_cast<std::uint64_t>(c.latestChange.tick),
                  track_};
      } else if (c.firstChange != never && c.latestPlay.tick >= c.firstChange) {
        // This track changes it at or before a tick at which an earlier one plays it.
        c.risk = {true, channel, track_, static_cast<std::uint64_t>(c.firstChange), c.latestPlay.track};
      }
    }
    // A track without a change holds -1 here and so cannot replace a mark; on equal ticks the
    // earlier track keeps it.
    if (c.lastChange > c.latestChange.tick) c.latestChange = {c.lastChange, track_};
    if (c.lastPlay > c.latestPlay.tick) c.latestPlay = {c.lastPlay, track_};
    // The selection and any risk found stay, as they belong to the song and not to the track.
    c.firstChange = c.lastChange = c.firstPlay = c.lastPlay = never;
  }
}

void SharedChannelJudge::enter(std::int32_t track) {
  if (track == track_) return;
  if (track_ >= 0) endTrack();
  track_ = track;
}

void SharedChannelJudge::take(const SongEvent& event) {
  enter(event.track);
  // Checked after enter(), so that these events still close the previous track; their low four
  // bits are no channel.
  if (event.status >= 0xF0) return;
  const int kind = event.status >> 4;
  const int channel = event.status & 0x0F;
  Selection next = channels_[static_cast<std::size_t>(channel)].selected;
  switch (kind) {
    case 0x8:
    case 0x9:
      play(channel, event.tick);
      return;
    case 0xB:
      if (event.data1 == ccVolume || event.data1 == ccPan || event.data1 == ccReverb ||
          event.data1 == ccChorus) {
        play(channel, event.tick);
      }
      if (event.data1 != ccBankMsb && event.data1 != ccBankLsb) return;
      (event.data1 == ccBankMsb ? next.bankMsb : next.bankLsb) = event.data2;
      select(channel, next, event.tick);
      return;
    case 0xC:
      next.program = event.data1;
      select(channel, next, event.tick);
      return;
    default:
      return;
  }
}

void SharedChannelJudge::takeRhythmPart(const SongEvent& event, int channel, int map) {
  enter(event.track);
  Selection next = channels_[static_cast<std::size_t>(channel)].selected;
  next.rhythmMap = map;
  select(channel, next, event.tick);
}

ChannelRisk SharedChannelJudge::risk() {
  // No later track follows to close the last one, so it is judged here.
  if (track_ >= 0) endTrack();
  track_ = -1;
  for (const Channel& c : channels_) {
    if (c.risk.found) return c.risk;
  }
  return {};
}

ChannelRisk judgeSharedChannels(InputStream& input) {
  SongReader reader(input);
  SharedChannelJudge judge;
  SongEvent event;
  while (reader.next(event)) {
    judge.take(event);
    if (event.status != 0xF0 && event.status != 0xF7) continue;
    RhythmPartRecogniser recogniser;
    auto take = [&](int channel, int map) { judge.takeRhythmPart(event, channel, map); };
    // The body held so far is searched before nextBodyPart() moves the reader on; the same
    // recogniser then goes through all parts of the message.
    eachRhythmPartMessage(recogniser, event.body, take);
    for (std::span<const std::uint8_t> part; reader.nextBodyPart(part);) {
      eachRhythmPartMessage(recogniser, part, take);
    }
  }
  return judge.risk();
}

}  // namespace tonewarp
