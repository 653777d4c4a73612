// src/settings/settings_reader.cpp
#include "settings/settings_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "settings/line_reader.h"
#include "settings/load_indexes.h"
#include "settings/settings_check.h"
#include "settings/value_scan.h"

namespace tonewarp {

namespace {

enum class Section {
  none,
  ccChange,
  adjust,
  drums,
  nrpnChange,
  rpnChange,
  source,
  destination,
  voiceReserve,
  tempoChange,
  velocity,
  exclusive,
  title,
  excValue,
};

struct SectionName {
  std::string_view name;  // compared after "[", closing bracket included
  Section section;
};

// Tried in this order; the first match wins.
constexpr SectionName sectionNames[] = {
    {"CC CHANGE]", Section::ccChange},
    {"ADJUST]", Section::adjust},
    {"DRUMS]", Section::drums},
    {"NRPN CHANGE]", Section::nrpnChange},
    {"RPN CHANGE]", Section::rpnChange},
    {"SOURCE]", Section::source},
    {"DESTINATION]", Section::destination},
    {"VOICE RESERVE]", Section::voiceReserve},
    {"TEMPO CHANGE]", Section::tempoChange},
    {"VELOCITY]", Section::velocity},
    {"EXCLUSIVE]", Section::exclusive},
    {"TITLE]", Section::title},
    {"EXC VALUE]", Section::excValue},
};

// A header that matches no name leaves the current section in force. The
// comparison is byte for byte over the whole name: a NUL byte in the header
// is a byte like any other and matches nothing.
Section sectionOf(std::string_view header, Section current, bool& matched) {
  for (const SectionName& s : sectionNames) {
    if (header.substr(0, s.name.size()) == s.name) {
      matched = true;
      return s.section;
    }
  }
  matched = false;
  return current;
}

// An exclusive row: up to 32 hexadecimal values, from cell 0.
using RowCells = std::array<std::uint16_t, exclusiveLineCells>;
constexpr std::string_view rowKinds = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
static_assert(rowKinds.size() == static_cast<std::size_t>(exclusiveLineCells));

int scanRow(const char* text, RowCells& cells) { return scanValues(text, rowKinds, cells.data()); }

// ---- one data line: its values parsed, checked, stored ----

// How a section's lines are read: per value its conversion, 'd' (signed
// decimal), 'u' (unsigned decimal) or 'x' (hexadecimal), as value_scan.h reads them.
struct Columns {
  std::string_view kinds;
};

constexpr std::size_t maxColumns = 16;
constexpr Columns ccColumns{"dddd"};
constexpr Columns toneColumns{"uuuduuudddd"};
constexpr Columns drumNoteColumns{"ddd"};
constexpr Columns paramColumns{"ddddd"};
constexpr Columns moduleColumns{"dd"};
constexpr Columns voiceReserveColumns{"uuuuuuuuuuuuuuuu"};
constexpr Columns tempoColumns{"dd"};
constexpr Columns velocityColumns{"ddu"};
constexpr Columns excValueColumns{"xddu"};

// The values of one line: each value's 16 bits as its conversion stored them
// (a signed value in two's complement), 0 for every value the line does not
// give, and how many were read. A field takes the low bits it needs.
struct Values {
  std::array<std::uint16_t, maxColumns> bits{};
  int read = 0;
  std::uint8_t low8(std::size_t i) const { return static_cast<std::uint8_t>(bits[i] & 0xFF); }
  std::int16_t signed16(std::size_t i) const { return static_cast<std::int16_t>(bits[i]); }
};

Values parseValues(const char* text, const Columns& columns) {
  Values values;
  values.read = scanValues(text, columns.kinds, values.bits.data());
  return values;
}

ToneEntry toneOf(const Values& v) {
  ToneEntry entry;
  entry.srcBankMsb = v.low8(0);
  entry.srcBankLsb = v.low8(1);
  entry.srcProgram = v.low8(2);
  entry.partAdjust[0] = v.signed16(3);
  entry.dstBankMsb = v.low8(4);
  entry.dstBankLsb = v.low8(5);
  entry.dstProgram = v.low8(6);
  entry.keyShift = v.signed16(7);
  entry.partAdjust[1] = v.signed16(8);
  entry.partAdjust[2] = v.signed16(9);
  entry.partAdjust[3] = v.signed16(10);
  return entry;
}

ParamRule paramRuleOf(const Values& v) {
  return {v.low8(0), v.low8(1), v.signed16(2), v.signed16(3), v.low8(4)};
}

// ---- what a checked load records ----

// The section's name as a header writes it.
const char* headerOf(Section section) {
  for (const SectionName& s : sectionNames) {
    if (s.section == section) return s.name.data();
  }
  return "";
}
std::string bracketed(Section section) {
  if (section == Section::none) return "no section";
  const std::string_view name = headerOf(section);
  std::string out(1, '[');
  out.append(name.substr(0, name.find(']') + 1));
  return out;
}

// A value text with a byte that no number of its format can hold (beyond the
// signs, digits, blanks and commas, and the hexadecimal letters where the
// format is hexadecimal) is one whose value is not a number.
bool holdsNonNumber(const char* text, bool hexadecimal) {
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == ',' || c == ' ' || c == '\t' || c == '\r' ||
        c == '\n') {
      continue;
    }
    if (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X')) continue;
    return true;
  }
  return false;
}

// The state of one load: the current section and the kit that NOTE lines join.
struct SettingsLoad {
  ConversionTables& tables;
  SettingsFindings* check = nullptr;  // null: nothing is recorded
  const SettingsLine* line = nullptr;
  Section section = Section::none;
  bool inKit = false;

