// tests/support/table_compare.cpp
#include "support/table_compare.h"

#include <algorithm>
#include <cstdio>

#include "settings/line_reader.h"
#include "support/tables_text.h"

namespace tonewarp {

namespace {

namespace tt = tablestext;

// Serves tones and the heading of a drum kit alike; a kit's notes are compared separately.
bool sameEntry(const ToneEntry& a, const ToneEntry& b) {
  return a.srcBankMsb == b.srcBankMsb && a.srcBankLsb == b.srcBankLsb && a.srcProgram == b.srcProgram &&
         a.dstBankMsb == b.dstBankMsb && a.dstBankLsb == b.dstBankLsb && a.dstProgram == b.dstProgram &&
         a.keyShift == b.keyShift && a.partAdjust == b.partAdjust;
}

bool sameNote(const DrumNoteEntry& a, const DrumNoteEntry& b) {
  return a.srcNote == b.srcNote && a.velocityAdjust == b.velocityAdjust && a.dstNote == b.dstNote;
}

bool sameCcRule(const CcRule& a, const CcRule& b) {
  return a.controller == b.controller && a.rate == b.rate && a.offset == b.offset && a.curve == b.curve;
}

bool sameParamRule(const ParamRule& a, const ParamRule& b) {
  return a.paramMsb == b.paramMsb && a.paramLsb == b.paramLsb && a.rate == b.rate && a.offset == b.offset &&
         a.curve == b.curve;
}

// A row up to and including its first end mark.
bool sameRow(const std::array<std::uint16_t, exclusiveCells>& a,
             const std::array<std::uint16_t, exclusiveCells>& b) {
  // Equality is tested before the end mark, so a mark in only one row counts as a difference.
  // Cells after a shared mark are ignored, and a row without a mark is compared in full.
  for (int i = 0; i < exclusiveCells; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == cellEndMark) return true;
  }
  return true;
}

// The value text of the template line of a row: its cells, commas between, CR LF.
std::size_t rowTextLength(const std::array<std::uint16_t, exclusiveCells>& cells) {
  // Room for the four hex digits a 16-bit cell can need, plus the terminating zero.
  char hex[8];
  std::size_t length = 0;
  for (int i = 0; i < exclusiveCells; ++i) {
    // The first cell is counted even when it is an end mark; a later mark ends the row. Cells F0
    // 7D 100 F7 take 2 + 3 + 4 + 3 = 12 characters with their commas, and CR LF makes 14.
    if (i > 0 && cells[i] == cellEndMark) break;
    length +=
        static_cast<std::size_t>(std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(cells[i])));
    if (i > 0) ++length;
  }
  return length + 2;
}

// Both rows must fit, and a row exactly as long as the limit still does.
bool printsWithinTheValueText(const ExclusiveRule& rule) {
  return rowTextLength(rule.pattern) <= LineReader::textLimit &&
         rowTextLength(rule.replacement) <= LineReader::textLimit;
}

// The differences found so far, one line each.
class Differences {
 public:
  void add(const std::string& what, const std::string& written, const std::string& read) {
    text_ += what + ": written " + written + ", read " + read + "\n";
  }
  // The counts of one table; true when they agree.
  bool counts(const std::string& what, std::size_t written, std::size_t read) {
    // Adds a line only on a mismatch, so an empty text means that no difference was found.
    if (written != read) add(what + " count", std::to_string(written), std::to_string(read));
    return written == read;
  }
  std::string text() const { return text_; }

 private:
  std::string text_;
};

// "TONE 3": an entry of a table by its position.
std::string numbered(const std::string& what, std::size_t i) {
  std::string out = what;
  out += ' ';
  out += std::to_string(i);
  return out;
}

// The used entries that the tables hold, in the order of use.
std::vector<std::int16_t> heldEntries(const std::vector<std::int16_t>& used, int count) {
  // Order and repeats are kept, because a position in this list is the position expected in the
  // tables read back. With ten entries loaded, used indexes 5, 40, 2 become 5, 2, so entry 1 read
  // back is compared with entry 2 as written.
  std::vector<std::int16_t> held;
  for (const std::int16_t index : used) {
    if (index >= 0 && index < count) held.push_back(index);
  }
  return held;
}

template <typename Rule, typename Same, typename Text>
void compareRules(Differences& d, const char* what, const Rule* a, int aCount, const Rule* b, int bCount,
                  Same same, Text text) {
  // A count mismatch is reported once, then the rules both sides have are still compared by
  // position. Surplus rules on the longer side get no line of their own.
  d.counts(what, static_cast<std::size_t>(aCount), static_cast<std::size_t>(bCount));
  for (int i = 0; i < std::min(aCount, bCount); ++i) {
    if (!same(a[i], b[i])) d.add(numbered(what, static_cast<std::size_t>(i)), text(a[i]), text(b[i]));
  }
}

}  // namespace

