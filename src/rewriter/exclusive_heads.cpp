// src/rewriter/exclusive_heads.cpp
#include "rewriter/exclusive_heads.h"

#include <algorithm>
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

void ExclusiveHeads::build(const ConversionTables& tables, bool resetFamilies) {
  std::array<BodyHead, capacity> heads;
  std::size_t count = 0;
  auto add = [&heads, &count](const BodyHead& head) { heads[count++] = head; };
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
  // Whether a head above can match a rhythm-part message: then none is the
  // recogniser's alone.
  bool overlaps = false;
  for (std::size_t i = 0; i < count; ++i) {
    for (int k = 0; k < BodyHead::length; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (((heads[i].bytes[at] ^ rhythmPartMessageHead.bytes[at]) & heads[i].mask[at] &
           rhythmPartMessageHead.mask[at]) != 0)
        break;
      if (k == BodyHead::length - 1) overlaps = true;
    }
  }
  add(rhythmPartMessageHead);
  // A head that another takes in is left out (of two equal ones, the
  // second): each body is compared with as few as can tell.
  auto takesIn = [](const BodyHead& a, const BodyHead& b) {
    for (std::size_t k = 0; k < BodyHead::length; ++k) {
      if ((a.mask[k] & ~b.mask[k]) != 0 || ((a.bytes[k] ^ b.bytes[k]) & a.mask[k]) != 0) return false;
    }
    return true;
  };
  std::array<BodyHead, capacity> kept;
  std::size_t keptCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool takenIn = false;
    for (std::size_t j = 0; j < count && !takenIn; ++j) {
      takenIn = j != i && takesIn(heads[j], heads[i]) && (j < i || !takesIn(heads[i], heads[j]));
    }
    if (!takenIn) kept[keptCount++] = heads[i];
  }
  heads = kept;
  count = keptCount;

  std::stable_sort(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(count),
                   [](const BodyHead& a, const BodyHead& b) { return a.bytes[0] < b.bytes[0]; });
  std::size_t i = 0;
  for (unsigned first = 0; first < 256; ++first) {
    from_[first] = static_cast<std::uint8_t>(i);
    for (; i < count && heads[i].bytes[0] == first; ++i) heads_[i] = packed(heads[i]);
    ruleFirstBytes_[first] = tables.indexes.ruleTree.takesFirst(static_cast<int>(first));
  }
  from_[256] = static_cast<std::uint8_t>(count);
  rhythmPart_ = packed(rhythmPartMessageHead);
  rhythmPartAlone_ = !overlaps && !ruleFirstBytes_[rhythmPartHead[0]];
}

}  // namespace tonewarp
