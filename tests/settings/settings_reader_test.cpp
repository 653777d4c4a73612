// tests/settings/settings_reader_test.cpp
#include "settings/settings_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/loaded_settings.h"
#include "support/bytes.h"
#include "support/tables_text.h"

namespace tonewarp {

namespace {

using namespace std::string_literals;
namespace tt = tablestext;

// Every section of the example is checked after one load, so a section whose lines leak into the
// next one shows here. The expected strings come from the tables_text helpers, which print a table
// in a fixed form, such as "41/0>43/0" for source and destination.
TEST(SettingsReader, WorkedExample) {
  LoadedSettings s;
  ASSERT_EQ(s.load(workedExample()), LoadResult::loaded);
  const ConversionTables& t = s.tables();
  EXPECT_EQ(tt::modules(t), "41/0>43/0");
  // The example never names a rhythm channel: the mark comes from its [SOURCE] line. The 9 is MIDI
  // channel 10 counted from 0.
  EXPECT_EQ(tt::rhythmChannels(s.tables()), "9");
  EXPECT_EQ(tt::ccRules(t), "7 80 0 0; 11 100 10 2");
  EXPECT_EQ(tt::nrpnRules(t), "1 8 100 0 0");
  EXPECT_EQ(tt::rpnRules(t), "0 0 50 0 0");
  // The line gives ten values; the other six parts are set to 0, not left at the 255 of a reset.
  EXPECT_EQ(tt::voiceReserve(t), "2 2 2 2 2 2 2 2 2 8 0 0 0 0 0 0");
  EXPECT_EQ(tt::exclusiveRules(t), "F0 7D 01 100 F7 > F0 7D 02 100 F7");
  // The pattern has five cells, F0 7D 01 100 F7, in slots 0 to 4, so the end mark must stand in
  // slot 5. The 100 is a code above the byte range, which takes one cell like the others.
  EXPECT_EQ(t.exclusiveRules[0].pattern[5], cellEndMark);
  // The slot after the last rule must hold an empty pattern, with its end mark in the first cell.
  EXPECT_EQ(t.exclusiveRules[1].pattern[0], cellEndMark);
  // Codes are written in hexadecimal and printed in decimal: 100 becomes 256. The three numbers
  // after the code are decimal.
  EXPECT_EQ(tt::excValues(t), "256:50,0,0");
  EXPECT_EQ(tt::values(t), "velocity 90 5 0 tempo 110 0");
  // The line end belongs to the stored title, so a caller that wants bare text has to strip it.
  EXPECT_EQ(t.title, "Demo song\r\n");
  // The printed order is not the file's order. In the second TONE line the fourth value, -10, is
  // the first of the four "a" numbers, and the eighth value, 12, is the key shift printed after
  // "k".
  EXPECT_EQ(tt::tones(t), "0/0/24>0/0/25 k0 a0,0,0,0; 8/0/24>0/0/25 k12 a-10,1064,0,0");
  // A NOTE line gives source note, velocity adjustment, destination note: "40,-10, 38" prints as
  // 40>38 v-10.
  EXPECT_EQ(tt::kits(t), "0/0/16>0/0/16 k0 a0,0,0,0 [35>36 v0, 40>38 v-10]");
}

using Aspect = std::string (*)(const ConversionTables&);

// One settings text and the one aspect of the loaded tables it is about. A case compares nothing
// else, so a side effect on another table needs a case of its own, as with the swallowed [DRUMS]
// header that is checked once for tones and once for kits.
struct ReaderCase {
  const char* name;
  // A std::string, so that the text can hold NUL bytes. A case with \0 in it must use the s
  // suffix: a plain literal would be cut at the first NUL when converted.
  std::string text;
  Aspect aspect;
  std::string expected;
};

// Loads the cases in order into the same tables, so each load must also clear what the case before
// it stored. In Headers, for example, the case that expects no CC rule follows one that leaves "1
// 2 3 4".
void checkCases(const std::vector<ReaderCase>& cases) {
  LoadedSettings s;
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed load returns from this helper and skips the remaining cases, but the calling test
    // goes on after it.
    ASSERT_EQ(s.load(c.text), LoadResult::loaded);
    EXPECT_EQ(c.aspect(s.tables()), c.expected);
  }
}

// A header counts only when its name matches exactly up to the closing bracket. Otherwise the
// section before it stays in force, which the cases make visible by putting a TONE line under a
// bad [ADJUST]: "TONE,1,2,3" then turns up as the CC rule 1 2 3 0.
TEST(SettingsReader, Headers) {
  // clang-format off
  checkCases({
    {"text after the bracket is ignored",
     "[ADJUST] melodic tones\r\nTONE,1,2,3\r\n",                 tt::tones, "1/2/3>0/0/0 k0 a0,0,0,0"},
    {"[adjust] selects nothing and keeps the section",
     "[CC CHANGE]\r\n[adjust]\r\nTONE,1,2,3\r\n",                tt::ccRules, "1 2 3 0"},
    {"[ ADJUST] selects nothing",
     "[CC CHANGE]\r\n[ ADJUST]\r\nTONE,1,2,3\r\n",               tt::ccRules, "1 2 3 0"},
    {"a header without its bracket selects nothing",
     "[CC CHANGE]\r\n[ADJUST\r\nTONE,1,2,3\r\n",                 tt::ccRules, "1 2 3 0"},
    {"a NUL byte inside a header selects nothing",
     "[CC CHANGE]\r\n[ADJ\0UST]\r\nTONE,1,2,3\r\n"s,             tt::ccRules, "1 2 3 0"},
    {"a header cut short by the end of the file",
     "[CC CHANGE]\r\nCC#,1,2,3,4\r\n[ADJUS",                     tt::ccRules, "1 2 3 4"},
    {"data lines before the first header are ignored",
     "CC#,7,80,0,0\r\n[CC CHANGE]\r\n",                          tt::ccRules, ""},
    {"an opening line outside [DRUMS] and [EXCLUSIVE] is ignored",
     "[CC CHANGE]\r\n(CC,7,1,2,3\r\nCC,8,1,2,3\r\n",             tt::ccRules, "8 1 2 3"},
    {"only the first byte and the section decide: NOTE in [ADJUST] is a tone",
     "[ADJUST]\r\nNOTE # 35, 35,  0, 36\r\n",                    tt::tones, "35/0/36>0/0/0 k0 a0,0,0,0"},
    {"a section given twice adds to its table",
     "[CC CHANGE]\r\nCC,1,2,3,4\r\n[ADJUST]\r\n[CC CHANGE]\r\nCC,5,6,7,0\r\n", tt::ccRules, "1 2 3 4; 5 6 7 0"},
  });
  // clang-format on
}

// The key field runs to the next comma and does not stop at a line end. An empty line is therefore
// a data line whose key is the line end plus the following text: "\r\nCC#,11,100,10,2" still gives
// 11 100 10 2. When a header or an opening "(" lies in that stretch it loses its meaning, so the
// kit line after the swallowed [DRUMS] is stored as tone 0/0/16.
TEST(SettingsReader, KeyFields) {
  // clang-format off
  checkCases({
    {"an empty line swallows the next line's key field only",
     "[CC CHANGE]\r\nCC#,7,80,0,0\r\n\r\nCC#,11,100,10,2\r\n",   tt::ccRules, "7 80 0 0; 11 100 10 2"},
    {"an empty LF line does the same",
     "[CC CHANGE]\n\nCC#,11,100,10,2\n",                         tt::ccRules, "11 100 10 2"},
    {"an empty line swallows a header: the kit line becomes a tone",
     "[ADJUST]\r\nTONE,0,0,24\r\n\r\n[DRUMS]\r\n"
     "(DRUM   ,    0,  0, 16,     0,   0,  0, 16 ,   0,   0,   0,   0\r\n",
     tt::tones, "0/0/24>0/0/0 k0 a0,0,0,0; 0/0/16>0/0/16 k0 a0,0,0,0"},
    {"...and no kit is read",
     "[ADJUST]\r\nTONE,0,0,24\r\n\r\n[DRUMS]\r\n(DRUM,0,0,16\r\nNOTE,35,0,36\r\n", tt::kits, ""},
    {"an empty line swallows a comment up to its comma",
     "[CC CHANGE]\r\n\r\n; note, this\r\nCC#,7,1,2,3\r\n",        tt::ccRules, "0 0 0 0; 7 1 2 3"},
    {"a line that begins with a comma loses its first value",
     "[CC CHANGE]\r\n,5,6,7\r\n",                                tt::ccRules, "6 7 0 0"},
    {"a key field that reaches the end of the file stores nothing",
     "[ADJUST]\r\nTONE,1,2,3\r\nTONE 2",                         tt::tones, "1/2/3>0/0/0 k0 a0,0,0,0"},
    {"a comma at the very end stores an entry of zeros",
     "[CC CHANGE]\r\nCC#,",                                      tt::ccRules, "0 0 0 0"},
    {"a NUL byte in the key field is passed over",
     "[CC CHANGE]\r\nC\0C#,7,8,9,1\r\n"s,                        tt::ccRules, "7 8 9 1"},
    {"a NUL byte as the first byte makes a data line",
     "[CC CHANGE]\r\n\0CC,7,8,9,1\r\n"s,                         tt::ccRules, "7 8 9 1"},
  });
  // clang-format on
}

// Numbers wrap instead of being rejected: 65543 is 65536 + 7 and gives 7, 40000 gives 40000 -
// 65536 = -25536, and 263 in an 8-bit field gives 7. What a missing value does depends on the
// section: TEMPO and VELOCITY keep the earlier value, while MIDI, VOICE RESERVE and the table
// lines take 0. EXC VALUE accepts the codes 100 to 10E, that is 256 to 270, and drops a line with
// another code.
TEST(SettingsReader, Values) {
  // clang-format off
  checkCases({
    {"blanks and tabs around commas",
     "[CC CHANGE]\r\nCC# , 7 ,80 ,\t0, 0\r\n",                   tt::ccRules, "7 80 0 0"},
    {"a missing comma ends the line",
     "[CC CHANGE]\r\nCC#,7 80,1,1\r\n",                          tt::ccRules, "7 0 0 0"},
    {"16-bit numbers keep their low bits, 8-bit fields their low 8",
     "[CC CHANGE]\r\nCC#,65543,-1,40000,263\r\n",                tt::ccRules, "7 -1 -25536 7"},
    {"%hu takes a sign: -1 is 255 in an 8-bit field",
     "[ADJUST]\r\nTONE,-1,256,+5,-10,255\r\n",                   tt::tones, "255/0/5>255/0/0 k0 a-10,0,0,0"},
    {"a NUL byte ends the values of its line, not the line",
     "[CC CHANGE]\r\nCC#,7,8\0,9,1\r\nCC#,11,1,2,3\r\n"s,        tt::ccRules, "7 8 0 0; 11 1 2 3"},
    {"TEMPO,120 keeps the offset of the line before",
     "[TEMPO CHANGE]\r\nTEMPO,110,7\r\nTEMPO,120\r\n",           tt::values, "velocity 100 0 0 tempo 120 7"},
    {"an unreadable VELOCITY line keeps every value",
     "[VELOCITY]\r\nVELOCITY,90,5,3\r\nVELOCITY,x\r\n",          tt::values, "velocity 90 5 3 tempo 100 0"},
    {"MIDI,41 sets model 0",
     "[SOURCE]\r\nMIDI,43,5\r\nMIDI,41\r\n",                     tt::modules, "41/0>126/0"},
    {"[DESTINATION] sets the destination",
     "[DESTINATION]\r\nMIDI,42,3\r\n",                           tt::modules, "126/0>42/3"},
    {"VOICE RESERVE,2,2,2 sets the rest to 0",
     "[VOICE RESERVE]\r\nVOICE RESERVE,2,2,2\r\n",               tt::voiceReserve, "2 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"a 17th voice reserve value is ignored; -1 is 255",
     "[VOICE RESERVE]\r\nV,-1,300,1,1,1,1,1,1,1,1,1,1,1,1,1,9,7\r\n", tt::voiceReserve, "255 44 1 1 1 1 1 1 1 1 1 1 1 1 1 9"},
    {"EXC VALUE,100 sets code 256",
     "[EXC VALUE]\r\nEXC VALUE,100,50,0,0\r\n",                  tt::excValues, "256:50,0,0"},
    {"EXC VALUE,FF is ignored",
     "[EXC VALUE]\r\nEXC VALUE,FF,50,0,0\r\n",                   tt::excValues, ""},
    {"EXC VALUE,10F (the checksum code) is ignored",
     "[EXC VALUE]\r\nEXC VALUE,10F,50,0,0\r\n",                  tt::excValues, ""},
    {"EXC VALUE,10E,250 sets code 270 with offset and curve 0",
     "[EXC VALUE]\r\nEXC VALUE,10E,250\r\n",                     tt::excValues, "270:250,0,0"},
    {"EXC VALUE takes 0x and lower case",
     "[EXC VALUE]\r\nEXC VALUE,0x10a,-5,3,2\r\n",                tt::excValues, "266:-5,3,2"},
  });
  // clang-format on
}

// Builds an [EXCLUSIVE] line whose cells count up from 00, so a cell's value is also its position.
// `first` picks the kind of line: "(" for a pattern, a blank for a replacement. With a count of 33
// the last cell is 20, and its absence from the expected text shows the limit of 32.
std::string cellLine(char first, int count) {
  std::string line(1, first);
  line += "No.0";
  char cell[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(cell, sizeof cell, ",%02X", i);
    line += cell;
  }
  return line + "\r\n";
}

// A rule is counted when its replacement line arrives, not at the opening line. Until then a
// further opening line writes into the same slot without clearing it: F0 41 10 42 followed by F0
// 43 leaves F0 43 10 42. Cells are 16 bits wide, so -1 is stored as FFFF.
TEST(SettingsReader, Exclusive) {
  // clang-format off
  checkCases({
    {"a second opening line writes over the first one's cells",
     "[EXCLUSIVE]\r\n(No.0,F0,41,10,42\r\n(No.0,F0,43\r\n No.0,F7\r\n", tt::exclusiveRules, "F0 43 10 42 > F7"},
    {"a replacement without an opening line has no pattern",
     "[EXCLUSIVE]\r\n No.0,F0,7E\r\n",                           tt::exclusiveRules, " > F0 7E"},
    {"0x prefix, lower case, blanks and -1",
     "[EXCLUSIVE]\r\n(No.0,0xf0, 7d ,-1,FFF0\r\n No.0,F7\r\n",   tt::exclusiveRules, "F0 7D FFFF FFF0 > F7"},
    {"an opening line alone makes no rule",
     "[EXCLUSIVE]\r\n(No.0,F0,41\r\n",                           tt::exclusiveRules, ""},
    {"a line fills at most 32 cells",
     "[EXCLUSIVE]\r\n" + cellLine('(', 33) + cellLine(' ', 3),
     tt::exclusiveRules, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
                         " > 00 01 02"},
  });
  // clang-format on
}

// NOTE lines join the kit that is open, and any header closes it, even one that matches no
// section. After [NOTES] the section is still [DRUMS], so note 35 is dropped but the next "(DRUM"
// line opens a kit that takes note 40. An adjustment of 200 is stored as 200 - 256 = -56.
TEST(SettingsReader, DrumKits) {
  // clang-format off
  checkCases({
    {"a NOTE line before the first kit is ignored",
     "[DRUMS]\r\nNOTE,35,0,36\r\n(DRUM,0,0,16\r\nNOTE,40,-10,38\r\n", tt::kits, "0/0/16>0/0/0 k0 a0,0,0,0 [40>38 v-10]"},
    {"a new [DRUMS] header ends the kit",
     "[DRUMS]\r\n(DRUM,0,0,16\r\n[DRUMS]\r\nNOTE,35,0,36\r\n",   tt::kits, "0/0/16>0/0/0 k0 a0,0,0,0 []"},
    {"an unknown header ends the kit and keeps [DRUMS]",
     "[DRUMS]\r\n(DRUM,0,0,16\r\n[NOTES]\r\nNOTE,35,0,36\r\n(DRUM,0,0,25\r\nNOTE,40,0,38\r\n",
     tt::kits, "0/0/16>0/0/0 k0 a0,0,0,0 []; 0/0/25>0/0/0 k0 a0,0,0,0 [40>38 v0]"},
    {"a velocity adjustment keeps its low 8 bits, signed",
     "[DRUMS]\r\n(DRUM,0,0,16\r\nNOTE,35,200,36\r\n",            tt::kits, "0/0/16>0/0/0 k0 a0,0,0,0 [35>36 v-56]"},
  });
  // clang-format on
}

// The title is raw text from the byte after the comma, with no trimming of blanks or line ends.
// The expected strings show CR and LF as escapes, so a lost or added line end is visible in a
// failure.
TEST(SettingsReader, Title) {
  // clang-format off
  checkCases({
    {"the title keeps its CR LF: 11 characters",  "[TITLE]\r\nTITLE,Demo song\r\n",   tt::title, "Demo song\\r\\n"},
    {"a lone LF is kept as it is",                "[TITLE]\nTITLE,Demo song\n",       tt::title, "Demo song\\n"},
    {"blanks after the comma belong to the title", "[TITLE]\r\nTITLE,  Demo\r\n",     tt::title, "  Demo\\r\\n"},
    {"a NUL byte ends the title",                 "[TITLE]\r\nTITLE,Demo\0song\r\n"s, tt::title, "Demo"},
    {"a later title line replaces the first",     "[TITLE]\r\nT,One\r\nT,Two\r\n",    tt::title, "Two\\r\\n"},
    {"the end of the file ends the title",        "[TITLE]\r\nTITLE,Demo",            tt::title, "Demo"},
    {"a title is cut to 69 characters",           "[TITLE]\r\nTITLE," + std::string(80, 'a') + "\r\n",
     tt::title, std::string(69, 'a')},
  });
  // clang-format on
  LoadedSettings s;
  // The longest title that keeps its whole line end: 67 letters plus CR and LF make exactly 69.
  // The size is read from the title itself, where each of the two counts as one character.
  ASSERT_EQ(s.load("[TITLE]\r\nTITLE," + std::string(67, 'a') + "\r\n"), LoadResult::loaded);
  EXPECT_EQ(s.tables().title.size(), 69u);
}

// Pieces of a line are cut at their limits and the rest is a line of its own:
// one byte more or less on either side of a limit gives another result.
TEST(SettingsReader, LongLines) {
  // Starts with "[" so that a cut one byte early or late changes its meaning. After a comment of
  // 253 bytes the piece also takes the "[", and the remaining "CC CHANGE]..." is a data line in no
  // section. After 255 bytes an "x" is left in front of the "[", which again makes a data line.
  // For the header cases the 126 bytes are counted after the "[": "ADJUST]" is 7, plus 119 blanks.
  const std::string cc = "[CC CHANGE]\r\nCC,1,2,3,4\r\n";
  // clang-format off
  checkCases({
    {"a comment of 254 bytes ends before the header",
     ";" + std::string(254, 'x') + cc,                           tt::ccRules, "1 2 3 4"},
    {"a comment of 253 bytes takes the '[' with it",
     ";" + std::string(253, 'x') + cc,                           tt::ccRules, ""},
    {"a comment of 255 bytes leaves a data line",
     ";" + std::string(255, 'x') + cc,                           tt::ccRules, ""},
    {"a header of 126 bytes ends before the next header",
     "[ADJUST]" + std::string(119, ' ') + cc,                    tt::ccRules, "1 2 3 4"},
    {"a header of 125 bytes takes the '[' with it",
     "[ADJUST]" + std::string(118, ' ') + cc,                    tt::ccRules, ""},
    {"a header of 127 bytes leaves a data line",
     "[ADJUST]" + std::string(120, ' ') + cc,                    tt::ccRules, ""},
    {"a value text of 126 bytes: the rest is a new line",
     "[CC CHANGE]\r\nCC,1,2" + std::string(123, ' ') + "9,5,6,7,0\r\n", tt::ccRules, "1 2 0 0; 5 6 7 0"},
    {"a value text of 126 bytes that ends with the key of the rest",
     "[CC CHANGE]\r\nCC,1,2" + std::string(122, ' ') + "9,5,6,7,0\r\n", tt::ccRules, "1 2 0 0; 6 7 0 0"},
    {"a CR alone ends no line: the header takes all",
     "[CC CHANGE]\rCC#,7,80,0,0\rCC#,11,100,10,2\r",             tt::ccRules, ""},
    {"a CR alone ends no line: one value text",
     "[CC CHANGE]\r\nCC#,7,80,0,0\rCC#,11,100,10,2\r",           tt::ccRules, "7 80 0 0"},
  });
  // clang-format on
}

// The mark is made when a [SOURCE] line is read, not derived from the maker in force. Without such
// a line the source is maker 126 by default, yet no channel is marked. Maker numbers are compared
// after the cut to 8 bits: 383 - 256 = 127.
TEST(SettingsReader, SourceMarksChannel10) {
  struct RhythmCase {
    const char* name;
    std::string text;
    std::string rhythm;
  };
  // clang-format off
  const RhythmCase cases[] = {
    {"maker 41",                  "[SOURCE]\r\nMIDI,41,0\r\n",  "9"},
    {"maker 126",                 "[SOURCE]\r\nMIDI,126\r\n",   "9"},
    {"maker 127 marks nothing",   "[SOURCE]\r\nMIDI,127,0\r\n", ""},
    {"maker 383 is 127 in 8 bits", "[SOURCE]\r\nMIDI,383,0\r\n", ""},
    {"no [SOURCE]",               "[DESTINATION]\r\nMIDI,41,0\r\n", ""},
  };
  // clang-format on
  LoadedSettings s;
  // The tables are shared and the order matters: the case of maker 127 follows one that marked
  // channel 10, so it also proves that a new load removes the old mark.
  for (const RhythmCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(s.load(c.text), LoadResult::loaded);
    EXPECT_EQ(tt::rhythmChannels(s.tables()), c.rhythm);
  }
}

// capacity + 1 lines of a table: each line carries its number (from 1) in a
// 16-bit column, so that a line stored in the wrong place shows.
TEST(SettingsReader, Capacities) {
  // Describes one table to overfill. The members are plain function pointers, so the lambdas given
  // for them cannot capture anything.
  struct CapacityCase {
    const char* name;
    // Holds everything before the numbered lines, without the final line end, which the loop adds.
    // For the notes test it also opens the kit.
    std::string header;
    // The text that makes one record. It may span two lines, as for kits and exclusive rules.
    std::string (*line)(int number);
    int capacity;
    std::int16_t (*count)(const ConversionTables&);
    // Reads the number back from the record at a 0-based index, so index 0 must give 1. It has to
    // read the same column that `line` writes.
    int (*numberAt)(const ConversionTables&, int index);
  };
  const CapacityCase cases[] = {
      {"CC rules", "[CC CHANGE]", [](int n) { return "CC,7," + std::to_string(n) + "\r\n"; },
       ConversionTables::ccRuleCapacity, [](const ConversionTables& t) { return t.ccRuleCount; },
       [](const ConversionTables& t, int i) { return int{t.ccRules[static_cast<std::size_t>(i)].rate}; }},
      {"tone entries", "[ADJUST]", [](int n) { return "TONE,0,0,0,0,0,0,0," + std::to_string(n) + "\r\n"; },
       ConversionTables::toneCapacity, [](const ConversionTables& t) { return t.toneCount; },
       [](const ConversionTables& t, int i) {
         // The number is the eighth value of the TONE line, the key shift. An 8-bit column such as
         // the program would wrap after 255 and could not tell 960 entries apart.
         return int{t.toneEntries()[static_cast<std::size_t>(i)].keyShift};
       }},
      {"NRPN rules", "[NRPN CHANGE]", [](int n) { return "N,1,2," + std::to_string(n) + "\r\n"; },
       ConversionTables::nrpnRuleCapacity, [](const ConversionTables& t) { return t.nrpnRuleCount; },
       [](const ConversionTables& t, int i) { return int{t.nrpnRules[static_cast<std::size_t>(i)].rate}; }},
      {"RPN rules", "[RPN CHANGE]", [](int n) { return "R,1,2," + std::to_string(n) + "\r\n"; },
       ConversionTables::rpnRuleCapacity, [](const ConversionTables& t) { return t.rpnRuleCount; },
       [](const ConversionTables& t, int i) { return int{t.rpnRules[static_cast<std::size_t>(i)].rate}; }},
      {"notes of one kit", "[DRUMS]\r\n(DRUM,0,0,16",
       [](int n) { return "NOTE," + std::to_string(n) + ",0,36\r\n"; }, ConversionTables::noteCapacity,
       [](const ConversionTables& t) { return t.noteCount[0]; },
       [](const ConversionTables& t, int i) {
         // The header opens a single kit, so its notes and their count are at index 0.
         return int{t.drumNotes[0][static_cast<std::size_t>(i)].srcNote};
       }},
      {"drum kits, each with one NOTE line", "[DRUMS]",
       [](int n) { return "(DRUM,0,0,0,0,0,0,0," + std::to_string(n) + "\r\nNOTE,35,0,36\r\n"; },
       ConversionTables::drumKitCapacity, [](const ConversionTables& t) { return t.drumKitCount; },
       [](const ConversionTables& t, int i) {
         return int{t.drumKits()[static_cast<std::size_t>(i)].keyShift};
       }},
      {"exclusive rules", "[EXCLUSIVE]",
       [](int n) {
         // Exclusive cells are read as hexadecimal, hence %X: rule 16 is written as 10 and read
         // back as 16. Both lines are needed, since a pattern without its replacement makes no
         // rule.
         char pair[64];
         std::snprintf(pair, sizeof pair, "(No.,F0,%X\r\n No.,F0,%X\r\n", n, n);
         return std::string(pair);
       },
       ConversionTables::exclusiveRuleCapacity,
       [](const ConversionTables& t) { return t.exclusiveRuleCount; },
       [](const ConversionTables& t, int i) {
         // Cell 0 of the replacement is F0; the number follows in cell 1.
         return int{t.exclusiveRules[static_cast<std::size_t>(i)].replacement[1]};
       }},
  };
  LoadedSettings s;
  for (const CapacityCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.header + "\r\n";
    // Writes one record too many. It must be dropped, neither replacing the last stored record nor
    // wrapping round to the first, which the two number checks below would show.
    for (int n = 1; n <= c.capacity + 1; ++n) text += c.line(n);
    ASSERT_EQ(s.load(text), LoadResult::loaded);
    // A wrong count ends the test here, before the slot at capacity - 1 is read.
    ASSERT_EQ(c.count(s.tables()), c.capacity);
    EXPECT_EQ(c.numberAt(s.tables(), 0), 1);
    EXPECT_EQ(c.numberAt(s.tables(), c.capacity - 1), c.capacity);
  }
  // The NOTE line of the 43rd kit must not join the 42nd.
  std::string kits = "[DRUMS]\r\n";
  for (int n = 1; n <= 43; ++n) kits += "(DRUM,0,0,0\r\nNOTE,35,0,36\r\n";
  ASSERT_EQ(s.load(kits), LoadResult::loaded);
  // Index 41 is the 42nd kit, which has one NOTE line of its own. A count of 2 would mean that the
  // refused kit left it open and its note went there.
  EXPECT_EQ(s.tables().noteCount[41], 1);
}

// Uses bare tables because LoadedSettings obtains record storage in its constructor. Tones and
// kits live in that storage and are skipped without failing the load, while the CC rules are part
// of the tables themselves and are read as usual. The note count matters too: the NOTE lines of a
// skipped kit must not be stored.
TEST(SettingsReader, WithoutRecordStorageSkipsTonesAndKits) {
  const auto tables = std::make_unique<ConversionTables>();
  TempDir dir;
  writeFile(dir.file("s.cfg"), workedExample());
  ASSERT_EQ(loadSettings(*tables, dir.file("s.cfg")), LoadResult::loaded);
  EXPECT_EQ(tables->toneCount, 0);
  EXPECT_EQ(tables->drumKitCount, 0);
  EXPECT_EQ(tables->noteCount[0], 0);
  EXPECT_EQ(tt::ccRules(*tables), "7 80 0 0; 11 100 10 2");
}

// The tables are filled first so that the reset can be seen: the example leaves 2 tones, 1 kit, 2
// CC rules and one rule each of NRPN, RPN and exclusive.
TEST(SettingsReader, FileThatCannotBeOpenedLeavesTablesReset) {
  LoadedSettings s;
  ASSERT_EQ(s.load(workedExample()), LoadResult::loaded);
  // The first name does not exist; the second is the temporary directory itself, which exists but
  // holds no text to read.
  for (const std::string& name : {s.dir().file("missing.cfg"), s.dir().path()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.loadFile(name), LoadResult::unreadable);
    const ConversionTables& t = s.tables();
    EXPECT_EQ(tt::modules(t), "126/0>126/0");
    EXPECT_EQ(tt::rhythmChannels(s.tables()), "");
    EXPECT_EQ(t.toneCount + t.drumKitCount + t.ccRuleCount + t.nrpnRuleCount + t.rpnRuleCount +
                  t.exclusiveRuleCount,
              0);
    // A reset gives 255 for every part, unlike a short VOICE RESERVE line, which sets the parts it
    // leaves out to 0.
    EXPECT_EQ(tt::voiceReserve(t), "255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255");
    EXPECT_EQ(tt::values(t), "velocity 100 0 0 tempo 100 0");
    EXPECT_EQ(tt::excValues(t), "");
    // Checked besides the count, because the earlier load had put F0 in this cell.
    EXPECT_EQ(t.exclusiveRules[0].pattern[0], cellEndMark);
    EXPECT_EQ(t.title, "");
  }
}

// Arbitrary bytes, NULs and overlong lines never fail a load nor reach past a
// table; the sanitizer build checks every access.
TEST(SettingsReader, BinaryJunk) {
  // Real headers bring the random bytes into the different sections, and the delimiters, prefixes
  // and the oversized number exercise the parsing there. "%n%s" must pass as ordinary text and not
  // act as a format string.
  const char* const pieces[] = {"[CC CHANGE]\n",
                                "[ADJUST]\n",
                                "[DRUMS]\n",
                                "[NRPN CHANGE]\n",
                                "[RPN CHANGE]\n",
                                "[SOURCE]\n",
                                "[DESTINATION]\n",
                                "[VOICE RESERVE]\n",
                                "[TEMPO CHANGE]\n",
                                "[VELOCITY]\n",
                                "[EXCLUSIVE]\n",
                                "[TITLE]\n",
                                "[EXC VALUE]\n",
                                "(",
                                ",",
                                "\n",
                                "\r",
                                ";",
                                "-",
                                "0x",
                                "99999999999999999999999",
                                "FFF",
                                "%n%s"};
  LoadedSettings s;
  // A fixed seed makes a failure repeatable. It must not be 0, since the generator below would
  // then return 0 forever.
  std::uint32_t seed = 12345;
  // A 32-bit xorshift step. The seed is captured by reference and carries on from round to round,
  // so the 20 texts differ.
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  for (int round = 0; round < 20; ++round) {
    std::string text;
    while (text.size() < 100000) {
      const std::uint32_t r = next();
      // About a third of the draws add a whole piece and the others a single byte. Both take their
      // choice from the bits above the lowest 8.
      if (r % 3 == 0) {
        text += pieces[(r >> 8) % std::size(pieces)];
      } else {
        // Keeps the low 8 bits of the shifted number, so NUL and bytes above 127 occur as well.
        text += static_cast<char>(r >> 8);
      }
    }
    ASSERT_EQ(s.load(text), LoadResult::loaded);
    const ConversionTables& t = s.tables();
    EXPECT_LE(t.toneCount, ConversionTables::toneCapacity);
    EXPECT_LE(t.title.size(), 69u);
    for (int k = 0; k < t.drumKitCount; ++k) EXPECT_LE(t.noteCount[static_cast<std::size_t>(k)], 96);
  }
}

// Two kinds of large input: far more lines than a table holds, and single lines far beyond the
// piece limits.
TEST(SettingsReader, LargeFilesLoad) {
  std::string tones = "[ADJUST]\r\n";
  for (int i = 0; i < 10000; ++i)
    tones += "TONE    ,    8,  0, 24,   -10,   0,  0, 25 ,  12,1064,   0,   0\r\n";
  // One run of 100000 bytes for each way of reading a line: a key field without a comma, values
  // made of commas, a comment and a header.
  const std::string longLines = "[ADJUST]\r\n" + std::string(100000, 'A') + "\r\nTONE," +
                                std::string(100000, ',') + "\r\n;" + std::string(100000, ';') + "\r\n[" +
                                std::string(100000, '[') + "\r\n";
  LoadedSettings s;
  ASSERT_EQ(s.load(tones), LoadResult::loaded);
  // The 10000 lines are identical and still fill the table to its 960 entries: the reader stores
  // duplicates and ignores what comes after the last free slot.
  EXPECT_EQ(s.tables().toneCount, 960);
  ASSERT_EQ(s.load(longLines), LoadResult::loaded);
  // Each cut piece of a long line is read as a line of its own.
  EXPECT_LE(s.tables().toneCount, 960);
}

}  // namespace

}  // namespace tonewarp
