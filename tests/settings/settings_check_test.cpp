// tests/settings/settings_check_test.cpp
#include "settings/settings_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/settings_reader.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

// The findings of a checked load, one "LINE: reason" per finding.
std::string findingsOf(const std::string& text, ConversionTables* tablesOut = nullptr) {
  // The load reads from a file, so the text goes through a temporary directory first.
  TempDir dir;
  writeFile(dir.file("s.cfg"), text);
  const auto tables = std::make_unique<ConversionTables>();
  // Storage must be obtained before the load, or tones and kits are skipped. It is declared after
  // the tables it refers to, so it is destroyed before them.
  RecordStorage storage(*tables);
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this function
  // returns a string.
  EXPECT_TRUE(storage.obtain());
  SettingsFindings findings;
  EXPECT_EQ(checkSettings(*tables, dir.file("s.cfg"), findings), LoadResult::loaded);
  std::string out;
  for (const SettingsFinding& f : findings.findings) out += std::to_string(f.line) + ": " + f.reason + "\n";
  if (tablesOut != nullptr) {
    *tablesOut = ConversionTables{};
    // The counts alone are handed over, since the record storage ends with this function. A caller
    // may compare them but must not use them to reach entries.
    tablesOut->toneCount = tables->toneCount;
    tablesOut->ccRuleCount = tables->ccRuleCount;
    tablesOut->exclusiveRuleCount = tables->exclusiveRuleCount;
  }
  return out;
}

const std::string modules = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0"});

TEST(SettingsCheck, OneLineOfEachDefect) {
  // clang-format off
  const std::string text = settingsText({
      "TONE,1,2,3",                              // 1: before any section
      "[SOURCE]",                                // 2
      "MIDI,41,0",                               // 3
      "[DESTINATION]",                           // 4
      "MIDI,43",                                 // 5: the model may be left out
      "[Adjust]",                                // 6: no such header
      "[ADJUST]",                                // 7
      "TONE,0,0,5,0,1,0,10,0,0,0,0",             // 8
      "TONE,0,0,5,0,2,0,20,0,0,0,0",             // 9: shadowed by 8
      "TONE,0,0,x,0,2,0,20,0,0,0,0",             // 10: not a number
      "TONE,0,0,6",                              // 11: values end early
      "TONE,0,0,128,0,0,0,200,0,0,0,0",          // 12: program and destination out of range
      "TONE,0,0,-1,0,0,0,1,0,0,0,0",             // 13: a catch-all, fine
      "TONE,1,1,-1,0,0,0,2,0,0,0,0",             // 14: a second catch-all never wins
      "(DRUM,0,0,0,0,127,0,0,0,0,0,0",           // 15: an opening line outside [DRUMS]
      "[DRUMS]",                                 // 16
      "NOTE,35,0,36",                            // 17: outside a kit
      "(DRUM,0,0,0,0,127,0,0,0,0,0,0",           // 18
      "NOTE,35,0,36",                            // 19
      "NOTE,35,0,37",                            // 20: shadowed by 19
      "[CC CHANGE]",                             // 21
      "CC,7,100,0,8",                            // 22: curve out of range
      "[EXCLUSIVE]",                             // 23
      "(R,F0,41,10",                             // 24
      " R,F0,41,F7",                             // 25: no F7 in the pattern
      "(R,F0,7E,F7",                             // 26
      " R,F0,7F,F7",                             // 27
      "(R,F0,7E,F7",                             // 28
      " R,F0,7D,F7",                             // 29: the same pattern as 26
      "[VELOCITY]",                              // 30
      "VELOCITY,100,0,0",                        // 31
      "",                                        // 32: swallows the header
      "[TEMPO CHANGE]",                          // 33
      "TEMPO,110",                               // 34: its value text, read in [VELOCITY]
      "[EXC VALUE]",                             // 35
      "EXC VALUE,10F,50,0,0",                    // 36: the checksum's code has no transform
  });
  // clang-format on
  EXPECT_EQ(
      findingsOf(text),
      "1: a line before the first section header is ignored\n"
      "6: the header matches no section (names are upper case, the \"]\" right after the name): "
      "[DESTINATION] stays in force\n"
      "9: never selected: line 8 has the same bank and program\n"
      "10: value 3 is not a number: reading stopped after 2 of 11 values\n"
      "11: missing values: 3 of 11 given, the rest read as 0\n"
      "12: source program (-1: any) 128 is outside 0..127\n"
      "12: destination program 200 is outside 0..127\n"
      "14: never selected: the catch-all of line 13 comes first\n"
      "15: a line beginning with \"(\" opens a kit or a rule only in [DRUMS] and [EXCLUSIVE]; in [ADJUST] "
      "it is ignored\n"
      "17: a NOTE line outside a kit (no \"(DRUM\" line since the last header) is ignored\n"
      "20: never used: line 19 maps the same note in this kit\n"
      "22: curve 8 is outside 0..7\n"
      "25: the pattern has no F7 to close it: it can never match\n"
      "29: never used: the rule of line 27 has the same pattern\n"
      "32: an empty line takes the next 2 lines up to the next comma for its key field, a header or "
      "comment among them\n"
      "36: code 10F (hexadecimal) is not one of 100..10E: the line is ignored\n");
}