  void openingLine(const char* text);
  void dataLine(const char* text);

  // The line that holds the value text: a key field that ran on over line
  // ends puts it on a later line than the one the line began on.
  std::uint32_t valueLine() const { return line->number + line->swallowed; }
  void note(std::string reason) const {
    if (check != nullptr) check->add(valueLine(), std::move(reason));
  }
  // `read` of `expected` values; `optionalFrom`: the values from this one on
  // may be left out (they keep their present value, or read as 0, as the format means them to).
  void expectValues(int read, int expected, const char* text, bool hexadecimal, int optionalFrom = 0) const;
  void expectRange(int value, int low, int high, const char* field) const;
  void expectTarget(int value, const char* field) const;  // a part value, relative or 1000 + absolute
  void beyondCapacity(int capacity) const {
    note("beyond the capacity of " + bracketed(section) + " (" + std::to_string(capacity) +
         " lines): the line is ignored");
  }
  void checkToneColumns(const Values& v, const char* text, bool kit) const;

  // The three steps of a data line: whether the section takes it (a note
  // where it does not), the values checked (a checked load only), the values
  // stored.
  bool takesLine() const;
  void checkLine(const Values& v, const char* text) const;
  void storeLine(const Values& v);
  void titleLine(const char* text);
  void replacementLine(const char* text);
};

void SettingsLoad::expectValues(int read, int expected, const char* text, bool hexadecimal,
                                int optionalFrom) const {
  if (check == nullptr || read >= expected) return;
  if (holdsNonNumber(text, hexadecimal)) {
    note("value " + std::to_string(read + 1) + " is not a number: reading stopped after " +
         std::to_string(read) + " of " + std::to_string(expected) + " values");
  } else if (optionalFrom == 0 || read < optionalFrom) {
    note("missing values: " + std::to_string(read) + " of " + std::to_string(expected) +
         " given, the rest read as 0");
  }
}

void SettingsLoad::expectRange(int value, int low, int high, const char* field) const {
  if (check == nullptr || (value >= low && value <= high)) return;
  note(std::string(field) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
       std::to_string(high));
}

void SettingsLoad::expectTarget(int value, const char* field) const {
  if (check == nullptr) return;
  if ((value >= -127 && value <= 127) || (value >= 1000 && value <= 1127)) return;
  note(std::string(field) + " " + std::to_string(value) +
       " is neither a change of -127..127 nor a value of 1000..1127");
}

void SettingsLoad::checkToneColumns(const Values& v, const char* text, bool kit) const {
  if (check == nullptr) return;
  expectValues(v.read, 11, text, false);
  expectRange(v.signed16(0), 0, 127, "source bank MSB");
  expectRange(v.signed16(1), 0, 127, "source bank LSB");
  if (v.signed16(2) != -1 && v.bits[2] != 255) expectRange(v.signed16(2), 0, 127, "source program (-1: any)");
  expectRange(v.signed16(4), 0, 127, "destination bank MSB");
  expectRange(v.signed16(5), 0, 127, "destination bank LSB");
  expectRange(v.signed16(6), 0, 127, "destination program");
  if (kit) {
    expectRange(v.signed16(7), -127, 127, "key shift");
  } else {
    expectTarget(v.signed16(7), "key shift");
  }
  expectTarget(v.signed16(3), "volume");
  expectTarget(v.signed16(8), "pan");
  expectTarget(v.signed16(9), "reverb");
  expectTarget(v.signed16(10), "chorus");
}

void SettingsLoad::openingLine(const char* text) {
  switch (section) {
    case Section::drums: {
      // Without record storage there is nowhere to keep a kit; its NOTE lines
      // are then ignored as those of a kit beyond the capacity.
      if (!tables.records || tables.drumKitCount >= ConversionTables::drumKitCapacity) {
        if (tables.records) beyondCapacity(ConversionTables::drumKitCapacity);
        inKit = false;
        return;
      }
      const Values v = parseValues(text, toneColumns);
      checkToneColumns(v, text, true);
      const auto kit = static_cast<std::size_t>(tables.drumKitCount);
      tables.records->drumKits[kit] = toneOf(v);
      tables.records->kitLines[kit] = valueLine();
      tables.noteCount[kit] = 0;
      if (check != nullptr) check->noteLines[kit].clear();
      ++tables.drumKitCount;
      inKit = true;
      return;
    }
    case Section::exclusive:
      // The count stays: a second opening line writes over the same pattern.
      if (tables.exclusiveRuleCount < ConversionTables::exclusiveRuleCapacity) {
        RowCells cells;
        const int read = scanRow(text, cells);
        std::copy_n(
            cells.begin(), read,
            tables.exclusiveRules[static_cast<std::size_t>(tables.exclusiveRuleCount)].pattern.begin());
      } else {
        beyondCapacity(ConversionTables::exclusiveRuleCapacity);
      }
      return;
    case Section::none:
      note("a line before the first section header is ignored");
      return;
    default:
      note(std::string(
               "a line beginning with \"(\" opens a kit or a rule only in [DRUMS] and [EXCLUSIVE]; in ") +
           bracketed(section) + " it is ignored");
      return;
  }
}

void SettingsLoad::dataLine(const char* text) {
  switch (section) {
    case Section::title:
      return titleLine(text);
    case Section::exclusive:
      return replacementLine(text);
    default:
      break;
  }
  if (!takesLine()) return;
  Columns columns{};
  switch (section) {
    case Section::ccChange:
      columns = ccColumns;
      break;
    case Section::adjust:
      columns = toneColumns;
      break;
    case Section::drums:
      columns = drumNoteColumns;
      break;
    case Section::nrpnChange:
    case Section::rpnChange:
      columns = paramColumns;
      break;
    case Section::source:
    case Section::destination:
      columns = moduleColumns;
      break;
    case Section::voiceReserve:
      columns = voiceReserveColumns;
      break;
    case Section::tempoChange:
      columns = tempoColumns;
      break;
    case Section::velocity:
      columns = velocityColumns;
      break;
    default:
      columns = excValueColumns;
      break;
  }
  const Values values = parseValues(text, columns);
  if (section == Section::excValue && (values.bits[0] < firstCode || values.bits[0] >= checksumCode)) {
    // Code 271 stands for the checksum in a replacement and has no transform.
    char code[8];
    std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(values.bits[0]));
    note("code " + std::string(code) + " (hexadecimal) is not one of 100..10E: the line is ignored");
    return;
  }
  checkLine(values, text);
  storeLine(values);
}

