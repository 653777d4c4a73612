// tests/driver/write_plan_test.cpp
// No name given to the program makes it write over a file it reads, a backup
// or another name it writes, end to end: each option that names a file to
// write (--report-json, -o and --new, -d, /cfg, and the backups of a run in
// place) against each kind of file it may meet (an input in any spelling or
// through a link, the backup name of an input, the settings file, a track
// file, another name written). A clash is a usage error: status 1, nothing
// converted, nothing written, the folder as it was. The JSON report takes its
// name only when the run ends.
#include "driver/write_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/run_program.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

using e2e::ProgramRun;
using Files = std::map<std::string, Bytes>;

const Bytes song = smfFile({hex("00 90 3C 40  60 80 3C 00  00 FF 2F 00")});
const std::string settings = settingsText({"[DESTINATION]", "MIDI,43,0"});

std::string en(Text text, const std::vector<std::string>& marks = {}) {
  return formatText(consoleText(ConsoleLanguage::english, text), marks);
}
// What each name written is, as the clash lines say it.
const std::string report = en(Text::nameReport), output = en(Text::nameOutput),
                  templateFile = en(Text::nameTemplate), backup = en(Text::nameBackup);
const std::string tryHelp = en(Text::tryHelp);

// a.mid and b.mid to convert, an earlier backup of b.mid, a hard and a
// symbolic link to a.mid, the settings, a track file, NEW.MID, g.mid and
// g.mi_, a song under g.mid's backup name; c.mid, whose template name is a
// symbolic link to b.mid's backup, and a hard link to that backup.
void fill(const TempDir& dir) {
  writeFile(dir.file("a.mid"), song);
  writeFile(dir.file("b.mid"), song);
  writeFile(dir.file("b.mi_"), bytesOf("an earlier original"));
  writeFile(dir.file("mine.cfg"), settings);
  writeFile(dir.file("tracks.trk"), settingsText({"[TRACK]", "T,mine.cfg"}));
  writeFile(dir.file("NEW.MID"), song);
  writeFile(dir.file("g.mi_"), song);
  writeFile(dir.file("g.mid"), song);
  ASSERT_EQ(link(dir.file("a.mid").c_str(), dir.file("hard.mid").c_str()), 0);
  ASSERT_EQ(symlink("a.mid", dir.file("soft.mid").c_str()), 0);
  writeFile(dir.file("c.mid"), song);
  ASSERT_EQ(symlink("b.mi_", dir.file("c.GFC").c_str()), 0);
  ASSERT_EQ(link(dir.file("b.mi_").c_str(), dir.file("backup.json").c_str()), 0);
}

