// src/settings/settings_check.cpp
// The judgements a check makes once a load is complete: the entries and rules
// an earlier line shadows, the exclusive patterns that can never match, and
// the sections a file lacks. The findings of the lines themselves are the
// reader's (settings_reader.cpp).
#include "settings/settings_check.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "settings/settings_reader.h"

namespace tonewarp {

namespace {

std::string lineRef(std::uint32_t line) { return "line " + std::to_string(line); }

// A pattern completes only at a literal F7 that its message's closing F7
// meets; a cell that is neither a byte nor a code, or a status byte in the
// data, ends every chance before it. Empty when it can match.
std::string whyNeverMatches(const ExclusiveRule& rule) {
  const auto& cells = rule.pattern;
  if (cells[0] == cellEndMark) return "the rule has no pattern (no \"(\" line before its replacement)";
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const std::uint16_t c = cells[i];
    if (c == 0xF7) return {};
    if (c == cellEndMark) return "the pattern has no F7 to close it: it can never match";
    if (c > checksumCode)
      return "pattern cell " + std::to_string(i) + " is neither a byte nor a code 100..10F";
    if (c >= 0x80 && c < firstCode) {
      return "pattern cell " + std::to_string(i) + " is a status byte, which no message's data holds";
    }
  }
  return "the pattern has no F7 within its cells: it can never match";
}

// The cells of a pattern through its closing F7 (or its end).
std::vector<std::uint16_t> closedPattern(const ExclusiveRule& rule) {
  std::vector<std::uint16_t> cells;
  for (std::size_t i = 1; i < rule.pattern.size() && rule.pattern[i] != cellEndMark; ++i) {
    cells.push_back(rule.pattern[i]);
    if (rule.pattern[i] == 0xF7) break;
  }
  return cells;
}

void judgeTables(const ConversionTables& t, SettingsFindings& check) {
  auto line = [](const std::vector<std::uint32_t>& lines, std::size_t i) -> std::uint32_t {
    return i < lines.size() ? lines[i] : 0;
  };
  // Tones and kits: the first line of a bank and program is the only one ever
  // selected by it, and the first catch-all the only catch-all.
  auto judgeEntries = [&check](std::span<const ToneEntry> entries, std::span<const std::uint32_t> lines) {
    std::map<std::uint32_t, std::uint32_t> first;  // key -> its first line
    std::uint32_t firstCatchAll = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ToneEntry& e = entries[i];
      const std::uint32_t at = lines[i];
      if (e.srcProgram == 255) {
        if (firstCatchAll != 0) {
          check.add(at, "never selected: the catch-all of " + lineRef(firstCatchAll) + " comes first");
        } else {
          firstCatchAll = at;
        }
        continue;
      }
      const std::uint32_t key =
          (std::uint32_t{e.srcBankMsb} << 16) | (std::uint32_t{e.srcBankLsb} << 8) | e.srcProgram;
      const auto [it, inserted] = first.emplace(key, at);
      if (!inserted)
        check.add(at, "never selected: " + lineRef(it->second) + " has the same bank and program");
    }
  };
  if (t.records) {
    judgeEntries(t.toneEntries(), t.records->toneLines);
    judgeEntries(t.drumKits(), t.records->kitLines);
  }
  for (int k = 0; k < t.drumKitCount; ++k) {
    std::map<std::uint8_t, std::uint32_t> first;
    const std::span<const DrumNoteEntry> notes = t.notesOfKit(k);
    for (std::size_t n = 0; n < notes.size(); ++n) {
      const std::uint32_t at = line(check.noteLines[static_cast<std::size_t>(k)], n);
      const auto [it, inserted] = first.emplace(notes[n].srcNote, at);
      if (!inserted) check.add(at, "never used: " + lineRef(it->second) + " maps the same note in this kit");
    }
  }
  {
    std::map<std::uint8_t, std::uint32_t> first;
    for (int i = 0; i < t.ccRuleCount; ++i) {
      const std::uint32_t at = line(check.ccRuleLines, static_cast<std::size_t>(i));
      const auto [it, inserted] = first.emplace(t.ccRules[static_cast<std::size_t>(i)].controller, at);
      if (!inserted)
        check.add(at, "never used: " + lineRef(it->second) + " has the first rule of this controller");
    }
  }
  auto judgeParams = [&](const ParamRule* rules, int count, const std::vector<std::uint32_t>& lines) {
    std::map<std::uint16_t, std::uint32_t> first;
    for (int i = 0; i < count; ++i) {
      const std::uint32_t at = line(lines, static_cast<std::size_t>(i));
      const auto key = static_cast<std::uint16_t>((rules[i].paramMsb << 8) | rules[i].paramLsb);
      const auto [it, inserted] = first.emplace(key, at);
      if (!inserted)
        check.add(at, "never used: " + lineRef(it->second) + " has the first rule of this parameter");
    }
  };
  judgeParams(t.nrpnRules.data(), t.nrpnRuleCount, check.nrpnRuleLines);
  judgeParams(t.rpnRules.data(), t.rpnRuleCount, check.rpnRuleLines);
  std::map<std::vector<std::uint16_t>, std::uint32_t> patterns;
  for (int r = 0; r < t.exclusiveRuleCount; ++r) {
    const ExclusiveRule& rule = t.exclusiveRules[static_cast<std::size_t>(r)];
    const std::uint32_t at = t.exclusiveRuleLines[static_cast<std::size_t>(r)];
    const std::string why = whyNeverMatches(rule);
    if (!why.empty()) {
      check.add(at, why);
      continue;
    }
    const auto [it, inserted] = patterns.emplace(closedPattern(rule), at);
    if (!inserted) check.add(at, "never used: the rule of " + lineRef(it->second) + " has the same pattern");
    for (std::size_t i = 1; i < rule.replacement.size() && rule.replacement[i] != cellEndMark; ++i) {
      if (rule.replacement[i] > checksumCode) {
        check.add(at, "replacement cell " + std::to_string(i) +
                          " is neither a byte nor a code 100..10F: it "
                          "writes 00");
      }
    }
  }
  if (!check.sawSource) check.add(0, "no [SOURCE] line: the source is taken to be maker 126, model 0");
  if (!check.sawDestination)
    check.add(0, "no [DESTINATION] line: the destination is taken to be maker 126, model 0");
}

