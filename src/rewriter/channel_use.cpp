// src/rewriter/channel_use.cpp
// The song is read as the event loop reads it (running status, also across a
// meta or exclusive event; one byte after a system status other than F0, F7
// and FF), but only to count ticks and to note, per track and channel, what
// plays it and when its selection last changes. A chunk that is no track is
// passed over by its length.
#include "rewriter/channel_use.h"

#include <array>
#include <limits>
#include <vector>

namespace tonewarp {

namespace {

constexpr int channels = 16;
constexpr std::int64_t never = -1;
constexpr int ccBankMsb = 0, ccBankLsb = 32, ccVolume = 7, ccPan = 10, ccReverb = 91, ccChorus = 93;

struct TrackUse {
  unsigned plays = 0;  // bit n: notes or part controllers on channel n
  std::array<std::int64_t, channels> lastSelection;
  TrackUse() { lastSelection.fill(never); }
};

class ChannelUseReader {
 public:
  explicit ChannelUseReader(InputStream& input) : in_(input) { firstNote_.fill(never); }

  ChannelRisk judge() {
    if (!skip(14)) return {};  // the header chunk
    while (readChunk()) {
    }
    return risk();
  }

 private:
  int byte() { return in_.getByte(); }
  bool skip(std::uint64_t count) {
    for (; count > 0; --count) {
      if (byte() < 0) return false;
    }
    return true;
  }
  // A variable-length quantity of at most four bytes; -1 at the end of the input.
  std::int64_t varLen() {
    std::int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int b = byte();
      if (b < 0) return -1;
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) break;
    }
    return value;
  }

  bool readChunk() {
    std::array<int, 8> head{};
    for (int& b : head) {
      b = byte();
      if (b < 0) return false;
    }
    if (head[0] != 'M' || head[1] != 'T' || head[2] != 'r' || head[3] != 'k') {
      const std::uint64_t length = (std::uint64_t(head[4]) << 24) | (std::uint64_t(head[5]) << 16) |
                                   (std::uint64_t(head[6]) << 8) | std::uint64_t(head[7]);
      return skip(length);
    }
    tracks_.emplace_back();
    return readTrack(tracks_.back());
  }

  void select(TrackUse& track, int channel, std::uint64_t tick) {
    track.lastSelection[channel] = static_cast<std::int64_t>(tick);
  }

  // False when the input ends inside the track.
  bool readTrack(TrackUse& track) {
    std::uint64_t tick = 0;
    int running = 0;  // the last channel status of the track
    for (;;) {
      const std::int64_t delta = varLen();
      if (delta < 0) return false;
      tick += static_cast<std::uint64_t>(delta);
      int status = byte();
      if (status < 0) return false;
      int first = 0;
      if (status < 0x80) {
        if (running == 0) continue;  // a stray data byte
        first = status;
        status = running;
      } else if (status < 0xF0) {
        running = status;
        first = byte();
      }
      const int channel = status & 0x0F;
      switch (status >> 4) {
        case 0x8:
        case 0x9: {
          const int velocity = byte();
          if (velocity < 0) return false;
          track.plays |= 1u << channel;
          if ((status >> 4) == 0x9 && velocity > 0 &&
              (firstNote_[channel] == never || static_cast<std::int64_t>(tick) < firstNote_[channel])) {
            firstNote_[channel] = static_cast<std::int64_t>(tick);
          }
          continue;
        }
        case 0xB: {
          const int value = byte();
          if (value < 0) return false;
          if (first == ccBankMsb || first == ccBankLsb) select(track, channel, tick);
          if (first == ccVolume || first == ccPan || first == ccReverb || first == ccChorus)
            track.plays |= 1u << channel;
          continue;
        }
        case 0xC:
          select(track, channel, tick);
          continue;
        case 0xA:
        case 0xE:
          if (byte() < 0) return false;
          continue;
        case 0xD:
          continue;
        default:
          break;
      }
      if (status == 0xFF) {
        const int type = byte();
        const std::int64_t length = varLen();
        if (type < 0 || length < 0) return false;
        if (type == 0x2F) return true;
        if (!skip(static_cast<std::uint64_t>(length))) return false;
      } else if (status == 0xF0 || status == 0xF7) {
        const std::int64_t length = varLen();
        if (length < 0 || !readExclusive(track, tick, length)) return false;
      } else if (byte() < 0) {  // F1..FE: the byte after the status goes with it
        return false;
      }
    }
  }

  // 41 10 42 12 40 p 15 ...: the GS message that makes part p a rhythm or a
  // normal part, which selects anew.
  bool readExclusive(TrackUse& track, std::uint64_t tick, std::int64_t length) {
    constexpr std::array<int, 5> head = {0x41, 0x10, 0x42, 0x12, 0x40};
    int matched = 0, part = -1;
    for (std::int64_t i = 0; i < length; ++i) {
      const int b = byte();
      if (b < 0) return false;
      if (matched < 5) {
        matched = (b == head[static_cast<std::size_t>(matched)] && matched == i) ? matched + 1 : 99;
      } else if (matched == 5) {
        part = b;
        matched = (b >= 0x10 && b <= 0x1F) ? 6 : 99;
      } else if (matched == 6) {
        matched = 99;
        if (b == 0x15) {
          const int channel = part == 0x10 ? 9 : (part <= 0x19 ? part - 0x11 : part - 0x10);
          select(track, channel, tick);
        }
      }
    }
    return true;
  }

  ChannelRisk risk() const {
    for (int c = 0; c < channels; ++c) {
      if (firstNote_[c] == never) continue;
      for (std::size_t a = 0; a < tracks_.size(); ++a) {
        const std::int64_t changed = tracks_[a].lastSelection[c];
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

  InputStream& in_;
  std::vector<TrackUse> tracks_;
  std::array<std::int64_t, channels> firstNote_;
};

}  // namespace

ChannelRisk judgeChannelUse(InputStream& input) { return ChannelUseReader(input).judge(); }

}  // namespace tonewarp
