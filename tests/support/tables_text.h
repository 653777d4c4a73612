// tests/support/tables_text.h
// Compact text forms of loaded tables, so that a test compares a whole table
// with one expected line and a failure shows what was read. Entries are
// separated by "; ". Each entry and rule has a form of its own too, which
// the template comparison (table_compare.h) names in a difference. Needs
// nothing but the settings floor.
#pragma once

#include <cstdio>
#include <string>

#include "settings/conversion_tables.h"

namespace tonewarp {

namespace tablestext {

inline std::string joined(const std::string& all, const std::string& next) {
  return all.empty() ? next : all + "; " + next;
}

// "0/0/24>0/0/25 k0 a0,0,0,0": source bank MSB/LSB/program > destination, key
// shift, volume, pan, reverb, chorus adjustments.
inline std::string entryText(const ToneEntry& e) {
  char line[128];
  std::snprintf(line, sizeof line, "%d/%d/%d>%d/%d/%d k%d a%d,%d,%d,%d", e.srcBankMsb, e.srcBankLsb,
                e.srcProgram, e.dstBankMsb, e.dstBankLsb, e.dstProgram, e.keyShift, e.partAdjust[0],
                e.partAdjust[1], e.partAdjust[2], e.partAdjust[3]);
  return line;
}

inline std::string tones(const ConversionTables& t) {
  std::string out;
  if (!t.records) return t.toneCount == 0 ? "" : "tones without records";
  for (const ToneEntry& e : t.toneEntries()) out = joined(out, entryText(e));
  return out;
}

// "35>36 v0": source note > destination note, velocity adjustment.
inline std::string noteText(const DrumNoteEntry& n) {
  return std::to_string(n.srcNote) + ">" + std::to_string(n.dstNote) + " v" +
         std::to_string(n.velocityAdjust);
}

// A kit and its notes: "0/0/16>0/0/16 k0 a0,0,0,0 [35>36 v0, 40>38 v-10]".
inline std::string kits(const ConversionTables& t) {
  std::string out;
  if (!t.records) return t.drumKitCount == 0 ? "" : "kits without records";
  for (int k = 0; k < t.drumKitCount; ++k) {
    std::string kit = entryText(t.records->drumKits[static_cast<std::size_t>(k)]) + " [";
    bool first = true;
    for (const DrumNoteEntry& n : t.notesOfKit(k)) {
      kit += (first ? "" : ", ") + noteText(n);
      first = false;
    }
    out = joined(out, kit + "]");
  }
  return out;
}

// "7 80 0 0": controller, rate, offset, curve.
inline std::string ccRuleText(const CcRule& r) {
  return std::to_string(r.controller) + " " + std::to_string(r.rate) + " " + std::to_string(r.offset) + " " +
         std::to_string(r.curve);
}

inline std::string ccRules(const ConversionTables& t) {
  std::string out;
  for (int i = 0; i < t.ccRuleCount; ++i)
    out = joined(out, ccRuleText(t.ccRules[static_cast<std::size_t>(i)]));
  return out;
}

// "0 1 8 100 0": parameter MSB, LSB, rate, offset, curve.
inline std::string paramRuleText(const ParamRule& r) {
  return std::to_string(r.paramMsb) + " " + std::to_string(r.paramLsb) + " " + std::to_string(r.rate) + " " +
         std::to_string(r.offset) + " " + std::to_string(r.curve);
}

inline std::string paramRules(const ParamRule* rules, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out = joined(out, paramRuleText(rules[i]));
  return out;
}
inline std::string nrpnRules(const ConversionTables& t) {
  return paramRules(t.nrpnRules.data(), t.nrpnRuleCount);
}
inline std::string rpnRules(const ConversionTables& t) {
  return paramRules(t.rpnRules.data(), t.rpnRuleCount);
}

// "41/0>43/0": source maker/model > destination maker/model.
inline std::string modules(const ConversionTables& t) {
  return std::to_string(t.source.maker) + "/" + std::to_string(t.source.model) + ">" +
         std::to_string(t.destination.maker) + "/" + std::to_string(t.destination.model);
}

// Appends `word` to `out`, a blank between words.
inline void joinWord(std::string& out, const std::string& word) {
  if (!out.empty()) out += ' ';
  out += word;
}

inline std::string voiceReserve(const ConversionTables& t) {
  std::string out;
  for (const std::uint8_t v : t.voiceReserve) joinWord(out, std::to_string(v));
  return out;
}

// A row up to its first end mark, in hex: "F0 7D 01 100 F7".
inline std::string cells(const std::array<std::uint16_t, exclusiveCells>& row) {
  std::string out;
  for (const std::uint16_t cell : row) {
    if (cell == cellEndMark) break;
    char hexCell[16];
    std::snprintf(hexCell, sizeof hexCell, "%02X", static_cast<unsigned>(cell));
    joinWord(out, std::string(hexCell));
  }
  return out;
}

// "F0 41 10 F7 > F0 43 10 F7": pattern > replacement.
inline std::string exclusiveRuleText(const ExclusiveRule& r) {
  return cells(r.pattern) + " > " + cells(r.replacement);
}

inline std::string exclusiveRules(const ConversionTables& t) {
  std::string out;
  for (int i = 0; i < t.exclusiveRuleCount; ++i) {
    out = joined(out, exclusiveRuleText(t.exclusiveRules[static_cast<std::size_t>(i)]));
  }
  return out;
}

// Only the slots that differ from rate 100, offset 0, curve 0: "code:rate,offset,curve".
inline std::string excValues(const ConversionTables& t) {
  std::string out;
  for (int i = 0; i < ConversionTables::excValueSlotCount; ++i) {
    const ExcValueSlot& s = t.excValueSlots[static_cast<std::size_t>(i)];
    if (s.rate == 100 && s.offset == 0 && s.curve == 0) continue;
    out = joined(out, std::to_string(firstCode + i) + ":" + std::to_string(s.rate) + "," +
                          std::to_string(s.offset) + "," + std::to_string(s.curve));
  }
  return out;
}

// "velocity 90 5 0 tempo 110 0".
inline std::string values(const ConversionTables& t) {
  return "velocity " + std::to_string(t.velocityRate) + " " + std::to_string(t.velocityOffset) + " " +
         std::to_string(t.velocityCurve) + " tempo " + std::to_string(t.tempoRate) + " " +
         std::to_string(t.tempoOffset);
}

// The title with CR and LF written as \r and \n.
inline std::string title(const ConversionTables& t) {
  std::string out;
  for (const char c : t.title) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The channels the settings mark as rhythm parts, by index: "9".
inline std::string rhythmChannels(const ConversionTables& tables) {
  return tables.channel10IsRhythm ? "9" : "";
}

}  // namespace tablestext

}  // namespace tonewarp