bool SettingsLoad::takesLine() const {
  switch (section) {
    case Section::none:
      note("a line before the first section header is ignored");
      return false;
    case Section::ccChange:
      if (tables.ccRuleCount < ConversionTables::ccRuleCapacity) return true;
      beyondCapacity(ConversionTables::ccRuleCapacity);
      return false;
    case Section::adjust:
      if (!tables.records) return false;
      if (tables.toneCount < ConversionTables::toneCapacity) return true;
      beyondCapacity(ConversionTables::toneCapacity);
      return false;
    case Section::drums:
      if (!inKit) {
        if (tables.records && tables.drumKitCount < ConversionTables::drumKitCapacity) {
          note("a NOTE line outside a kit (no \"(DRUM\" line since the last header) is ignored");
        }
        return false;
      }
      if (tables.noteCount[static_cast<std::size_t>(tables.drumKitCount - 1)] <
          ConversionTables::noteCapacity) {
        return true;
      }
      note("beyond the capacity of a kit (96 NOTE lines): the line is ignored");
      return false;
    case Section::nrpnChange:
      if (tables.nrpnRuleCount < ConversionTables::nrpnRuleCapacity) return true;
      beyondCapacity(ConversionTables::nrpnRuleCapacity);
      return false;
    case Section::rpnChange:
      if (tables.rpnRuleCount < ConversionTables::rpnRuleCapacity) return true;
      beyondCapacity(ConversionTables::rpnRuleCapacity);
      return false;
    default:
      return true;
  }
}

