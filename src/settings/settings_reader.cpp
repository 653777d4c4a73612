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

// The values of one line, cleared before every line. Numbers read with "%hd"
// land here with their two's complement bits; a field takes the low bits it needs.
using Scratch = std::array<std::uint16_t, 16>;

short* asSigned(std::uint16_t& value) { return reinterpret_cast<short*>(&value); }
std::uint8_t low8(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::int16_t signed16(std::uint16_t value) { return static_cast<std::int16_t>(value); }

// "%hx , %hx , ..." or "%hu , %hu , ...": `count` conversions separated by
// " , ", so that values may have blanks on either side of their commas.
template <int count>
constexpr std::array<char, 6 * count - 2> repeatedFormat(char conversion) {
  std::array<char, 6 * count - 2> format{};
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      format[at++] = ' ';
      format[at++] = ',';
      format[at++] = ' ';
    }
    format[at++] = '%';
    format[at++] = 'h';
    format[at++] = conversion;
  }
  format[at] = '\0';
  return format;
}

constexpr auto cellFormat = repeatedFormat<exclusiveLineCells>('x');
constexpr auto voiceReserveFormat = repeatedFormat<16>('u');

// Up to 32 hexadecimal values straight into the cells of an exclusive row, from
// cell 0: cells the line does not supply keep their content.
template <std::size_t... index>
int readCells(const char* text, std::array<std::uint16_t, exclusiveCells>& cells,
              std::index_sequence<index...>) {
  return std::sscanf(text, cellFormat.data(), &cells[index]...);
}
int readCells(const char* text, std::array<std::uint16_t, exclusiveCells>& cells) {
  return readCells(text, cells, std::make_index_sequence<exclusiveLineCells>{});
}

template <std::size_t... index>
int readVoiceReserve(const char* text, Scratch& v, std::index_sequence<index...>) {
  return std::sscanf(text, voiceReserveFormat.data(), &v[index]...);
}

// The eleven columns of a TONE or "(DRUM" line, into `v`; returns how many were read.
int readToneColumns(const char* text, Scratch& v) {
  return std::sscanf(text, "%hu , %hu , %hu , %hd , %hu , %hu , %hu , %hd , %hd , %hd , %hd", &v[0], &v[1],
                     &v[2], asSigned(v[3]), &v[4], &v[5], &v[6], asSigned(v[7]), asSigned(v[8]),
                     asSigned(v[9]), asSigned(v[10]));
}

ToneEntry toneOf(const Scratch& v) {
  ToneEntry entry;
  entry.srcBankMsb = low8(v[0]);
  entry.srcBankLsb = low8(v[1]);
  entry.srcProgram = low8(v[2]);
  entry.partAdjust[0] = signed16(v[3]);
  entry.dstBankMsb = low8(v[4]);
  entry.dstBankLsb = low8(v[5]);
  entry.dstProgram = low8(v[6]);
  entry.keyShift = signed16(v[7]);
  entry.partAdjust[1] = signed16(v[8]);
  entry.partAdjust[2] = signed16(v[9]);
  entry.partAdjust[3] = signed16(v[10]);
  return entry;
}

int readParamColumns(const char* text, Scratch& v) {
  return std::sscanf(text, "%hd , %hd , %hd , %hd , %hd", asSigned(v[0]), asSigned(v[1]), asSigned(v[2]),
                     asSigned(v[3]), asSigned(v[4]));
}

ParamRule paramRuleOf(const Scratch& v) {
  return {low8(v[0]), low8(v[1]), signed16(v[2]), signed16(v[3]), low8(v[4])};
}

// sscanf gives EOF (-1) for a text without any conversion: nothing was read.
int readCount(int scanned) { return std::max(scanned, 0); }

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
  void checkToneColumns(int read, const Scratch& v, const char* text, bool kit) const;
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

