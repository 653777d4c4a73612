// src/rewriter/table_choice.cpp
#include "rewriter/table_choice.h"

#include <algorithm>
#include <array>

namespace tonewarp {

namespace {

using enum ModuleFamily;

// The library. General MIDI level 2 tables (gm2 as source or destination)
// take their rows here when they are shipped; chooseShippedTable finds them
// by their families.
constexpr std::array<ShippedTable, 9> library = {{
    {"gm2gs.cfg", gm, gs},
    {"gm2xg.cfg", gm, xg},
    {"gs2gm.cfg", gs, gm},
    {"gs2xg.cfg", gs, xg},
    {"korg2gm.cfg", korg, gm},
    {"korg2gs.cfg", korg, gs},
    {"korg2xg.cfg", korg, xg},
    {"xg2gm.cfg", xg, gm},
    {"xg2gs.cfg", xg, gs},
}};

bool isFamily(ModuleFamily family) { return family != mixed && family != unknown; }

}  // namespace

std::span<const ShippedTable> shippedTables() { return library; }

TableChoice chooseShippedTable(ModuleFamily detected, ModuleFamily destination) {
  if (!isFamily(detected) || !isFamily(destination)) return {};
  if (detected == destination) return {TableChoiceKind::alreadyMade, {}};
  for (const ShippedTable& table : library) {
    if (table.source == detected && table.destination == destination)
      return {TableChoiceKind::convert, table.name};
  }
  return {};
}

std::vector<ModuleFamily> resetFamilies(const ModuleDetection& detection) {
  std::vector<ModuleFamily> families;
  for (const Evidence& e : detection.evidence) {  // in the order of first occurrence
    if (e.strength() != EvidenceStrength::reset || e.family() == gm) continue;
    if (std::find(families.begin(), families.end(), e.family()) == families.end())
      families.push_back(e.family());
  }
  return families;
}

bool contradictsSource(const ModuleDetection& detection, const ModuleId& source) {
  const ModuleFamily expected = familyOfModule(source);
  if (expected == unknown) return false;
  const std::vector<ModuleFamily> families = resetFamilies(detection);
  return !families.empty() && std::find(families.begin(), families.end(), expected) == families.end();
}

}  // namespace tonewarp