void SettingsLoad::checkLine(const Values& v, const char* text) const {
  // [TEMPO CHANGE] has no range of its own: a value left out is noted alone.
  if (section == Section::tempoChange) expectValues(v.read, 2, text, false, 1);
  if (check == nullptr) return;
  switch (section) {
    case Section::ccChange:
      expectValues(v.read, 4, text, false);
      expectRange(v.signed16(0), 0, 127, "controller");
      expectRange(v.signed16(3), 0, 7, "curve");
      check->ccRuleLines.push_back(valueLine());
      return;
    case Section::adjust:
      checkToneColumns(v, text, false);
      return;
    case Section::drums:
      expectValues(v.read, 3, text, false);
      expectRange(v.signed16(0), 0, 127, "source note");
      expectRange(v.signed16(1), -127, 127, "velocity change");
      expectRange(v.signed16(2), 0, 127, "destination note");
      check->noteLines[static_cast<std::size_t>(tables.drumKitCount - 1)].push_back(valueLine());
      return;
    case Section::nrpnChange:
    case Section::rpnChange:
      expectValues(v.read, 5, text, false);
      expectRange(v.signed16(0), 0, 127, "parameter MSB");
      expectRange(v.signed16(1), 0, 127, "parameter LSB");
      expectRange(v.signed16(4), 0, 7, "curve");
      (section == Section::nrpnChange ? check->nrpnRuleLines : check->rpnRuleLines).push_back(valueLine());
      return;
    case Section::source:
    case Section::destination: {
      expectValues(v.read, 2, text, false, 1);
      const int maker = v.signed16(0);
      if (maker != makerGs && maker != makerKorg && maker != makerXg && maker != makerGm) {
        note("maker " + std::to_string(maker) + " is none of 41, 42, 43 and 126");
      }
      expectRange(v.signed16(1), 0, 127, "model");
      if (const int model = v.signed16(1);
          maker == makerGm && model > 0 && model <= 127 && model != modelGm2) {
        note("maker 126 takes model 0 (General MIDI) or 2 (General MIDI level 2); model " +
             std::to_string(model) + " reads as General MIDI");
      }
      (section == Section::source ? check->sawSource : check->sawDestination) = true;
      return;
    }
    case Section::voiceReserve:
      expectValues(v.read, 16, text, false, 1);
      for (int i = 0; i < v.read; ++i) expectRange(v.signed16(static_cast<std::size_t>(i)), 0, 127, "voices");
      return;
    case Section::velocity:
      expectValues(v.read, 3, text, false, 1);
      if (v.read >= 3) expectRange(v.signed16(2), 0, 7, "curve");
      return;
    case Section::excValue:
      expectValues(v.read, 4, text, true);
      expectRange(v.signed16(3), 0, 7, "curve");
      return;
    default:
      return;
  }
}

