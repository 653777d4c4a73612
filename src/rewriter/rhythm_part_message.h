// src/rewriter/rhythm_part_message.h
// The GS "use for rhythm part" message as the converter recognises it, for
// every reader that follows it: the exclusive watchers (exclusive.h), the
// shared-channel judge and the survey. The message is 41 10 42 12 40 p 15 v s
// F7 (device 10, part p 10..1F, map v 0..2, the checksum s not compared), and
// it is found anywhere in an exclusive message's body, which may come in
// blocks: the recogniser keeps its state from one block to the next. A
// message of another device or map, or without its F7, is none. Nothing is
// allocated; one recogniser follows one exclusive message.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace tonewarp {

// The channel of a GS part number (10..1F): 10 is channel 9, 11..19 are
// channels 0..8, 1A..1F channels 10..15.
constexpr int channelOfGsPart(int part) {
  return part == 0x10 ? 9 : (part <= 0x19 ? part - 0x11 : part - 0x10);
}

// The message's fixed bytes: its head, then the part 10..1F, the address 15,
// the map 0..2, the checksum and F7; ten bytes in all.
constexpr std::array<std::uint8_t, 5> rhythmPartHead = {0x41, 0x10, 0x42, 0x12, 0x40};
constexpr std::uint8_t gsPartRhythmMap = 0x15;  // GS address 40 p 15
constexpr int rhythmPartLength = 10;

// RhythmPartRecogniser follows 41 10 42 12 40 p 15 v s F7, the GS message
// that sets the rhythm map of part p to v, anywhere in the message: a byte that breaks the sequence
// sends it back to the start without being tested as a first byte again, and
// after the F7 a further F7 completes it again. The state carries over from
// one block of the message to the next.
class RhythmPartRecogniser {
 public:
  // The offset of the first byte of [p, p + n) at which the message
  // completes (an F7), or n; the state follows every byte up to it.
  std::int32_t scan(const unsigned char* p, std::int32_t n) {
    std::int32_t i = 0;
    while (i < n) {
      if (state_ == 0) {
        i = nextFirstByte(p, i, n);
        if (i == n) return n;
        if (n - i >= messageLength) {
          // The whole message is at hand: where it breaks, if it does.
          const int matched = matchedBytes(p + i);
          if (matched < messageLength) {
            i += matched + 1;  // the breaking byte is not tested again
            continue;
          }
          channel_ = channelOfGsPart(p[i + 5]);
          map_ = p[i + 7];
          state_ = messageLength - 1;
          i += messageLength - 1;
          return i;
        }
      }
      if (step(p[i])) return i;
      ++i;
    }
    return n;
  }
  int channel() const { return channel_; }
  int map() const { return map_; }

 private:
  static constexpr int messageLength = rhythmPartLength;
  static constexpr int endOfExclusive = 0xF7;

  // The offset of the next 41 in [p + i, p + n), or n. Most messages are
  // short: a loop costs less than a call there.
  static std::int32_t nextFirstByte(const unsigned char* p, std::int32_t i, std::int32_t n) {
    if (n - i > 32) {
      const void* first = std::memchr(p + i, rhythmPartHead[0], static_cast<std::size_t>(n - i));
      return first == nullptr ? n : static_cast<std::int32_t>(static_cast<const unsigned char*>(first) - p);
    }
    while (i < n && p[i] != rhythmPartHead[0]) ++i;
    return i;
  }

  // How many bytes from `m` on follow the message, up to its ten.
  static int matchedBytes(const unsigned char* m) {
    int k = 0;
    while (k < 5 && m[k] == rhythmPartHead[k]) ++k;
    if (k < 5) return k;
    if (m[5] < 0x10 || m[5] > 0x1F) return 5;
    if (m[6] != gsPartRhythmMap) return 6;
    if (m[7] > 2) return 7;
    return m[9] == endOfExclusive ? messageLength : 9;  // m[8], the checksum, is not compared
  }

  // One byte; true when it is the F7 that closes such a message.
  bool step(int b) {
    switch (state_) {
      case 5:
        channel_ = channelOfGsPart(b);
        advanceIf(b >= 0x10 && b <= 0x1F);
        return false;
      case 6:
        advanceIf(b == gsPartRhythmMap);
        return false;
      case 7:
        map_ = b;
        advanceIf(b >= 0 && b <= 2);
        return false;
      case 8:  // the checksum, not compared
        state_ = 9;
        return false;
      case 9:
        if (b == endOfExclusive) return true;  // stays in the final state
        state_ = 0;
        return false;
      default:
        advanceIf(b == rhythmPartHead[state_]);
        return false;
    }
  }
  void advanceIf(bool matched) { state_ = matched ? state_ + 1 : 0; }

  int state_ = 0;  // 0..4: bytes of rhythmPartHead matched; then part, 15, map, checksum
  int channel_ = 0;
  int map_ = 0;
};

// Calls take(channel, map) for each rhythm-part message that completes in
// the block [p, p + n), in order; the recogniser goes on from where the last
// block left it.
template <typename Take>
void eachRhythmPartMessage(RhythmPartRecogniser& recogniser, std::span<const std::uint8_t> block, Take take) {
  const auto n = static_cast<std::int32_t>(block.size());
  for (std::int32_t i = 0; i < n;) {
    const std::int32_t at = i + recogniser.scan(block.data() + i, n - i);
    if (at >= n) return;
    take(recogniser.channel(), recogniser.map());
    i = at + 1;
  }
}

}  // namespace tonewarp
