// src/rewriter/exclusive_heads.h
// ExclusiveHeads: which exclusive messages some watcher of exclusive.h may
// act on, told from the head of the body, so that the plain path
// (plain_events.h) copies every other message as it reads it, in one block,
// and nothing looks at it again. It is built at every settings load from
// what that load watches for: the first data bytes that the [EXCLUSIVE]
// rules take (a message that begins with one is the rules', which may
// capture its bytes), the resets that the destination's replaces (GM2 System
// On only under a GM2 source or destination), the voice reserve where the
// settings replace it, the rhythm-part message, and, where the conversion
// notes the families of the song's resets, the head of every reset kind
// (module_messages.h). A rhythm-part message can also begin at a later byte
// of the body, from which its ten bytes still fit: a body with a 41 there is
// the watchers' as well. The test errs one way only: a message it passes on
// may still be left as it is by the watchers, which decide; a message that
// a watcher would act on, or a rule follow, is never passed by. Nothing is
// allocated; the heads are a few, in a fixed table. A message that is one
// rhythm-part message and nothing more, on which no other watcher can act,
// is told apart: the plain path takes it itself (takeWholeRhythmPartMessage).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "rewriter/body_head.h"
#include "rewriter/rhythm_part_message.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

// The GS voice reserve message that [VOICE RESERVE] replaces: this head, 16
// values, the checksum and F7.
constexpr std::array<std::uint8_t, 7> voiceReserveHead = {0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x10};
constexpr std::int32_t voiceReserveLength = 25;

// What the plain path does with a message whose body lies whole in memory.
enum class HeadVerdict : std::uint8_t {
  copy,        // no watcher can act on it: it is copied as read
  rhythmPart,  // it is one whole rhythm-part message, and no other watcher acts on it
  watch,       // the watchers decide (handleExclusive)
};

class ExclusiveHeads {
 public:
  // The heads of the load in `tables`; `resetFamilies`: the conversion
  // notes the family of every reset it meets.
  void build(const ConversionTables& tables, bool resetFamilies);

  // The verdict on the body of `n` bytes at `p`, which lies whole in memory
  // with eight bytes readable from `p` on (past the body's end too).
  HeadVerdict verdict(const unsigned char* p, std::int32_t n) const {
    const unsigned first = p[0];
    if (ruleFirstBytes_[first]) return HeadVerdict::watch;
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    // Only the body's own bytes are compared.
    const std::uint64_t own = n >= BodyHead::length ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    const PackedHead* head = heads_.data() + from_[first];
    const PackedHead* const end = heads_.data() + from_[first + 1];
    while (head != end && ((bytes ^ head->bytes) & head->mask & own) != 0) ++head;
    if (head != end) {
      const bool rhythmPart = head - heads_.data() == rhythmPartAt_;
      return rhythmPart && n == rhythmPartLength && p[7] <= 2 && p[9] == 0xF7 ? HeadVerdict::rhythmPart
                                                                              : HeadVerdict::watch;
    }
    return n > rhythmPartLength ? laterRhythmPart(p, n) : HeadVerdict::copy;
  }

 private:
  // A BodyHead as two words, byte k in bits 8k..8k+7.
  struct PackedHead {
    std::uint64_t bytes = 0;
    std::uint64_t mask = 0;
  };
  static PackedHead packed(const BodyHead& head);
  // Of a body of more than ten bytes that begins with no head: whether a
  // rhythm-part message may begin at a later byte.
  static HeadVerdict laterRhythmPart(const unsigned char* p, std::int32_t n) {
    const std::int32_t last = n - rhythmPartLength;  // the last byte at which one fits
    if (last > 16) return laterRhythmPartFar(p, n);
    for (std::int32_t i = 1; i <= last; ++i) {
      if (p[i] == rhythmPartHead[0]) return HeadVerdict::watch;
    }
    return HeadVerdict::copy;
  }
  static HeadVerdict laterRhythmPartFar(const unsigned char* p, std::int32_t n);
  static constexpr int capacity = 16;

  std::array<bool, 256> ruleFirstBytes_{};    // a rule takes this first data byte
  std::array<std::uint8_t, 257> from_{};      // the heads of first byte b: [from_[b], from_[b + 1])
  std::array<PackedHead, capacity> heads_{};  // by first byte
  // The head of the rhythm-part message, where a whole one is the
  // recogniser's alone (no other head matches it, and no rule takes its
  // first byte); capacity: none is.
  std::ptrdiff_t rhythmPartAt_ = capacity;
};

}  // namespace tonewarp