void SettingsLoad::checkToneColumns(int read, const Scratch& v, const char* text, bool kit) const {
  if (check == nullptr) return;
  expectValues(read, 11, text, false);
  expectRange(signed16(v[0]), 0, 127, "source bank MSB");
  expectRange(signed16(v[1]), 0, 127, "source bank LSB");
  if (signed16(v[2]) != -1 && v[2] != 255) expectRange(signed16(v[2]), 0, 127, "source program (-1: any)");
  expectRange(signed16(v[4]), 0, 127, "destination bank MSB");
  expectRange(signed16(v[5]), 0, 127, "destination bank LSB");
  expectRange(signed16(v[6]), 0, 127, "destination program");
  if (kit) {
    expectRange(signed16(v[7]), -127, 127, "key shift");
  } else {
    expectTarget(signed16(v[7]), "key shift");
  }
  expectTarget(signed16(v[3]), "volume");
  expectTarget(signed16(v[8]), "pan");
  expectTarget(signed16(v[9]), "reverb");
  expectTarget(signed16(v[10]), "chorus");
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
      Scratch v{};
      const int read = readCount(readToneColumns(text, v));
      checkToneColumns(read, v, text, true);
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
        readCells(text, tables.exclusiveRules[static_cast<std::size_t>(tables.exclusiveRuleCount)].pattern);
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
    case Section::none:
      note("a line before the first section header is ignored");
      return;
    case Section::ccChange: {
      if (tables.ccRuleCount >= ConversionTables::ccRuleCapacity)
        return beyondCapacity(ConversionTables::ccRuleCapacity);
      Scratch v{};
      const int read = readCount(std::sscanf(text, "%hd , %hd , %hd , %hd", asSigned(v[0]), asSigned(v[1]),
                                             asSigned(v[2]), asSigned(v[3])));
      if (check != nullptr) {
        expectValues(read, 4, text, false);
        expectRange(signed16(v[0]), 0, 127, "controller");
        expectRange(signed16(v[3]), 0, 7, "curve");
        check->ccRuleLines.push_back(valueLine());
      }
      tables.ccRules[static_cast<std::size_t>(tables.ccRuleCount++)] = {low8(v[0]), signed16(v[1]),
                                                                        signed16(v[2]), low8(v[3])};
      return;
    }
    case Section::adjust: {
      if (!tables.records) return;
      if (tables.toneCount >= ConversionTables::toneCapacity)
        return beyondCapacity(ConversionTables::toneCapacity);
      Scratch v{};
      const int read = readCount(readToneColumns(text, v));
      checkToneColumns(read, v, text, false);
      const auto tone = static_cast<std::size_t>(tables.toneCount++);
      tables.records->toneEntries[tone] = toneOf(v);
      tables.records->toneLines[tone] = valueLine();
      return;
    }
    case Section::drums: {
      if (!inKit) {
        if (tables.records && tables.drumKitCount < ConversionTables::drumKitCapacity) {
          note("a NOTE line outside a kit (no \"(DRUM\" line since the last header) is ignored");
        }
        return;
      }
      const auto kit = static_cast<std::size_t>(tables.drumKitCount - 1);
      std::int16_t& count = tables.noteCount[kit];
      if (count >= ConversionTables::noteCapacity) {
        note("beyond the capacity of a kit (96 NOTE lines): the line is ignored");
        return;
      }
      Scratch v{};
      const int read =
          readCount(std::sscanf(text, "%hd , %hd , %hd", asSigned(v[0]), asSigned(v[1]), asSigned(v[2])));
      if (check != nullptr) {
        expectValues(read, 3, text, false);
        expectRange(signed16(v[0]), 0, 127, "source note");
        expectRange(signed16(v[1]), -127, 127, "velocity change");
        expectRange(signed16(v[2]), 0, 127, "destination note");
        check->noteLines[kit].push_back(valueLine());
      }
      tables.drumNotes[kit][static_cast<std::size_t>(count++)] = {
          low8(v[0]), static_cast<std::int8_t>(low8(v[1])), low8(v[2])};
      return;
    }
    case Section::nrpnChange:
    case Section::rpnChange: {
      const bool nrpn = section == Section::nrpnChange;
      std::int16_t& count = nrpn ? tables.nrpnRuleCount : tables.rpnRuleCount;
      const int capacity = nrpn ? ConversionTables::nrpnRuleCapacity : ConversionTables::rpnRuleCapacity;
      if (count >= capacity) return beyondCapacity(capacity);
      Scratch v{};
      const int read = readCount(readParamColumns(text, v));
      if (check != nullptr) {
        expectValues(read, 5, text, false);
        expectRange(signed16(v[0]), 0, 127, "parameter MSB");
        expectRange(signed16(v[1]), 0, 127, "parameter LSB");
        expectRange(signed16(v[4]), 0, 7, "curve");
        (nrpn ? check->nrpnRuleLines : check->rpnRuleLines).push_back(valueLine());
      }
      (nrpn ? tables.nrpnRules[static_cast<std::size_t>(count)]
            : tables.rpnRules[static_cast<std::size_t>(count)]) = paramRuleOf(v);
      ++count;
      return;
    }
    case Section::source:
    case Section::destination: {
      Scratch v{};
      const int read = readCount(std::sscanf(text, "%hd , %hd", asSigned(v[0]), asSigned(v[1])));
      const ModuleId module{low8(v[0]), low8(v[1])};
      if (check != nullptr) {
        expectValues(read, 2, text, false, 1);
        const int maker = signed16(v[0]);
        if (maker != makerGs && maker != makerKorg && maker != makerXg && maker != makerGm) {
          note("maker " + std::to_string(maker) + " is none of 41, 42, 43 and 126");
        }
        expectRange(signed16(v[1]), 0, 127, "model");
        (section == Section::source ? check->sawSource : check->sawDestination) = true;
      }
      if (section == Section::source) {
        tables.source = module;
        if (tables.source.maker != 0x7F) tables.channel10IsRhythm = true;
      } else {
        tables.destination = module;
      }
      return;
    }
    case Section::voiceReserve: {
      Scratch v{};
      const int read = readCount(readVoiceReserve(text, v, std::make_index_sequence<16>{}));
      if (check != nullptr) {
        expectValues(read, 16, text, false, 1);
        for (int i = 0; i < read; ++i)
          expectRange(signed16(v[static_cast<std::size_t>(i)]), 0, 127, "voices");
      }
      for (std::size_t i = 0; i < tables.voiceReserve.size(); ++i) tables.voiceReserve[i] = low8(v[i]);
      return;
    }
    case Section::tempoChange: {
      // Straight into the table: a value the line does not give keeps its present value.
      const int read = readCount(std::sscanf(text, "%hd , %hd", &tables.tempoRate, &tables.tempoOffset));
      expectValues(read, 2, text, false, 1);
      return;
    }
    case Section::velocity: {
      const int read = readCount(std::sscanf(text, "%hd , %hd , %hu", &tables.velocityRate,
                                             &tables.velocityOffset, &tables.velocityCurve));
      if (check != nullptr) {
        expectValues(read, 3, text, false, 1);
        if (read >= 3) expectRange(signed16(tables.velocityCurve), 0, 7, "curve");
      }
      return;
    }
    case Section::exclusive: {
      if (tables.exclusiveRuleCount >= ConversionTables::exclusiveRuleCapacity) {
        return beyondCapacity(ConversionTables::exclusiveRuleCapacity);
      }
      const int read = readCount(readCells(
          text, tables.exclusiveRules[static_cast<std::size_t>(tables.exclusiveRuleCount)].replacement));
      tables.exclusiveRuleLines[static_cast<std::size_t>(tables.exclusiveRuleCount)] = valueLine();
      if (read == 0) note("a replacement without a single cell");
      ++tables.exclusiveRuleCount;
      return;
    }
    case Section::title: {
      const std::size_t length = std::strlen(text);
      tables.title.assign(text, std::min(length, std::size_t{ConversionTables::titleCapacity - 1}));
      if (length > ConversionTables::titleCapacity - 1) {
        note("the title is cut to its first " + std::to_string(titleText(tables).size()) + " characters");
      }
      return;
    }
    case Section::excValue: {
      Scratch v{};
      const int read =
          readCount(std::sscanf(text, "%hx , %hd , %hd , %hu", &v[0], asSigned(v[1]), asSigned(v[2]), &v[3]));
      // Code 271 stands for the checksum in a replacement and has no transform.
      if (v[0] < firstCode || v[0] >= checksumCode) {
        char code[8];
        std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(v[0]));
        note("code " + std::string(code) + " (hexadecimal) is not one of 100..10E: the line is ignored");
        return;
      }
      if (check != nullptr) {
        expectValues(read, 4, text, true);
        expectRange(signed16(v[3]), 0, 7, "curve");
      }
      ExcValueSlot& slot = tables.excValueSlots[v[0] - firstCode];
      slot.rate = signed16(v[1]);
      slot.offset = signed16(v[2]);
      slot.curve = low8(v[3]);
      return;
    }
  }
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