// Here `a` is what was written and `b` what was read back. The order of the checks matters: those
// before the exclusive rules always run, while those from there on depend on the width test.
std::string templateDifferences(const ConversionTables& a, const ConversionTables& b,
                                const std::vector<std::int16_t>& usedTones,
                                const std::vector<std::int16_t>& usedKits) {
  Differences d;
  if (tt::modules(a) != tt::modules(b)) d.add("[SOURCE] > [DESTINATION]", tt::modules(a), tt::modules(b));
  // The expected flag is derived from the written source maker instead of the flag in `a`: 0x7F
  // expects a melodic part, any other maker a rhythm part.
  if (b.channel10IsRhythm != (a.source.maker != 0x7F)) {
    const auto kind = [](bool rhythm) { return rhythm ? "a rhythm part" : "a melodic part"; };
    d.add("channel 10 after [SOURCE]", kind(a.source.maker != 0x7F), kind(b.channel10IsRhythm));
  }
  if (!b.destinationNamed) d.add("[DESTINATION] named", "yes, always", "no");
  compareRules(d, "[CC CHANGE] rule", a.ccRules.data(), a.ccRuleCount, b.ccRules.data(), b.ccRuleCount,
               sameCcRule, tt::ccRuleText);
  compareRules(d, "[NRPN CHANGE] rule", a.nrpnRules.data(), a.nrpnRuleCount, b.nrpnRules.data(),
               b.nrpnRuleCount, sameParamRule, tt::paramRuleText);
  compareRules(d, "[RPN CHANGE] rule", a.rpnRules.data(), a.rpnRuleCount, b.rpnRules.data(), b.rpnRuleCount,
               sameParamRule, tt::paramRuleText);
  // When the written reserve starts with the unset mark, only the first value read back is checked
  // and the rest may differ. Otherwise the whole arrays must match.
  if (a.voiceReserve[0] == unset ? b.voiceReserve[0] != unset : a.voiceReserve != b.voiceReserve) {
    d.add("[VOICE RESERVE]", tt::voiceReserve(a), tt::voiceReserve(b));
  }

  const auto rulesWritten = std::span(a.exclusiveRules).first(static_cast<std::size_t>(a.exclusiveRuleCount));
  // One rule with a pattern or replacement that is too wide is enough to stop here, and the
  // differences found so far are still returned. With no rules the test passes and the comparison
  // goes on.
  if (!std::all_of(rulesWritten.begin(), rulesWritten.end(), printsWithinTheValueText)) {
    return d.text();  // the reader cuts this line: nothing from here on is compared
  }
  compareRules(
      d, "[EXCLUSIVE] rule", a.exclusiveRules.data(), a.exclusiveRuleCount, b.exclusiveRules.data(),
      b.exclusiveRuleCount,
      [](const ExclusiveRule& x, const ExclusiveRule& y) {
        // A rule matches only when both rows do, each judged up to its own first end mark.
        return sameRow(x.pattern, y.pattern) && sameRow(x.replacement, y.replacement);
      },
      tt::exclusiveRuleText);
  // Only the tables read back are examined here and for the title, so values present in `a` alone
  // give no difference.
  if (!tt::excValues(b).empty()) d.add("[EXC VALUE] (the template has none)", "nothing", tt::excValues(b));
  if (!b.title.empty()) d.add("[TITLE] (the template has none)", "nothing", tt::title(b));
  if (tt::values(a) != tt::values(b)) d.add("[VELOCITY] and [TEMPO CHANGE]", tt::values(a), tt::values(b));

  // Filtering comes before counting, so the expected count is that of the usable indexes, not of
  // all loaded tones.
  const std::vector<std::int16_t> tones = heldEntries(usedTones, a.toneCount);
  d.counts("TONE", tones.size(), static_cast<std::size_t>(b.toneCount));
  for (std::size_t i = 0; i < std::min(tones.size(), static_cast<std::size_t>(b.toneCount)); ++i) {
    // The two sides are indexed differently: the written tone through its original index, the read
    // one by its place in the order of use.
    const ToneEntry &x = a.toneEntries()[static_cast<std::size_t>(tones[i])], &y = b.toneEntries()[i];
    if (!sameEntry(x, y)) d.add(numbered("TONE", i), tt::entryText(x), tt::entryText(y));
  }
  const std::vector<std::int16_t> kits = heldEntries(usedKits, a.drumKitCount);
  d.counts("(DRUM", kits.size(), static_cast<std::size_t>(b.drumKitCount));
  for (std::size_t i = 0; i < std::min(kits.size(), static_cast<std::size_t>(b.drumKitCount)); ++i) {
    // The original kit index is kept because the written notes are looked up by it, while those
    // read back are looked up by position i.
    const int kit = kits[i];
    const DrumKitEntry &x = a.drumKits()[static_cast<std::size_t>(kit)], &y = b.drumKits()[i];
    if (!sameEntry(x, y)) d.add(numbered("(DRUM", i), tt::entryText(x), tt::entryText(y));
    const std::span<const DrumNoteEntry> xNotes = a.notesOfKit(kit);
    const std::span<const DrumNoteEntry> yNotes = b.notesOfKit(static_cast<int>(i));
    // The label carries the kit's position, so note 3 of the first kit is reported as "(DRUM 0
    // NOTE 3".
    const std::string notes = numbered("(DRUM", i) + " NOTE";
    d.counts(notes, xNotes.size(), yNotes.size());
    // Notes are matched by position, not by source note, so the same notes in another order count
    // as differences. The shorter list sets the bound, and the count line above covers the rest.
    for (std::size_t n = 0; n < std::min(xNotes.size(), yNotes.size()); ++n) {
      if (!sameNote(xNotes[n], yNotes[n]))
        d.add(numbered(notes, n), tt::noteText(xNotes[n]), tt::noteText(yNotes[n]));
    }
  }
  return d.text();
}

}  // namespace tonewarp
