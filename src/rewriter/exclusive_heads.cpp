// src/rewriter/exclusive_heads.cpp
#include "rewriter/exclusive_heads.h"

#include <cstddef>

#include "mapping/module_rules.h"
#include "rewriter/module_messages.h"

namespace tonewarp {

namespace {

// The rhythm-part message up to its address: 41 10 42 12 40 1x 15.
constexpr BodyHead rhythmPartMessageHead = {{rhythmPartHead[0], rhythmPartHead[1], rhythmPartHead[2],
                                             rhythmPartHead[3], rhythmPartHead[4], 0x10, gsPartRhythmMap},
                                            {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF}};

}  // namespace

ExclusiveHeads::PackedHead ExclusiveHeads::packed(const BodyHead& head) {
  PackedHead p;
  for (int k = BodyHead::length - 1; k >= 0; --k) {
    p.bytes = (p.bytes << 8) | head.bytes[static_cast<std::size_t>(k)];
    p.mask = (p.mask << 8) | head.mask[static_cast<std::size_t>(k)];
  }
  return p;
}

HeadVerdict ExclusiveHeads::laterRhythmPartFar(const unsigned char* p, std::int32_t n) {
  const void* first = std::memchr(p + 1, rhythmPartHead[0], static_cast<std::size_t>(n - rhythmPartLength));
  return first != nullptr ? HeadVerdict::watch : HeadVerdict::copy;
}

void ExclusiveHeads::build(const ConversionTables& tables, bool resetFamilies) {
  std::array<BodyHead, capacity> heads;
  std::size_t count = 0;
  auto add = [&heads, &count](const BodyHead& head) { heads[count++] = head; };
  // The rhythm-part message first: of the heads of its first byte, it is
  // compared first.
  add(rhythmPartMessageHead);
  // The resets the watchers replace (reset_messages.h).
  add(literalHead(gsResetBody));
  add(literalHead(gsModel1ResetBody));
  add(literalHead(xgSystemOnBody));
  add(literalHead(gmSystemOnBody));
  if (recognisesGm2Reset(tables.source, tables.destination)) add(literalHead(gm2SystemOnBody));
  if (tables.voiceReserve[0] != unset) add(literalHead(voiceReserveHead));
  if (resetFamilies) {
    for (const BodyHead& head : resetMessageHeads) add(head);
  }
  // Whether two heads can match the same body, and whether one takes in
  // all the other does.
  auto overlap = [](const BodyHead& a, const BodyHead& b) {
    for (std::size_t k = 0; k < BodyHead::length; ++k) {
      if (((a.bytes[k] ^ b.bytes[k]) & a.mask[k] & b.mask[k]) != 0) return false;
    }
    return true;
  };
  auto takesIn = [](const BodyHead& a, const BodyHead& b) {
    for (std::size_t k = 0; k < BodyHead::length; ++k) {
      if ((a.mask[k] & ~b.mask[k]) != 0 || ((a.bytes[k] ^ b.bytes[k]) & a.mask[k]) != 0) return false;
    }
    return true;
  };
  bool rhythmPartAlone = !tables.indexes.ruleTree.takesFirst(rhythmPartHead[0]);
  for (std::size_t i = 1; i < count; ++i) rhythmPartAlone = rhythmPartAlone && !overlap(heads[i], heads[0]);
  // A head that another takes in is left out (of two equal ones, the
  // second): each body is compared with as few as can tell.
  std::array<BodyHead, capacity> kept;
  std::size_t keptCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool takenIn = false;
    for (std::size_t j = 0; j < count && !takenIn; ++j) {
      takenIn = j != i && takesIn(heads[j], heads[i]) && (j < i || !takesIn(heads[i], heads[j]));
    }
    if (takenIn) continue;
    kept[keptCount++] = heads[i];
  }
  // By first byte, in the order above. (A head that no other overlaps is
  // kept: the rhythm-part head alone is kept[0].)
  std::size_t at = 0;
  rhythmPartAt_ = capacity;
  for (unsigned first = 0; first < 256; ++first) {
    from_[first] = static_cast<std::uint8_t>(at);
    for (std::size_t i = 0; i < keptCount; ++i) {
      if (kept[i].bytes[0] != first) continue;
      if (i == 0 && rhythmPartAlone) rhythmPartAt_ = static_cast<std::ptrdiff_t>(at);
      heads_[at++] = packed(kept[i]);
    }
    ruleFirstBytes_[first] = tables.indexes.ruleTree.takesFirst(static_cast<int>(first));
  }
  from_[256] = static_cast<std::uint8_t>(at);
}

}  // namespace tonewarp
