// src/settings/rule_tree.cpp
#include "settings/rule_tree.h"

#include <algorithm>
#include <utility>

#include "settings/conversion_tables.h"

namespace tonewarp {

namespace {

constexpr std::uint16_t endOfExclusive = 0xF7;

bool canMatch(std::uint16_t cell) { return cell <= checksumCode; }  // a byte or a code up to 271

}  // namespace

void RuleTree::build(const ConversionTables& tables) {
  const int count = std::clamp<int>(tables.exclusiveRuleCount, 0, ConversionTables::exclusiveRuleCapacity);
  nodes.clear();
  edges.clear();
  firstBytes.fill(0);
  if (count == 0) return;

  // Each pending node: its rules in table order and the cell they compare next.
  struct Pending {
    std::vector<std::uint8_t> rules;
    int cell;
  };
  std::vector<Pending> pending(1);
  for (int r = 0; r < count; ++r) pending[0].rules.push_back(static_cast<std::uint8_t>(r));
  pending[0].cell = 1;
  nodes.emplace_back();

  std::vector<std::pair<std::uint16_t, std::uint8_t>> cells;  // (cell, rule), sorted by cell, stable
  for (std::size_t n = 0; n < pending.size(); ++n) {
    const int cell = pending[n].cell;
    cells.clear();
    for (const std::uint8_t r : pending[n].rules) {
      const std::uint16_t c = tables.exclusiveRules[r].pattern[static_cast<std::size_t>(cell)];
      if (canMatch(c)) cells.emplace_back(c, r);
    }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    nodes[n].firstEdge = static_cast<std::uint32_t>(edges.size());
    for (std::size_t i = 0; i < cells.size();) {
      std::size_t j = i;
      while (j < cells.size() && cells[j].first == cells[i].first) ++j;
      Edge edge{cells[i].first, noChild, cells[i].second};
      // A literal F7 closes the message: its rules are complete. After the
      // last cell a rule has nothing left to close its pattern with.
      if (edge.cell != endOfExclusive && cell + 1 < exclusiveCells) {
        edge.child = static_cast<std::uint16_t>(nodes.size());
        nodes.emplace_back();
        Pending next{{}, cell + 1};
        for (std::size_t k = i; k < j; ++k) next.rules.push_back(cells[k].second);
        pending.push_back(std::move(next));
      }
      if (edge.cell < firstCode) ++nodes[n].literalCount;
      edges.push_back(edge);
      ++nodes[n].edgeCount;
      i = j;
    }
    pending[n].rules = {};
  }
  const Node& root = nodes[0];
  for (std::uint32_t e = root.firstEdge; e < root.firstEdge + root.edgeCount; ++e) {
    const std::uint16_t cell = edges[e].cell;
    if (cell >= firstCode) {
      firstBytes.fill(~std::uint64_t{0});  // a wildcard takes every byte
      break;
    }
    firstBytes[cell >> 6] |= std::uint64_t{1} << (cell & 63);
  }
}

}  // namespace tonewarp
