// src/rewriter/table_choice.cpp
#include "rewriter/table_choice.h"

#include <algorithm>
#include <array>

namespace tonewarp {

namespace {

using enum ModuleFamily;

// The library; chooseShippedTable finds a table by its families. The General
// MIDI level 2 files spell "to" (gm2togs.cfg), since gm2gs.cfg is GM to GS.
constexpr std::array<ShippedTable, 15> library = {{
    {"gm2gs.cfg", gm, gs},
    {"gm2xg.cfg", gm, xg},
    {"gmtogm2.cfg", gm, gm2},
    {"gm2togm.cfg", gm2, gm},
    {"gm2togs.cfg", gm2, gs},
    {"gm2toxg.cfg", gm2, xg},
    {"gs2gm.cfg", gs, gm},
    {"gstogm2.cfg", gs, gm2},
    {"gs2xg.cfg", gs, xg},
    {"korg2gm.cfg", korg, gm},
    {"korg2gs.cfg", korg, gs},
    {"korg2xg.cfg", korg, xg},
    {"xg2gm.cfg", xg, gm},
    {"xgtogm2.cfg", xg, gm2},
    {"xg2gs.cfg", xg, gs},
}};

// Mixed and unknown are outcomes of a detection, not families a table can be made for.
bool isFamily(ModuleFamily family) { return family != mixed && family != unknown; }

}  // namespace

std::span<const ShippedTable> shippedTables() { return library; }

TableChoice chooseShippedTable(ModuleFamily detected, ModuleFamily destination) {
  // Has to precede the comparison below, or an unknown song with an unknown destination would come
  // out as alreadyMade.
  if (!isFamily(detected) || !isFamily(destination)) return {};
  if (detected == destination) return {TableChoiceKind::alreadyMade, {}};
  for (const ShippedTable& table : library) {
    if (table.source == detected && table.destination == destination)
      return {TableChoiceKind::convert, table.name};
  }
  // Reached for a pair of families without a row, such as korg to gm2; the default TableChoice is
  // noTable with an empty name.
  return {};
}

std::vector<ModuleFamily> resetFamilies(const ModuleDetection& detection) {
  std::vector<ModuleFamily> families;
  for (const Evidence& e : detection.evidence) {  // in the order of first occurrence
    if (!isResetMessage(e.kind) || e.family() == gm) continue;
    // Evidence of resets in the order gs, gm, xg, gs yields gs, xg.
    if (std::find(families.begin(), families.end(), e.family()) == families.end())
      families.push_back(e.family());
  }
  return families;
}

std::uint16_t resetFamilyBits(const ModuleDetection& detection) {
  std::uint16_t bits = 0;
  for (const Evidence& e : detection.evidence) {
    // General MIDI keeps its bit here, unlike in resetFamilies; contradictsSource masks it out
    // itself.
    if (isResetMessage(e.kind)) bits |= familyBit(e.family());
  }
  return bits;
}

bool contradictsSource(std::uint16_t resetFamilies, const ModuleId& source) {
  const ModuleFamily expected = familyOfModule(source);
  if (expected == unknown) return false;
  // The complement is computed as an int, hence the cast back to 16 bits. For an xg source, gs and
  // gm resets leave gs and contradict it, gs and xg don't, and gm alone leaves 0. For a gm source
  // a reset of another family is enough, since the gm bit is gone from others.
  const std::uint16_t others = resetFamilies & static_cast<std::uint16_t>(~familyBit(gm));
  return others != 0 && (others & familyBit(expected)) == 0;
}

bool contradictsSource(const ModuleDetection& detection, const ModuleId& source) {
  return contradictsSource(resetFamilyBits(detection), source);
}

}  // namespace tonewarp