void SettingsLoad::storeLine(const Values& v) {
  switch (section) {
    case Section::ccChange:
      tables.ccRules[static_cast<std::size_t>(tables.ccRuleCount++)] = {v.low8(0), v.signed16(1),
                                                                        v.signed16(2), v.low8(3)};
      return;
    case Section::adjust: {
      const auto tone = static_cast<std::size_t>(tables.toneCount++);
      tables.records->toneEntries[tone] = toneOf(v);
      tables.records->toneLines[tone] = valueLine();
      return;
    }
    case Section::drums: {
      const auto kit = static_cast<std::size_t>(tables.drumKitCount - 1);
      tables.drumNotes[kit][static_cast<std::size_t>(tables.noteCount[kit]++)] = {
          v.low8(0), static_cast<std::int8_t>(v.low8(1)), v.low8(2)};
      return;
    }
    case Section::nrpnChange:
      tables.nrpnRules[static_cast<std::size_t>(tables.nrpnRuleCount++)] = paramRuleOf(v);
      return;
    case Section::rpnChange:
      tables.rpnRules[static_cast<std::size_t>(tables.rpnRuleCount++)] = paramRuleOf(v);
      return;
    case Section::source:
      tables.source = {v.low8(0), v.low8(1)};
      if (tables.source.maker != 0x7F) tables.channel10IsRhythm = true;
      return;
    case Section::destination:
      tables.destination = {v.low8(0), v.low8(1)};
      tables.destinationNamed = true;
      return;
    case Section::voiceReserve:
      for (std::size_t i = 0; i < tables.voiceReserve.size(); ++i) tables.voiceReserve[i] = v.low8(i);
      return;
    case Section::tempoChange:
      // A value the line does not give keeps its present value.
      if (v.read >= 1) tables.tempoRate = v.signed16(0);
      if (v.read >= 2) tables.tempoOffset = v.signed16(1);
      return;
    case Section::velocity:
      if (v.read >= 1) tables.velocityRate = v.signed16(0);
      if (v.read >= 2) tables.velocityOffset = v.signed16(1);
      if (v.read >= 3) tables.velocityCurve = v.bits[2];
      return;
    case Section::excValue: {
      ExcValueSlot& slot = tables.excValueSlots[v.bits[0] - firstCode];
      slot.rate = v.signed16(1);
      slot.offset = v.signed16(2);
      slot.curve = v.low8(3);
      return;
    }
    default:
      return;
  }
}

void SettingsLoad::titleLine(const char* text) {
  const std::size_t length = std::strlen(text);
  tables.title.assign(text, std::min(length, std::size_t{ConversionTables::titleCapacity - 1}));
  if (length > ConversionTables::titleCapacity - 1) {
    note("the title is cut to its first " + std::to_string(titleText(tables).size()) + " characters");
  }
}

