// src/settings/settings_reader.cpp
#include "settings/settings_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "settings/line_reader.h"
#include "settings/load_indexes.h"

namespace {

enum class Section {
  none, ccChange, adjust, drums, nrpnChange, rpnChange, source, destination,
  voiceReserve, tempoChange, velocity, exclusive, title, excValue,
};

struct SectionName {
  std::string_view name;  // compared after "[", closing bracket included
  Section section;
};

// Tried in this order; the first match wins.
constexpr SectionName sectionNames[] = {
    {"CC CHANGE]", Section::ccChange},       {"ADJUST]", Section::adjust},
    {"DRUMS]", Section::drums},              {"NRPN CHANGE]", Section::nrpnChange},
    {"RPN CHANGE]", Section::rpnChange},     {"SOURCE]", Section::source},
    {"DESTINATION]", Section::destination},  {"VOICE RESERVE]", Section::voiceReserve},
    {"TEMPO CHANGE]", Section::tempoChange}, {"VELOCITY]", Section::velocity},
    {"EXCLUSIVE]", Section::exclusive},      {"TITLE]", Section::title},
    {"EXC VALUE]", Section::excValue},
};

// A header that matches no name leaves the current section in force. The
// comparison is byte for byte over the whole name: a NUL byte in the header
// is a byte like any other and matches nothing.
Section sectionOf(std::string_view header, Section current) {
  for (const SectionName& s : sectionNames) {
    if (header.substr(0, s.name.size()) == s.name) return s.section;
  }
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
void readCells(const char* text, std::array<std::uint16_t, exclusiveCells>& cells, std::index_sequence<index...>) {
  std::sscanf(text, cellFormat.data(), &cells[index]...);
}
void readCells(const char* text, std::array<std::uint16_t, exclusiveCells>& cells) {
  readCells(text, cells, std::make_index_sequence<exclusiveLineCells>{});
}

template <std::size_t... index>
void readVoiceReserve(const char* text, Scratch& v, std::index_sequence<index...>) {
  std::sscanf(text, voiceReserveFormat.data(), &v[index]...);
}

// The eleven columns of a TONE or "(DRUM" line.
ToneEntry toneOf(const char* text) {
  Scratch v{};
  std::sscanf(text, "%hu , %hu , %hu , %hd , %hu , %hu , %hu , %hd , %hd , %hd , %hd", &v[0], &v[1], &v[2],
              asSigned(v[3]), &v[4], &v[5], &v[6], asSigned(v[7]), asSigned(v[8]), asSigned(v[9]),
              asSigned(v[10]));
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

ParamRule paramRuleOf(const char* text) {
  Scratch v{};
  std::sscanf(text, "%hd , %hd , %hd , %hd , %hd", asSigned(v[0]), asSigned(v[1]), asSigned(v[2]),
              asSigned(v[3]), asSigned(v[4]));
  return {low8(v[0]), low8(v[1]), signed16(v[2]), signed16(v[3]), low8(v[4])};
}

ModuleId moduleOf(const char* text) {
  Scratch v{};
  std::sscanf(text, "%hd , %hd", asSigned(v[0]), asSigned(v[1]));
  return {low8(v[0]), low8(v[1])};
}

// The state of one load: the current section and the kit that NOTE lines join.
struct SettingsLoad {
  ConversionTables& tables;
  Section section = Section::none;
  bool inKit = false;

  void openingLine(const char* text);
  void dataLine(const char* text);
};

void SettingsLoad::openingLine(const char* text) {
  switch (section) {
    case Section::drums:
      // Without record storage there is nowhere to keep a kit; its NOTE lines
      // are then ignored as those of a kit beyond the capacity.
      if (!tables.records || tables.drumKitCount >= ConversionTables::drumKitCapacity) {
        inKit = false;
        return;
      }
      tables.records->drumKits[static_cast<std::size_t>(tables.drumKitCount)] = toneOf(text);
      tables.noteCount[static_cast<std::size_t>(tables.drumKitCount)] = 0;
      ++tables.drumKitCount;
      inKit = true;
      return;
    case Section::exclusive:
      // The count stays: a second opening line writes over the same pattern.
      if (tables.exclusiveRuleCount < ConversionTables::exclusiveRuleCapacity) {
        readCells(text, tables.exclusiveRules[static_cast<std::size_t>(tables.exclusiveRuleCount)].pattern);
      }
      return;
    default:
      return;
  }
}

void SettingsLoad::dataLine(const char* text) {
  switch (section) {
    case Section::none:
      return;
    case Section::ccChange: {
      if (tables.ccRuleCount >= ConversionTables::ccRuleCapacity) return;
      Scratch v{};
      std::sscanf(text, "%hd , %hd , %hd , %hd", asSigned(v[0]), asSigned(v[1]), asSigned(v[2]),
                  asSigned(v[3]));
      tables.ccRules[static_cast<std::size_t>(tables.ccRuleCount++)] = {low8(v[0]), signed16(v[1]),
                                                                         signed16(v[2]), low8(v[3])};
      return;
    }
    case Section::adjust:
      if (!tables.records || tables.toneCount >= ConversionTables::toneCapacity) return;
      tables.records->toneEntries[static_cast<std::size_t>(tables.toneCount++)] = toneOf(text);
      return;
    case Section::drums: {
      if (!inKit) return;
      const auto kit = static_cast<std::size_t>(tables.drumKitCount - 1);
      std::int16_t& count = tables.noteCount[kit];
      if (count >= ConversionTables::noteCapacity) return;
      Scratch v{};
      std::sscanf(text, "%hd , %hd , %hd", asSigned(v[0]), asSigned(v[1]), asSigned(v[2]));
      tables.drumNotes[kit][static_cast<std::size_t>(count++)] = {
          low8(v[0]), static_cast<std::int8_t>(low8(v[1])), low8(v[2])};
      return;
    }
    case Section::nrpnChange:
      if (tables.nrpnRuleCount >= ConversionTables::nrpnRuleCapacity) return;
      tables.nrpnRules[static_cast<std::size_t>(tables.nrpnRuleCount++)] = paramRuleOf(text);
      return;
    case Section::rpnChange:
      if (tables.rpnRuleCount >= ConversionTables::rpnRuleCapacity) return;
      tables.rpnRules[static_cast<std::size_t>(tables.rpnRuleCount++)] = paramRuleOf(text);
      return;
    case Section::source:
      tables.source = moduleOf(text);
      if (tables.source.maker != 0x7F) tables.channel10IsRhythm = true;
      return;
    case Section::destination:
      tables.destination = moduleOf(text);
      return;
    case Section::voiceReserve: {
      Scratch v{};
      readVoiceReserve(text, v, std::make_index_sequence<16>{});
      for (std::size_t i = 0; i < tables.voiceReserve.size(); ++i) tables.voiceReserve[i] = low8(v[i]);
      return;
    }
    case Section::tempoChange:
      // Straight into the table: a value the line does not give keeps its present value.
      std::sscanf(text, "%hd , %hd", &tables.tempoRate, &tables.tempoOffset);
      return;
    case Section::velocity:
      std::sscanf(text, "%hd , %hd , %hu", &tables.velocityRate, &tables.velocityOffset, &tables.velocityCurve);
      return;
    case Section::exclusive: {
      if (tables.exclusiveRuleCount >= ConversionTables::exclusiveRuleCapacity) return;
      readCells(text, tables.exclusiveRules[static_cast<std::size_t>(tables.exclusiveRuleCount)].replacement);
      ++tables.exclusiveRuleCount;
      return;
    }
    case Section::title:
      tables.title.assign(text, std::min(std::strlen(text), std::size_t{ConversionTables::titleCapacity - 1}));
      return;
    case Section::excValue: {
      Scratch v{};
      std::sscanf(text, "%hx , %hd , %hd , %hu", &v[0], asSigned(v[1]), asSigned(v[2]), &v[3]);
      // Code 271 stands for the checksum in a replacement and has no transform.
      if (v[0] < firstCode || v[0] >= checksumCode) return;
      ExcValueSlot& slot = tables.excValueSlots[v[0] - firstCode];
      slot.rate = signed16(v[1]);
      slot.offset = signed16(v[2]);
      slot.curve = low8(v[3]);
      return;
    }
  }
}

}  // namespace

namespace {

void readLines(ConversionTables& tables, LineReader& reader) {
  SettingsLoad load{tables};
  SettingsLine line;
  while (reader.next(line)) {
    if (line.kind == SettingsLine::Kind::header) {
      load.inKit = false;
      load.section = sectionOf(reader.piece(), load.section);
    } else if (line.first == '(') {
      load.openingLine(reader.text());
    } else {
      load.dataLine(reader.text());
    }
  }
}

}  // namespace

LoadResult loadSettings(ConversionTables& tables, const std::string& fileName) {
  resetTables(tables);
  LineReader reader;
  if (!reader.open(fileName)) {
    buildLoadIndexes(tables);  // the tables as reset
    return LoadResult::unreadable;
  }
  readLines(tables, reader);
  buildLoadIndexes(tables);
  return LoadResult::loaded;
}

LoadResult loadSettingsText(ConversionTables& tables, std::string_view text) {
  resetTables(tables);
  LineReader reader;
  reader.openText(text);
  readLines(tables, reader);
  buildLoadIndexes(tables);
  return LoadResult::loaded;
}
