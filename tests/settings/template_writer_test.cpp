// tests/settings/template_writer_test.cpp
#include "settings/template_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/loaded_settings.h"
#include "support/bytes.h"
#include "support/table_compare.h"
#include "support/tables_text.h"

namespace tonewarp {

namespace {

namespace tt = tablestext;

// The entries a conversion selected, as the template writer is given them.
struct Used {
  // Indexes into the loaded tone and kit lists. Their order is the order in which the template
  // lists the entries, so {1, 0} writes the second loaded tone first.
  std::vector<std::int16_t> tones, kits;
  // When this is true the title line keeps its blanks but loses the text, which leaves ";    ".
  bool titleTaken = false;
};

// The file is read back in binary mode, so callers can compare CR LF line ends byte by byte. The
// result check has to be an EXPECT, because the ASSERT macros return without a value and so can't
// be used in a function that returns a string. After a failed write the caller still gets whatever
// the file holds.
std::string writtenTemplate(const ConversionTables& tables, const Used& used, const TempDir& dir) {
  const std::string name = dir.file("song.GFC");
  EXPECT_EQ(writeSettingsTemplate(tables, {used.tones, used.kits, used.titleTaken}, name),
            TemplateResult::written);
  return textOf(readFile(name));
}

// Checks the template in two steps: first its exact bytes, then the tables that come out when
// those bytes are loaded again.
TEST(TemplateWriter, WorkedExample) {
  LoadedSettings s;
  ASSERT_EQ(s.load(workedExample()), LoadResult::loaded);
  // With the tones given as {1, 0}, the 8/0/24 line has to come before the 0/0/24 line in the
  // expected text, although it was loaded second.
  const Used used{{1, 0}, {0}, true};  // the rewriter took the title
  // A TONE line holds the source, an adjustment, the target and four more numbers. The first one
  // here is 8/0/24 with -10, then 0/0/25, then 12, 1064, 0, 0, and the check at the end of the
  // test finds the same values after the reload.
  const std::string expected = settingsText({
      ";",
      ";",
      ";    ",
      ";",
      ";",
      "[SOURCE]",
      "MIDI,41,0",
      ";",
      "[DESTINATION]",
      "MIDI,43,0",
      ";",
      "[CC CHANGE]",
      "CC#  7,  7, 80,  0,0",
      "CC# 11, 11,100, 10,2",
      ";",
      "[NRPN CHANGE]",
      "NRPN No. 0, 1,  8,100,  0,0",
      ";",
      "[RPN CHANGE]",
      "RPN No. 0, 0,  0, 50,  0,0",
      ";",
      "[VOICE RESERVE]",
      "VOICE RESERVE,2,2,2,2,2,2,2,2,2,8,0,0,0,0,0,0",
      ";",
      "[EXCLUSIVE]",
      "(No.0  ,F0,7D,01,100,F7",
      " No.0  ,F0,7D,02,100,F7",
      ";",
      ";",
      "[VELOCITY]",
      "VELOCITY,90,5,0",
      ";",
      "[TEMPO CHANGE]",
      "TEMPO,110,0",
      ";",
      "[ADJUST]",
      ";",
      "TONE    ,    8,  0, 24,   -10,   0,  0, 25 ,  12,1064,   0,   0",
      "TONE    ,    0,  0, 24,     0,   0,  0, 25 ,   0,   0,   0,   0",
      "[DRUMS]",
      "(DRUM   ,    0,  0, 16,     0,   0,  0, 16 ,   0,   0,   0,   0",
      "NOTE # 35, 35,  0, 36",
      "NOTE # 40, 40,-10, 38",
      ";",
      "; Created By TONEWARP",
      ";",
  });
  const std::string got = writtenTemplate(s.tables(), used, s.dir());
  EXPECT_EQ(got, expected);

  // Read back: the same tables, except the wildcard slot, the title and the
  // order of the two tones.
  LoadedSettings back;
  // This has to be an ASSERT, since the checks below mean nothing if the template did not load.
  ASSERT_EQ(back.load(got), LoadResult::loaded);
  const ConversionTables& b = back.tables();
  // The reloaded lists follow the written order, not the loaded one, so the comparison needs the
  // same index lists that the writer got. An empty text means that it found no difference.
  EXPECT_EQ(templateDifferences(s.tables(), b, used.tones, used.kits), "");
  EXPECT_EQ(tt::rhythmChannels(b), "9");
  EXPECT_EQ(tt::excValues(b), "");
  // The title was marked as taken, so the template held only blanks in its place and there is
  // nothing to read back.
  EXPECT_EQ(b.title, "");
  // The order is now the written one: index 1 of the first load has become index 0 here.
  EXPECT_EQ(tt::tones(b), "8/0/24>0/0/25 k12 a-10,1064,0,0; 0/0/24>0/0/25 k0 a0,0,0,0");
}

// Loading an empty text leaves the default values, and the template then shows which sections are
// written even so: the optional ones such as [CC CHANGE] disappear, while [ADJUST] and [DRUMS]
// keep their headers without entries. The old file is much longer than the template, so the exact
// comparison would show left-over x bytes if the writer did not cut it.
TEST(TemplateWriter, MinimalTemplateReplacesAnOldFile) {
  LoadedSettings s;
  ASSERT_EQ(s.load(""), LoadResult::loaded);
  writeFile(s.dir().file("song.GFC"), std::string(10000, 'x'));
  EXPECT_EQ(writtenTemplate(s.tables(), {}, s.dir()), settingsText({";",
                                                                    ";",
                                                                    ";    ",
                                                                    ";",
                                                                    ";",
                                                                    "[SOURCE]",
                                                                    "MIDI,126,0",
                                                                    ";",
                                                                    "[DESTINATION]",
                                                                    "MIDI,126,0",
                                                                    ";",
                                                                    ";",
                                                                    "[VELOCITY]",
                                                                    "VELOCITY,100,0,0",
                                                                    ";",
                                                                    "[TEMPO CHANGE]",
                                                                    "TEMPO,100,0",
                                                                    ";",
                                                                    "[ADJUST]",
                                                                    ";",
                                                                    "[DRUMS]",
                                                                    ";",
                                                                    "; Created By TONEWARP",
                                                                    ";"}));
}

// Each case loads its settings, lets its tweak change the tables or the selection, writes the
// template and looks for a fragment of it. The fragments carry their CR LF and neighbouring lines
// where the position or the end of a line matters.
TEST(TemplateWriter, Lines) {
  struct LineCase {
    const char* name;
    std::string settings;
    // Runs after the load and before the write. It can thus set up tables directly, such as a
    // voice reserve that starts with unset, as well as choose the entries to write.
    std::function<void(ConversionTables&, Used&)> tweak;
    std::string present;  // must appear in the template
    std::string absent;   // must not appear (when not empty)
  };
  // A tone is written only if it is selected, so a case about the look of a TONE line has to
  // select its tone first.
  const auto useTone0 = [](ConversionTables&, Used& u) { u.tones = {0}; };
  std::string tenNrpnRules;
  // Ten rules take the numbers 0 to 9, so the rule that the case appends becomes No.10 and shows
  // the number filling both columns. Its 200 is printed as 200 - 256 = -56, while its -300 stays
  // as it is.
  for (int i = 0; i < 10; ++i) tenNrpnRules += "N,1,2,3,4,5\r\n";
  // clang-format off
  const LineCase cases[] = {
    {"an 8-bit 255 prints as -1",
     "[ADJUST]\r\nTONE,0,0,24,0,255,0,25\r\n", useTone0,
     "\r\nTONE    ,    0,  0, 24,     0,  -1,  0, 25 ,   0,   0,   0,   0\r\n", ""},
    {"a voice reserve whose first value is 255 is not written",
     "", [](ConversionTables& t, Used&) { t.voiceReserve.fill(2); t.voiceReserve[0] = unset; },
     "MIDI,126,0\r\n;\r\n;\r\n[VELOCITY]", "VOICE RESERVE"},
    {"voice reserve values print as signed 8-bit numbers",
     "[VOICE RESERVE]\r\nV,200,1\r\n", nullptr,
     "\r\n;\r\n[VOICE RESERVE]\r\nVOICE RESERVE,-56,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n", ""},
    {"a title the rewriter has not used",
     "[TITLE]\r\nTITLE,Demo song\r\n", nullptr, ";\r\n;\r\n;  Demo song  \r\n;\r\n", ""},
    {"a title the rewriter has used is left out",
     "[TITLE]\r\nTITLE,Demo song\r\n", [](ConversionTables&, Used& u) { u.titleTaken = true; },
     ";\r\n;\r\n;    \r\n;\r\n", "Demo song"},
    {"a title read with a lone LF",
     "[TITLE]\nTITLE,Demo song\n", nullptr, ";\r\n;  Demo song  \r\n;\r\n", "\n\r\n"},
    {"a title cut inside its CR LF leaves out the CR",
     "[TITLE]\r\nTITLE," + std::string(68, 'a') + "\r\n", nullptr, "\r\n;  " + std::string(68, 'a') + "  \r\n", ""},
    {"a row that begins with the end mark prints FFF",
     "[EXCLUSIVE]\r\n No.0,F0,0F\r\n", nullptr,
     "\r\n;\r\n[EXCLUSIVE]\r\n(No.0  ,FFF\r\n No.0  ,F0,0F\r\n;\r\n;\r\n[VELOCITY]", ""},
    {"the velocity curve prints as a signed 16-bit number",
     "[VELOCITY]\r\nVELOCITY,-90,5,65535\r\n", nullptr, "\r\nVELOCITY,-90,5,-1\r\n", ""},
    {"rule numbers count from 0 in two columns",
     "[NRPN CHANGE]\r\n" + tenNrpnRules + "N,99,200,-300,4,5\r\n",
     nullptr, "\r\nNRPN No. 9, 1,  2,  3,  4,5\r\nNRPN No.10,99,-56,-300,  4,5\r\n;\r\n", ""},
    {"kits follow the list order, each with all its notes",
     "[DRUMS]\r\n(DRUM,0,0,16\r\nNOTE,35,0,36\r\n(DRUM,0,0,25\r\nNOTE,36,5,37\r\nNOTE,38,-1,39\r\n",
     [](ConversionTables&, Used& u) { u.kits = {1, 0}; },
     "\r\n[DRUMS]\r\n(DRUM   ,    0,  0, 25,     0,   0,  0,  0 ,   0,   0,   0,   0\r\n"
     "NOTE # 36, 36,  5, 37\r\nNOTE # 38, 38, -1, 39\r\n"
     "(DRUM   ,    0,  0, 16,     0,   0,  0,  0 ,   0,   0,   0,   0\r\nNOTE # 35, 35,  0, 36\r\n;\r\n", ""},
    {"entries never selected are left out",
     "[ADJUST]\r\nTONE,0,0,24\r\nTONE,0,0,25\r\n", [](ConversionTables&, Used& u) { u.tones = {1}; },
     "[ADJUST]\r\n;\r\nTONE    ,    0,  0, 25,", "  0,  0, 24,"},
    {"an index beyond the loaded entries is passed over",
     "[ADJUST]\r\nTONE,0,0,24\r\n", [](ConversionTables&, Used& u) { u.tones = {5, 0}; },
     "[ADJUST]\r\n;\r\nTONE    ,    0,  0, 24,", ""},
  };
  // clang-format on
  LoadedSettings s;
  // One LoadedSettings serves all the cases, so each load must replace everything the case before
  // left behind. The second case fills the voice reserve with 2, for example, and the third
  // expects 0 in the places its own line does not give.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(s.load(c.settings), LoadResult::loaded);
    Used used;
    // A case with nullptr holds an empty std::function, and calling that would throw.
    if (c.tweak) c.tweak(s.tables(), used);
    const std::string got = writtenTemplate(s.tables(), used, s.dir());
    EXPECT_NE(got.find(c.present), std::string::npos) << got;
    // An empty text is found at position 0 of every string, so without this test the cases that
    // have nothing to exclude would fail.
    if (!c.absent.empty()) {
      EXPECT_EQ(got.find(c.absent), std::string::npos) << got;
    }
  }
}

// Every line the writer prints reads back into the values it was written
// from, the 8-bit fields above 127 and the negative numbers included.
TEST(TemplateWriter, ReadsBackIntoTheSameTables) {
  // The source tables are kept beside the reloaded ones, so that both can be compared at the end.
  LoadedSettings s;
  // The values sit at the limits of their fields. The velocity curve 40000, for example, is
  // printed as 40000 - 65536 = -25536, and reading that back into 16 bits gives the same bit
  // pattern again.
  ASSERT_EQ(s.load(settingsText({
                "[SOURCE]",
                "MIDI,200,255",
                "[DESTINATION]",
                "MIDI,42,7",
                "[CC CHANGE]",
                "CC,255,-32768,32767,200",
                "CC,0,0,0,0",
                "[NRPN CHANGE]",
                "N,255,128,-1,-1,255",
                "[RPN CHANGE]",
                "R,0,5,100,-20,7",
                "R,1,2,3,4,5",
                "[VOICE RESERVE]",
                "V,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,254",
                "[EXCLUSIVE]",
                "(,F0,41,100,10E,10F,F7",
                " ,F0,FFFF,0,F7",
                "(,F7",
                " ,",
                "[VELOCITY]",
                "VELOCITY,-5,-7,40000",
                "[TEMPO CHANGE]",
                "TEMPO,-100,-32768",
                "[ADJUST]",
                "TONE,255,128,127,999,255,1,2,1064,-1000,32767,-32768",
                "TONE,1,2,3",
                "[DRUMS]",
                "(DRUM,200,0,16,5,6,7,8,-9,10,11,12",
                "NOTE,255,-128,0",
                "NOTE,128,127,200",
                "(DRUM,0,0,25",
            })),
            LoadResult::loaded);
  // Both lists select every entry in loaded order, and the title counts as not taken.
  const Used used{{0, 1}, {0, 1}};
  LoadedSettings back;
  ASSERT_EQ(back.load(writtenTemplate(s.tables(), used, s.dir())), LoadResult::loaded);
  EXPECT_EQ(templateDifferences(s.tables(), back.tables(), used.tones, used.kits), "");
  // This pins the source tables themselves. The comparison above would also pass if both loads had
  // dropped the same rules. The second rule has an empty replacement, so nothing follows its ">".
  EXPECT_EQ(tt::exclusiveRules(s.tables()), "F0 41 100 10E 10F F7 > F0 FFFF 00 F7; F7 > ");
}

// Tells apart the two ways to fail: the file can't be created at all, or it opens but does not
// accept the data.
TEST(TemplateWriter, Failures) {
  LoadedSettings s;
  ASSERT_EQ(s.load(workedExample()), LoadResult::loaded);
  const std::string missingDir = s.dir().file("no/such/dir/song.GFC");
  EXPECT_EQ(writeSettingsTemplate(s.tables(), {}, missingDir), TemplateResult::cannotCreate);
  // The writer must not create the missing directories or leave a file behind.
  EXPECT_FALSE(fileExists(missingDir));
  // On Linux /dev/full opens normally, but each write to it fails as if the disk were full. With
  // buffered output such an error may show only at the flush or close. Systems without this device
  // skip the check.
  if (fileExists("/dev/full")) {
    EXPECT_EQ(writeSettingsTemplate(s.tables(), {}, "/dev/full"), TemplateResult::writeFailed);
  }
}

}  // namespace

}  // namespace tonewarp