TEST(WritePlan, EveryNameWrittenAgainstEveryFileRead) {
  struct ClashCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
  };
  // clang-format off
  const ClashCase cases[] = {
    // --report-json, in a dry run too
    {"the report names the input",         {"a.mid", "mine.cfg", "--dry-run", "--report-json=a.mid"},
     en(Text::clashWithInput, {"a.mid", report, "a.mid"})},
    {"... in another spelling",            {"a.mid", "mine.cfg", "--report-json=./a.mid"},
     en(Text::clashWithInput, {"./a.mid", report, "a.mid"})},
    {"... through a hard link",            {"a.mid", "mine.cfg", "--report-json=hard.mid"},
     en(Text::clashWithInput, {"hard.mid", report, "a.mid"})},
    {"... through a symbolic link",        {"a.mid", "mine.cfg", "--report-json=soft.mid"},
     en(Text::clashWithInput, {"soft.mid", report, "a.mid"})},
    {"... a backup that exists",           {"b.mid", "mine.cfg", "--report-json=b.mi_"},
     en(Text::clashWithBackup, {"b.mi_", report, "b.mi_"})},
    {"... a backup through a hard link",   {"b.mid", "mine.cfg", "--report-json=backup.json"},
     en(Text::clashWithBackup, {"backup.json", report, "b.mi_"})},
    {"... the backup name the run is to make", {"a.mid", "mine.cfg", "--report-json=a.mi_"},
     en(Text::clashWithBackup, {"a.mi_", report, "a.mi_"})},
    {"... the settings file",              {"a.mid", "mine.cfg", "--report-json=mine.cfg"},
     en(Text::clashWithSettings, {"mine.cfg", report, "mine.cfg"})},
    {"... a track file",                   {"a.mid", "tracks.trk", "--report-json=tracks.trk"},
     en(Text::clashWithTrackFile, {"tracks.trk", report, "tracks.trk"})},
    {"... an input named by an unquoted glob's file", {"--report-json=b.mid", "a.mid", "b.mid", "mine.cfg"},
     en(Text::clashWithInput, {"b.mid", report, "b.mid"})},
    {"... the file of standard output, which carries the song", {"a.mid", "mine.cfg", "-o", "-", "--report-json=/dev/stdout"},
     en(Text::standardOutputTaken, {"/dev/stdout"})},
    // -o, --new, -d
    {"-o the input",                       {"a.mid", "mine.cfg", "-o", "a.mid"},
     en(Text::clashWithInput, {"a.mid", output, "a.mid"})},
    {"-o in another spelling",             {"a.mid", "mine.cfg", "--output=./a.mid"},
     en(Text::clashWithInput, {"./a.mid", output, "a.mid"})},
    {"-o a hard link of the input",        {"a.mid", "mine.cfg", "-fhard.mid"},
     en(Text::clashWithInput, {"hard.mid", output, "a.mid"})},
    {"-o a backup",                        {"b.mid", "mine.cfg", "-o", "b.mi_"},
     en(Text::clashWithBackup, {"b.mi_", output, "b.mi_"})},
    {"-o the settings file",               {"a.mid", "mine.cfg", "-o", "mine.cfg"},
     en(Text::clashWithSettings, {"mine.cfg", output, "mine.cfg"})},
    {"-o a track file",                    {"a.mid", "mine.cfg", "tracks.trk", "-o", "tracks.trk"},
     en(Text::clashWithTrackFile, {"tracks.trk", output, "tracks.trk"})},
    {"/n with NEW.MID the input",          {"NEW.MID", "mine.cfg", "/n"},
     en(Text::clashWithInput, {"NEW.MID", output, "NEW.MID"})},
    {"-d the inputs' own folder",          {"a.mid", "b.mid", "mine.cfg", "-d", "."},
     en(Text::clashWithInput, {"./a.mid", output, "a.mid"}) + en(Text::clashWithInput, {"./b.mid", output, "b.mid"})},
    // in place, a backup
    {"a song whose backup name is its own", {"g.mi_", "mine.cfg"},
     en(Text::backupIsInput, {"g.mi_"})},
    {"a backup that is another input",     {"g.mid", "g.mi_", "mine.cfg"},
     en(Text::clashWithInput, {"g.mi_", backup, "g.mi_"}) + en(Text::backupIsInput, {"g.mi_"})},
    {"a template through a link to a backup", {"c.mid", "b.mid", "mine.cfg", "/cfg"},
     en(Text::clashWithBackup, {"c.GFC", templateFile, "b.mi_"})},
    // names written twice
    {"-o and the report",                  {"a.mid", "mine.cfg", "-o", "out.mid", "--report-json=out.mid"},
     en(Text::writtenTwice, {"out.mid", report, output, "out.mid"})},
    {"-o and a template",                  {"a.mid", "mine.cfg", "/cfg", "-o", "a.GFC"},
     en(Text::writtenTwice, {"a.GFC", output, templateFile, "a.GFC"})},
    {"the report and a template",          {"a.mid", "mine.cfg", "/cfg", "--report-json=a.GFC"},
     en(Text::writtenTwice, {"a.GFC", report, templateFile, "a.GFC"})},
    {"the report and a backup",            {"a.mid", "mine.cfg", "--report-json=./a.mi_"},
     en(Text::clashWithBackup, {"./a.mi_", report, "a.mi_"})},
  };
  // clang-format on
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fill(dir);
    const Files before = e2e::filesUnder(dir.path());
    const ProgramRun got = e2e::runIn(dir.path(), c.arguments, e2e::englishEnvironment);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.error + tryHelp);
    EXPECT_EQ(e2e::filesUnder(dir.path()), before);
    EXPECT_EQ(e2e::listing(dir.path()).size(), before.size());  // no hidden file left
  }
}

