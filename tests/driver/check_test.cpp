// tests/driver/check_test.cpp
// --check through the program: the findings in the GNU form with the line's
// text, the summary, the exit status, and that nothing is converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

// Puts --check before the arguments of the case and runs the program in `dir` with English
// messages.
e2e::ProgramRun check(const TempDir& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"--check"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return e2e::runIn(dir.path(), all, e2e::englishEnvironment);
}

const std::string clean = settingsText(
    {"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0", "[ADJUST]", "TONE,0,0,5,0,1,0,10,0,0,0,0"});

TEST(Check, FindingsSummaryAndExitStatus) {
  TempDir dir;
  writeFile(dir.file("clean.cfg"), clean);
  writeFile(dir.file("faulty.cfg"),
            clean + settingsText({"TONE,0,0,5,0,2,0,20,0,0,0,0", "[CC CHANGE]", "CC,7,100,0,9"}));
  // The track file names both settings files, so a run given only this file and clean.cfg must
  // still reach faulty.cfg.
  writeFile(dir.file("tracks.trk"), settingsText({"[TRACK]", "TRACK 1,clean.cfg", "TRACK 2,faulty.cfg"}));
  writeFile(dir.file("song.mid"), smfFile({hex("00 FF 2F 00")}));
  // What the check of each settings file prints.
  const std::string cleanChecked =
      "clean.cfg: 0 findings; 1 tone, 0 kits with 0 notes, 0 CC rules, 0 NRPN rules, 0 RPN rules, "
      "0 exclusive rules\n";
  // Lines with findings are counted all the same: the tone that is never selected makes 2 tones,
  // and the rule with curve 9 is the 1 CC rule.
  const std::string faultyChecked =
      "faulty.cfg:7: never selected: line 6 has the same bank and program\n"
      "    TONE,0,0,5,0,2,0,20,0,0,0,0\n"
      "faulty.cfg:9: curve 9 is outside 0..7\n"
      "    CC,7,100,0,9\n"
      "faulty.cfg: 2 findings; 2 tones, 0 kits with 0 notes, 1 CC rule, 0 NRPN rules, 0 RPN rules, "
      "0 exclusive rules\n";
  // Both usage errors end with this line, while an unreadable file gives its reason alone.
  const std::string tryHelp = "Try 'tonewarp --help' for more information.\n";
  struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {"a clean file", {"clean.cfg"}, 0, cleanChecked, ""},
      {"findings with their lines", {"faulty.cfg"}, 1, faultyChecked, ""},
      {"a track file and the files it names, each once",
       {"tracks.trk", "clean.cfg"},
       1,
       "tracks.trk: 0 findings; 2 tracks\n" + cleanChecked + faultyChecked,
       ""},
      {"a file that cannot be read",
       {"missing.cfg", "clean.cfg"},
       2,
       cleanChecked,
       "tonewarp: missing.cfg: cannot open: No such file or directory\n"},
      // A check that would check nothing, or a song, is a usage error.
      {"nothing to check",
       {},
       1,
       "",
       "tonewarp: --check: no settings or track file (.cfg, .trk) named\n" + tryHelp},
      {"a song",
       {"clean.cfg", "song.mid"},
       1,
       "",
       "tonewarp: song.mid: --check reads settings and track files (.cfg, .trk) only\n" + tryHelp},
  };
  // Taken once all the input files exist, so that a file added by one of the runs below would show
  // up in the comparison at the end.
  const std::vector<std::string> before = e2e::listing(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::ProgramRun got = check(dir, c.arguments);
    // Status 0 stands for no findings and 1 for findings or a usage error. A file that cannot be
    // read gives 2, although the files after it are still checked.
    EXPECT_EQ(got.exitStatus, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
  }
  // The summary in the console's language; the reader's reasons in English.
  const e2e::ProgramRun japanese =
      e2e::runIn(dir.path(), {"--check", "faulty.cfg", "tracks.trk"}, e2e::defaultEnvironment);
  // Here faulty.cfg comes before the track file that also names it. It is reported once, at its
  // first place, so only clean.cfg follows the summary of tracks.trk.
  EXPECT_EQ(japanese.exitStatus, 1);
  EXPECT_EQ(
      japanese.out,
      "faulty.cfg:7: never selected: line 6 has the same bank and program\n"
      "    TONE,0,0,5,0,2,0,20,0,0,0,0\n"
      "faulty.cfg:9: curve 9 is outside 0..7\n"
      "    CC,7,100,0,9\n"
      "faulty.cfg：指摘 2 件；音色 2、ドラムキット 0（ノート 0）、CC ルール 1、NRPN ルール 0、RPN ルール 0、"
      "エクスクルーシブルール 0\n"
      "tracks.trk：指摘 0 件；トラック 2\n"
      "clean.cfg：指摘 0 件；音色 1、ドラムキット 0（ノート 0）、CC ルール 0、NRPN ルール 0、RPN ルール 0、"
      "エクスクルーシブルール 0\n");
  EXPECT_EQ(e2e::listing(dir.path()), before) << "a check writes nothing";
  // The listing compares names only, so the song's bytes are compared separately.
  EXPECT_EQ(readFile(dir.file("song.mid")), smfFile({hex("00 FF 2F 00")}));
}

}  // namespace

}  // namespace tonewarp