// A replacement: cells the line does not supply keep their content.
void SettingsLoad::replacementLine(const char* text) {
  if (tables.exclusiveRuleCount >= ConversionTables::exclusiveRuleCapacity) {
    return beyondCapacity(ConversionTables::exclusiveRuleCapacity);
  }
  const auto rule = static_cast<std::size_t>(tables.exclusiveRuleCount);
  RowCells cells;
  const int read = scanRow(text, cells);
  std::copy_n(cells.begin(), read, tables.exclusiveRules[rule].replacement.begin());
  tables.exclusiveRuleLines[rule] = valueLine();
  if (read == 0) note("a replacement without a single cell");
  ++tables.exclusiveRuleCount;
}

// What a header line or the shape of a line says, for a checked load.
void checkLineShape(const SettingsLoad& load, const SettingsLine& line, bool headerMatched) {
  SettingsFindings* const check = load.check;
  if (check == nullptr) return;
  if (line.kind == SettingsLine::Kind::header && !headerMatched) {
    check->add(line.number,
               "the header matches no section (names are upper case, the \"]\" right after the name): " +
                   bracketed(load.section) + " stays in force");
  }
  if (line.swallowed > 0) {
    const std::string lines =
        line.swallowed == 1 ? "the next line" : "the next " + std::to_string(line.swallowed) + " lines";
    if (line.first == '\n' || line.first == '\r' || line.first == ' ' || line.first == '\t') {
      check->add(line.number, "an empty line takes " + lines + " up to the next comma for its key field" +
                                  (line.swallowedHeader ? ", a header or comment among them" : ""));
    } else {
      check->add(line.number, "no comma on the line: its key field runs on over " + lines +
                                  (line.swallowedHeader ? ", a header or comment among them" : ""));
    }
  }
  if (line.cut) {
    check->add(
        line.number + line.swallowed,
        "the line is longer than the reader takes (126 bytes after \"[\" or the comma): the rest is read "
        "as a new line");
  }
}

void readLines(ConversionTables& tables, LineReader& reader, SettingsFindings* check) {
  SettingsLoad load{tables, check};
  SettingsLine line;
  load.line = &line;
  while (reader.next(line)) {
    if (line.kind == SettingsLine::Kind::header) {
      load.inKit = false;
      bool matched = false;
      load.section = sectionOf(reader.piece(), load.section, matched);
      checkLineShape(load, line, matched);
      if (check != nullptr) check->headers.push_back({line.number, matched});
    } else {
      checkLineShape(load, line, true);
      if (line.first == '(') {
        load.openingLine(reader.text());
      } else {
        load.dataLine(reader.text());
      }
    }
  }
  if (check != nullptr && reader.keyFieldRanToEnd()) {
    check->add(reader.lineNumber(), "no comma before the end of the file: the line stores nothing");
  }
}

// One load: the tables reset, the lines of `reader` read (none when `opened`
// is false: the tables stay as reset), the indexes built. A read that fails
// on the way makes the load unreadable: a file read in part is no settings.
LoadResult loadFrom(ConversionTables& tables, LineReader& reader, bool opened, SettingsFindings* check) {
  resetTables(tables);
  if (opened) readLines(tables, reader, check);
  buildLoadIndexes(tables);
  if (!opened) return {LoadResult::unreadable, reader.systemError()};
  if (reader.readFailed()) return {LoadResult::readFailed, reader.systemError()};
  return LoadResult::loaded;
}

}  // namespace

LoadResult readSettingsRecording(ConversionTables& tables, const std::string& fileName,
                                 SettingsFindings* check) {
  LineReader reader;
  const bool opened = reader.open(fileName);
  return loadFrom(tables, reader, opened, check);
}

LoadResult loadSettings(ConversionTables& tables, const std::string& fileName) {
  return readSettingsRecording(tables, fileName, nullptr);
}

LoadResult loadSettingsText(ConversionTables& tables, std::string_view text) {
  LineReader reader;
  reader.openText(text);
  return loadFrom(tables, reader, true, nullptr);
}

}  // namespace tonewarp
