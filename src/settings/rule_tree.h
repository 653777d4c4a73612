// src/settings/rule_tree.h
// RuleTree: the [EXCLUSIVE] patterns merged over the cells they share, so that
// rules with the same head (41 10 42 12 40 for GS messages) are followed as one
// while they agree. A node stands for the rules whose cells 1..k are all equal
// (literal bytes or wildcard codes alike); its edges are the different cells
// k+1 of those rules that can match a byte at all, literal bytes first in
// rising order, then the wildcard codes in rising order. Each edge knows the
// first rule (in table order) that takes it. The tree is one of the indexes
// of a settings load (load_indexes.h), built at the end of the load. Beside
// the root, a table of the first data bytes that any rule takes at all: a
// message that begins with another byte is no rule's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tonewarp {

struct ConversionTables;

struct RuleTree {
  static constexpr std::uint16_t noChild = 0xFFFF;  // the rules of the edge are not followed beyond it
  struct Edge {
    std::uint16_t cell;      // a literal byte 0x00..0xFF or a wildcard code 256..271
    std::uint16_t child;     // the node after the cell, or noChild
    std::uint8_t firstRule;  // the lowest rule index taking the edge
  };
  struct Node {
    std::uint32_t firstEdge = 0;
    std::uint16_t literalCount = 0;
    std::uint16_t edgeCount = 0;
  };

  // Builds the tree of the tables' rules. The root, node 0, stands for every
  // rule before cell 1; without rules there are no nodes.
  void build(const ConversionTables& tables);

  // Whether the root takes `b` as the first data byte: a rule's literal cell
  // 1 is `b`, or some rule's cell 1 is a wildcard code. False for -1.
  bool takesFirst(int b) const {
    return b >= 0 && b < 256 && ((firstBytes[static_cast<unsigned>(b) >> 6] >> (b & 63)) & 1) != 0;
  }

  std::vector<Node> nodes;
  std::vector<Edge> edges;
  std::array<std::uint64_t, 4> firstBytes{};  // bit b: takesFirst(b)
};

}  // namespace tonewarp