// The findings on the lines after a header that names no section, up to the
// next header, go into the header's finding.
void foldUnknownSections(SettingsFindings& check) {
  for (std::size_t h = 0; h < check.headers.size(); ++h) {
    if (check.headers[h].known) continue;
    const std::uint32_t from = check.headers[h].line;
    const std::uint32_t to =
        h + 1 < check.headers.size() ? check.headers[h + 1].line : std::numeric_limits<std::uint32_t>::max();
    std::set<std::uint32_t> lines;
    SettingsFinding* header = nullptr;
    for (SettingsFinding& f : check.findings) {
      if (f.line == from && header == nullptr) header = &f;
      if (f.line > from && f.line < to) lines.insert(f.line);
    }
    if (header == nullptr || lines.empty()) continue;
    header->reason += " (and " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
                      " of the unknown section)";
    std::erase_if(check.findings, [&](const SettingsFinding& f) { return f.line > from && f.line < to; });
  }
}

}  // namespace

LoadResult checkSettings(ConversionTables& tables, const std::string& fileName, SettingsFindings& findings) {
  findings = SettingsFindings{};
  const LoadResult result = readSettingsRecording(tables, fileName, &findings);
  if (result != LoadResult::loaded) return result;
  judgeTables(tables, findings);
  std::stable_sort(findings.findings.begin(), findings.findings.end(),
                   [](const SettingsFinding& a, const SettingsFinding& b) { return a.line < b.line; });
  foldUnknownSections(findings);
  return result;
}

}  // namespace tonewarp
