// src/rewriter/channel_use.cpp
#include "rewriter/channel_use.h"

namespace tonewarp {

namespace {

constexpr int ccBankMsb = 0, ccBankLsb = 32, ccVolume = 7, ccPan = 10, ccReverb = 91, ccChorus = 93;

// 41 10 42 12 40 p 15 v ...: the GS message that gives part p the rhythm map
// v (as the converter recognises it at a message's start); the channel, or
// -1 for any other message.
int rhythmPartChannel(std::span<const std::uint8_t> body, int& map) {
  constexpr std::uint8_t head[] = {0x41, 0x10, 0x42, 0x12, 0x40};
  // The map is read from body[7], so a shorter body must be turned away first; bytes after it,
  // such as the checksum, are not looked at.
  if (body.size() < 8) return -1;
  for (std::size_t i = 0; i < sizeof head; ++i) {
    if (body[i] != head[i]) return -1;
  }
  const int part = body[5];
  if (part < 0x10 || part > 0x1F || body[6] != 0x15) return -1;
  map = body[7];
  // Part 0x10 is channel 10, and the other parts fill the channels around it in order: 0x11 gives
  // 0, 0x19 gives 8, 0x1A gives 10 and 0x1F gives 15.
  return part == 0x10 ? 9 : (part <= 0x19 ? part - 0x11 : part - 0x10);
}

}  // namespace

// Growing the vector may move its elements, so a reference from here holds only until the next
// call.
ChannelUseJudge::TrackUse& ChannelUseJudge::trackOf(std::int32_t track) {
  if (tracks_.size() <= static_cast<std::size_t>(track)) tracks_.resize(static_cast<std::size_t>(track) + 1);
  return tracks_[static_cast<std::size_t>(track)];
}

void ChannelUseJudge::take(const SongEvent& event) {
  TrackUse& track = trackOf(event.track);
  const int kind = event.status >> 4;
  int channel = event.status & 0x0F;
  if (event.status >= 0xF0) {
    int map = 0;
    channel = event.status == 0xF0 ? rhythmPartChannel(event.body, map) : -1;
    if (channel < 0) return;
    Selection next = track.selected[static_cast<std::size_t>(channel)];
    next.rhythmMap = map;
    select(track, channel, next, event.tick);
    return;
  }
  Selection next = track.selected[static_cast<std::size_t>(channel)];
  switch (kind) {
    case 0x8:
    case 0x9:
      // A note-off, or a note-on of velocity 0, marks the track as playing the channel but does
      // not count as its first note.
      track.plays |= 1u << channel;
      if (kind == 0x9 && event.data2 > 0 &&
          (firstNote_[channel] == never || event.tick < firstNote_[channel])) {
        // Tracks come one after another, so a later track may hold an earlier note: the smallest
        // tick is kept.
        firstNote_[channel] = event.tick;
      }
      return;
    case 0xB:
      if (event.data1 == ccVolume || event.data1 == ccPan || event.data1 == ccReverb ||
          event.data1 == ccChorus) {
        track.plays |= 1u << channel;
      }
      if (event.data1 != ccBankMsb && event.data1 != ccBankLsb) return;
      (event.data1 == ccBankMsb ? next.bankMsb : next.bankLsb) = event.data2;
      select(track, channel, next, event.tick);
      return;
    case 0xC:
      next.program = event.data1;
      select(track, channel, next, event.tick);
      return;
    default:
      return;
  }
}

void ChannelUseJudge::select(TrackUse& track, int channel, const Selection& next, std::int64_t tick) {
  Selection& now = track.selected[static_cast<std::size_t>(channel)];
  if (next == now) return;  // sent again: nothing changes
  // A track's first selection differs from the initial -1 values, so it counts as a change even
  // when another track has already selected the same.
  now = next;
  track.lastChange[static_cast<std::size_t>(channel)] = tick;
}

// Call this once every event is taken, since the last track may still lower a first note.
ChannelRisk ChannelUseJudge::risk() const {
  for (int c = 0; c < 16; ++c) {
    if (firstNote_[c] == never) continue;
    for (std::size_t a = 0; a < tracks_.size(); ++a) {
      const std::int64_t changed = tracks_[a].lastChange[c];
      // With a first note at tick 480, a last change at 480 is passed over and one at 960 goes on
      // to the search for another playing track.
      if (changed <= firstNote_[c]) continue;  // before the channel's first note, or never
      for (std::size_t b = 0; b < tracks_.size(); ++b) {
        if (b == a || (tracks_[b].plays >> c & 1u) == 0) continue;
        return {true, c, static_cast<std::int64_t>(a), static_cast<std::uint64_t>(changed),
                static_cast<std::int64_t>(b)};
      }
    }
  }
  return {};
}

ChannelRisk judgeChannelUse(std::span<const std::uint8_t> file) {
  SongReader reader(file);
  ChannelUseJudge judge;
  SongEvent event;
  while (reader.next(event)) judge.take(event);
  return judge.risk();
}

}  // namespace tonewarp
