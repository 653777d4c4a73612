// tests/fuzz/table_compare.cpp
#include "table_compare.h"

#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "settings/line_reader.h"

namespace tonewarp {

namespace fuzz {

namespace {

bool sameEntry(const ToneEntry& a, const ToneEntry& b) {
  return a.srcBankMsb == b.srcBankMsb && a.srcBankLsb == b.srcBankLsb && a.srcProgram == b.srcProgram &&
         a.dstBankMsb == b.dstBankMsb && a.dstBankLsb == b.dstBankLsb && a.dstProgram == b.dstProgram &&
         a.keyShift == b.keyShift && a.partAdjust == b.partAdjust;
}

bool sameRule(const ParamRule& a, const ParamRule& b) {
  return a.paramMsb == b.paramMsb && a.paramLsb == b.paramLsb && a.rate == b.rate && a.offset == b.offset &&
         a.curve == b.curve;
}

// A row up to and including its first end mark.
bool sameRow(const std::array<std::uint16_t, exclusiveCells>& a,
             const std::array<std::uint16_t, exclusiveCells>& b) {
  for (int i = 0; i < exclusiveCells; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == cellEndMark) return true;
  }
  return true;
}

// The value text of the template line of a row: its cells, commas between, CR LF.
std::size_t rowTextLength(const std::array<std::uint16_t, exclusiveCells>& cells) {
  char hex[8];
  std::size_t length = 0;
  for (int i = 0; i < exclusiveCells; ++i) {
    if (i > 0 && cells[i] == cellEndMark) break;
    length +=
        static_cast<std::size_t>(std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(cells[i])));
    if (i > 0) ++length;
  }
  return length + 2;
}

void check(bool ok, const char* what, int index = -1) {
  if (!ok) fuzz::propertyFailed(what, index >= 0 ? "entry " + std::to_string(index) : std::string());
}

}  // namespace

void compareTemplateTables(const ConversionTables& a, const ConversionTables& b,
                           const std::vector<std::int16_t>& usedTones,
                           const std::vector<std::int16_t>& usedKits) {
  check(a.source.maker == b.source.maker && a.source.model == b.source.model, "[SOURCE]");
  check(a.destination.maker == b.destination.maker && a.destination.model == b.destination.model,
        "[DESTINATION]");
  check(b.channel10IsRhythm == (a.source.maker != 0x7F), "channel 10 after [SOURCE]");
  check(a.ccRuleCount == b.ccRuleCount, "[CC CHANGE] count");
  for (int i = 0; i < a.ccRuleCount; ++i) {
    const CcRule &x = a.ccRules[i], &y = b.ccRules[i];
    check(x.controller == y.controller && x.rate == y.rate && x.offset == y.offset && x.curve == y.curve,
          "[CC CHANGE]", i);
  }
  check(a.nrpnRuleCount == b.nrpnRuleCount, "[NRPN CHANGE] count");
  for (int i = 0; i < a.nrpnRuleCount; ++i)
    check(sameRule(a.nrpnRules[i], b.nrpnRules[i]), "[NRPN CHANGE]", i);
  check(a.rpnRuleCount == b.rpnRuleCount, "[RPN CHANGE] count");
  for (int i = 0; i < a.rpnRuleCount; ++i) check(sameRule(a.rpnRules[i], b.rpnRules[i]), "[RPN CHANGE]", i);
  if (a.voiceReserve[0] == unset) {
    check(b.voiceReserve[0] == unset, "[VOICE RESERVE] absent");
  } else {
    check(a.voiceReserve == b.voiceReserve, "[VOICE RESERVE]");
  }

  for (int i = 0; i < a.exclusiveRuleCount; ++i) {
    const ExclusiveRule& rule = a.exclusiveRules[i];
    if (rowTextLength(rule.pattern) > LineReader::textLimit ||
        rowTextLength(rule.replacement) > LineReader::textLimit) {
      return;  // the reader cuts this line: nothing from here on is compared
    }
  }
  check(a.exclusiveRuleCount == b.exclusiveRuleCount, "[EXCLUSIVE] count");
  for (int i = 0; i < a.exclusiveRuleCount; ++i) {
    check(sameRow(a.exclusiveRules[i].pattern, b.exclusiveRules[i].pattern), "[EXCLUSIVE] pattern", i);
    check(sameRow(a.exclusiveRules[i].replacement, b.exclusiveRules[i].replacement),
          "[EXCLUSIVE] replacement", i);
  }
  for (const ExcValueSlot& slot : b.excValueSlots) {
    check(slot.rate == 100 && slot.offset == 0 && slot.curve == 0, "[EXC VALUE] is not written");
  }
  check(b.title.empty(), "[TITLE] is not written");
  check(a.velocityRate == b.velocityRate && a.velocityOffset == b.velocityOffset &&
            a.velocityCurve == b.velocityCurve,
        "[VELOCITY]");
  check(a.tempoRate == b.tempoRate && a.tempoOffset == b.tempoOffset, "[TEMPO CHANGE]");

  check(static_cast<std::size_t>(b.toneCount) == usedTones.size(), "tone count");
  for (std::size_t i = 0; i < usedTones.size(); ++i) {
    check(sameEntry(a.toneEntries()[usedTones[i]], b.toneEntries()[i]), "TONE", static_cast<int>(i));
  }
  check(static_cast<std::size_t>(b.drumKitCount) == usedKits.size(), "kit count");
  for (std::size_t i = 0; i < usedKits.size(); ++i) {
    const int kit = usedKits[i];
    check(sameEntry(a.drumKits()[kit], b.drumKits()[i]), "(DRUM", static_cast<int>(i));
    check(a.noteCount[kit] == b.noteCount[i], "NOTE count", static_cast<int>(i));
    for (int n = 0; n < a.noteCount[kit]; ++n) {
      const DrumNoteEntry &x = a.drumNotes[kit][n], &y = b.drumNotes[i][n];
      check(x.srcNote == y.srcNote && x.velocityAdjust == y.velocityAdjust && x.dstNote == y.dstNote, "NOTE",
            n);
    }
  }
}

void checkCapacities(const ConversionTables& t) {
  check(t.toneCount >= 0 && t.toneCount <= ConversionTables::toneCapacity, "tone capacity");
  check(t.drumKitCount >= 0 && t.drumKitCount <= ConversionTables::drumKitCapacity, "kit capacity");
  for (int k = 0; k < t.drumKitCount; ++k) {
    check(t.noteCount[k] >= 0 && t.noteCount[k] <= ConversionTables::noteCapacity, "note capacity", k);
  }
  check(t.ccRuleCount >= 0 && t.ccRuleCount <= ConversionTables::ccRuleCapacity, "cc capacity");
  check(t.nrpnRuleCount >= 0 && t.nrpnRuleCount <= ConversionTables::nrpnRuleCapacity, "nrpn capacity");
  check(t.rpnRuleCount >= 0 && t.rpnRuleCount <= ConversionTables::rpnRuleCapacity, "rpn capacity");
  check(t.exclusiveRuleCount >= 0 && t.exclusiveRuleCount <= ConversionTables::exclusiveRuleCapacity,
        "exclusive capacity");
  check(t.title.size() < static_cast<std::size_t>(ConversionTables::titleCapacity), "title length");
}

}  // namespace fuzz

}  // namespace tonewarp
