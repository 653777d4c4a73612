// src/settings/settings_check.h
// What the settings reader can tell about the lines of a file that do not do
// what their author probably meant: a line in no section, a header that names
// none, values that end early or are not numbers, a value out of the range of
// its field, a line beyond a table's capacity, a NOTE line outside a kit, an
// entry or rule that an earlier line shadows, an exclusive pattern that can
// never match, a line that swallows the next ones (a missing comma, an empty
// line), a line cut at the reader's limit, and a missing [SOURCE] or
// [DESTINATION]. A header that names no section leaves the one before it in
// force, so its lines find fault as lines of the wrong section: the findings
// of those lines are folded into the header's own ("... and 451 lines of the
// unknown section"), since only the header is the cause. The reader records each as it reads (it knows why it
// skipped or cut a line); the shadows and patterns are judged once the load is complete. Nothing here changes
// what a load puts into the tables, and a load that is not checked records nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/conversion_tables.h"
#include "settings/load_result.h"

namespace tonewarp {

struct SettingsFinding {
  std::uint32_t line = 0;  // from 1; 0 for the file as a whole
  std::string reason;
};

struct SettingsFindings {
  std::vector<SettingsFinding> findings;  // in line order once checkSettings returns

  // The lines the rows of the tables came from, for the judgements after the
  // load (the tone and kit lines are kept in the records themselves, those of
  // the exclusive rules in the tables).
  std::vector<std::uint32_t> ccRuleLines, nrpnRuleLines, rpnRuleLines;
  std::array<std::vector<std::uint32_t>, ConversionTables::drumKitCapacity> noteLines;
  bool sawSource = false, sawDestination = false;
  // Every header line, and whether it named a section.
  struct Header {
    std::uint32_t line;
    bool known;
  };
  std::vector<Header> headers;

  void add(std::uint32_t line, std::string reason) { findings.push_back({line, std::move(reason)}); }
};

// Loads `fileName` into `tables` (which must hold record storage) and records
// every finding. `unreadable` when the file cannot be opened.
LoadResult checkSettings(ConversionTables& tables, const std::string& fileName, SettingsFindings& findings);

}  // namespace tonewarp