// Maker 126 is plain General MIDI with model 0 and General MIDI level 2 with
// model 2; any other model reads as plain General MIDI, which the check says.
TEST(SettingsCheck, ModelsOfMaker126) {
  struct {
    const char* line;
    std::string findings;
  } cases[] = {
      {"MIDI,126,0", ""},
      {"MIDI,126", ""},
      {"MIDI,126,2", ""},
      {"MIDI,126,3",
       "2: maker 126 takes model 0 (General MIDI) or 2 (General MIDI level 2); model 3 reads as General "
       "MIDI\n"},
      {"MIDI,126,130", "2: model 130 is outside 0..127\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(findingsOf(settingsText({"[SOURCE]", c.line, "[DESTINATION]", "MIDI,41,0"})), c.findings);
  }
}

TEST(SettingsCheck, CapacitiesAndWholeFile) {
  std::string tones = "[ADJUST]\r\n";
  for (int n = 0; n <= 960; ++n)
    tones += "TONE,0," + std::to_string(n / 128) + "," + std::to_string(n % 128) + ",0,0,0,0,0,0,0,0\r\n";
  EXPECT_EQ(findingsOf(tones),
            "0: no [SOURCE] line: the source is taken to be maker 126, model 0\n"
            "0: no [DESTINATION] line: the destination is taken to be maker 126, model 0\n"
            "962: beyond the capacity of [ADJUST] (960 lines): the line is ignored\n");
  const std::string longLine = modules + "[TITLE]\r\nTITLE," + std::string(130, 'a') + "\r\n";
  EXPECT_EQ(
      findingsOf(longLine),
      "6: the line is longer than the reader takes (126 bytes after \"[\" or the comma): the rest is read as "
      "a new line\n"
      "6: the title is cut to its first 69 characters\n"
      "6: no comma before the end of the file: the line stores nothing\n");
}

// A header typo keeps the section before it in force: every line of the
// unknown section then finds fault as a line of that section. Only the header
// is the cause, so the findings up to the next header are folded into its own.
TEST(SettingsCheck, AnUnknownSectionIsOneFinding) {
  const std::string text =
      modules + settingsText({
                    "[ADJUSTS]",                    // 5: a typo of [ADJUST]
                    "TONE,0,0,5,0,1,0,10,0,0,0,0",  // 6: too many values for [DESTINATION]
                    "TONE,0,0,6,0,1,0,11,0,0,0,0",  // 7
                    "TONE,0,0,7",                   // 8
                    "[CC CHANGE]",                  // 9
                    "CC,7,80,0,9",                  // 10: its own fault
                });
  const std::string folded = findingsOf(text);
  EXPECT_EQ(folded.find("6: "), std::string::npos) << folded;
  EXPECT_EQ(folded.find("8: "), std::string::npos) << folded;
  EXPECT_NE(folded.find("5: the header matches no section"), std::string::npos) << folded;
  EXPECT_NE(folded.find(" (and 3 lines of the unknown section)\n"), std::string::npos) << folded;
  EXPECT_NE(folded.find("10: curve 9 is outside 0..7\n"), std::string::npos) << folded;
  // A header with nothing after it stays as it was.
  EXPECT_EQ(findingsOf(modules + settingsText({"[ADJUSTS]", "[ADJUST]", "TONE,0,0,5,0,1,0,10,0,0,0,0"})),
            "5: the header matches no section (names are upper case, the \"]\" right after the name): "
            "[DESTINATION] stays in force\n");
}

TEST(SettingsCheck, CleanFileHasNoFindingsAndLoadsTheSame) {
  const std::string text =
      modules + settingsText({"[ADJUST]", "TONE,0,0,5,0,1,0,10,0,0,0,0", "[CC CHANGE]", "CC,7,80,0,0",
                              "[EXCLUSIVE]", "(R,F0,41,100,F7", " R,F0,43,100,F7"});
  ConversionTables counts;
  EXPECT_EQ(findingsOf(text, &counts), "");
  EXPECT_EQ(counts.toneCount, 1);
  EXPECT_EQ(counts.ccRuleCount, 1);
  EXPECT_EQ(counts.exclusiveRuleCount, 1);
}

}  // namespace

}  // namespace tonewarp