TEST(WritePlan, BackupsAgainstSettingsNamedByATrackFile) {
  // A track file may name any file as settings, a backup name included; with
  // --replace-backup the run would remove it to make the backup.
  TempDir dir;
  writeFile(dir.file("a.mid"), song);
  writeFile(dir.file("a.mi_"), settings);
  writeFile(dir.file("odd.trk"), settingsText({"[TRACK]", "T,a.mi_"}));
  const Files before = e2e::filesUnder(dir.path());
  const ProgramRun got =
      e2e::runIn(dir.path(), {"a.mid", "odd.trk", "--replace-backup"}, e2e::englishEnvironment);
  EXPECT_EQ(got.exitStatus, 1);
  EXPECT_EQ(got.err, en(Text::clashWithSettings, {"a.mi_", backup, "a.mi_"}) + tryHelp);
  EXPECT_EQ(e2e::filesUnder(dir.path()), before);
}

TEST(WritePlan, NamesThatARenameWouldReplaceWithAFile) {
  // A pipe (or a device: /dev/null, /dev/stdout) given as the output would
  // be replaced by a file when the result is renamed into place.
  TempDir dir;
  writeFile(dir.file("a.mid"), song);
  writeFile(dir.file("mine.cfg"), settings);
  ASSERT_EQ(mkfifo(dir.file("pipe.mid").c_str(), 0644), 0);
  const ProgramRun got =
      e2e::runIn(dir.path(), {"a.mid", "mine.cfg", "-o", "pipe.mid"}, e2e::englishEnvironment);
  EXPECT_EQ(got.exitStatus, 1);
  EXPECT_EQ(got.err, en(Text::notReplaceable, {"pipe.mid"}) + tryHelp);
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("pipe.mid").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(WritePlan, NamesThatAreNoClash) {
  // Hard links given as inputs are two inputs, each with an output of its
  // own; their templates in a folder and the report are no clash either.
  TempDir dir;
  fill(dir);
  ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  const ProgramRun got =
      e2e::runIn(dir.path(), {"a.mid", "hard.mid", "mine.cfg", "-d", "out", "/cfg", "--report-json=r.json"},
                 e2e::englishEnvironment);
  EXPECT_EQ(got.exitStatus, 0) << got.err;
  for (const char* name : {"out/a.mid", "out/hard.mid", "out/a.GFC", "out/hard.GFC", "r.json"}) {
    EXPECT_TRUE(fileExists(dir.file(name))) << name;
  }
  // A file named "-" to standard output: the song goes to no file of that name.
  writeFile(dir.file("-"), song);
  const ProgramRun dash = e2e::runIn(dir.path(), {"./-", "mine.cfg", "-o", "-"}, e2e::englishEnvironment);
  EXPECT_EQ(dash.exitStatus, 0) << dash.err;
  EXPECT_EQ(dash.err, "");
  EXPECT_EQ(readFile(dir.file("-")), song);
}

TEST(WritePlan, TheReportTakesItsNameWhenTheRunEnds) {
  const std::string earlier = "{\"input\":\"an earlier run\"}\n";
  struct ReportCase {
    const char* name;
    std::vector<std::string> environment;  // added to the test build's
    int exitStatus;
    bool replaced;
  };
  // clang-format off
  const ReportCase cases[] = {
    {"a run to its end",                  {},                                       0, true},
    {"a run whose report write fails",    {"TONEWARP_TEST_FAIL=write:2:ENOSPC"},    1, false},
    {"a run stopped by a signal",         {"TONEWARP_TEST_STOP_AT=2", "TONEWARP_TEST_STOP_SIGNAL=15"}, 143, false},
  };
  // clang-format on
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("a.mid"), song);
    writeFile(dir.file("mine.cfg"), settings);
    writeFile(dir.file("r.json"), earlier);
    e2e::RunOptions options;
    options.program = e2e::testBuild;
    options.workDir = dir.path();
    options.environment = e2e::englishEnvironment;
    options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
    const ProgramRun got =
        e2e::runProgram({"a.mid", "mine.cfg", "--dry-run", "--report-json=r.json"}, options);
    EXPECT_EQ(got.exitStatus, c.exitStatus) << got.err;
    const std::string report = textOf(readFile(dir.file("r.json")));
    EXPECT_EQ(report != earlier, c.replaced) << report;
    if (c.replaced) {
      EXPECT_EQ(report.rfind("{\"input\":\"a.mid\"", 0), 0u) << report;
    }
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"a.mid", "mine.cfg", "r.json"}));
    if (c.exitStatus == 1) {
      EXPECT_EQ(got.err, en(Text::cannotWrite, {"r.json", "No space left on device"}));
    }
  }
}

}  // namespace

}  // namespace tonewarp
