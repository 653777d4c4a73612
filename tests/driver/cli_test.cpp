// tests/driver/cli_test.cpp
// End-to-end: runs the built program in a temporary directory with an explicit
// environment and compares its files, its console bytes and its exit status.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/run_program.h"
#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;  // standard output, bytes as written
  std::string err;
};

using EnvironmentMap = std::map<std::string, std::string>;

// The child gets LC_ALL=C (Shift_JIS texts), a settings library that does
// not exist, the sanitizer options of this process, and `overrides`; nothing else.
ProgramRun runProgram(const std::string& cwd, const std::vector<std::string>& arguments,
                      const EnvironmentMap& overrides = {}) {
  EnvironmentMap environment = {{"LC_ALL", "C"}, {"TONEWARP_SETTINGS_DIR", "/nonexistent-tonewarp-library"}};
  for (const auto& [name, value] : e2e::sanitizerOptions()) environment[name] = value;
  for (const auto& [key, value] : overrides) environment[key] = value;
  std::vector<std::string> envText;
  for (const auto& [key, value] : environment) envText.push_back(key + "=" + value);

  std::vector<std::string> argText = {TONEWARP_PROGRAM};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  TempDir capture;
  const std::string outPath = capture.file("out"), errPath = capture.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  ProgramRun run;
  const int spawned = posix_spawn(&pid, TONEWARP_PROGRAM, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = textOf(readFile(outPath));
  run.err = textOf(readFile(errPath));
  return run;
}

std::vector<std::string> filesIn(const std::string& dir) { return e2e::listing(dir); }  // dot files included

std::string sjis(Text text) { return consoleText(ConsoleLanguage::japaneseShiftJis, text); }
std::string sjis(Text text, const std::string& name, const std::string& other = {}) {
  return formatText(consoleText(ConsoleLanguage::japaneseShiftJis, text), name, other);
}

const std::string banner = sjis(Text::title) + "Copyright (C) 2026 TONEWARP project\n\n";
const std::string eleven(11, '\b');

std::string convertedLine(const std::string& name) {
  return name + " " + sjis(Text::converting) + "   0%" + eleven + sjis(Text::converted);
}
std::string startedLine(const std::string& name) { return name + " " + sjis(Text::converting) + "   0%"; }

// A small song whose conversion is visible: the tempo and the title change.
const Bytes song =
    smfFile({hex("00 FF 03 02 41 42  00 FF 51 03 07 A1 20  00 C0 05  00 90 3C 40  60 80 3C 40"
                 "  00 FF 2F 00")});
const std::string settings = settingsText({"[TEMPO CHANGE]", "TEMPO,110,0", "[TITLE]", "TITLE,Title"});

// What the converter itself makes of `input` with `settings`.
Bytes convertedSong(const Bytes& input = song) {
  const Converted got = convertBytes(input, withSettings(settings));
  EXPECT_FALSE(isFatal(got.result.code));
  return got.output;
}

class Cli : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir.file(name); }
  void put(const std::string& name, const Bytes& bytes = song) const { writeFile(path(name), bytes); }
  void putSettings(const std::string& name = "set.cfg") const { writeFile(path(name), settings); }
  ProgramRun run(const std::vector<std::string>& arguments, const EnvironmentMap& environment = {}) const {
    return runProgram(dir.path(), arguments, environment);
  }
  TempDir dir;
};

// The eight usage strings, as bytes.
const std::string usageText =
    "USAGE : TONEWARP MIDFILE {CFGFILE} {options}\n\n"
    "option  /n    \217o\227\315\203t\203@\203C\203\213\226\274\202\360 'NEW.MID'\202\311\214\305\222\350\n"
    "        /jv   \221S\202\304\202\314\203\212\203Y\203\200\203p\201[\203g\202\360 Ch.10 "
    "\202\311\223\235\215\207\n"
    "        /mac  Mac Binary \202\360\216c\202\265\202\304\202\250\202\255\n"
    "        /cfg  "
    "\203R\203\223\203t\203B\203O\203t\203@\203C\203\213\202\314\203e\203\223\203v\203\214\201["
    "\203g\202\360\217o\227\315\n"
    "        /f    \220\266\220\254\203t\203@\203C\203\213\226\274\202\314\222\274\220\332\216w\222\350\n"
    "        /b    "
    "\203o\203\223\203N\203Z\203\214\203N\203g\227\341\212O\217\210\227\235\202\360\202\267\202\351\n"
    "        /p    "
    "CC#64\202\360\203m\201[\203g\203C\203x\203\223\203g\202\311\225\317\212\267\202\267\202\351\n";

// The help: the usage, then the further options, the long names, the
// environment and the exit status.
std::string helpText() {
  std::string text = usageText;
  for (const Text line : {Text::usageOutputDir, Text::usageKeepGoing, Text::usageQuiet, Text::usageCheck,
                          Text::usageReport, Text::usageReportJson, Text::usageDryRun, Text::usageJobs,
                          Text::usageReplaceBackup, Text::usageNoMergeRhythm, Text::usageAddReset,
                          Text::usageResetGap, Text::usageHelp, Text::usageVersion, Text::usageEndOfOptions,
                          Text::usageLongNames, Text::usageEnvironment, Text::usageExitStatus}) {
    text += sjis(line);
  }
  return text;
}

TEST_F(Cli, UsageHelpAndVersion) {
  const ProgramRun bare = run({});
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.out, banner + usageText);
  EXPECT_EQ(bare.err, "");
  for (const char* help : {"--help", "-h", "/?", "--HELP"}) {
    SCOPED_TRACE(help);
    const ProgramRun got = run({"a.mid", help});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, banner + helpText());
    EXPECT_EQ(got.err, "");
  }
  for (const char* version : {"--version", "-V"}) {
    SCOPED_TRACE(version);
    const ProgramRun got = run({version, "x.mid"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, banner);
  }
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
}

TEST_F(Cli, NothingToConvertIsMessageZero) {
  put("a.txt");
  struct {
    std::vector<std::string> arguments;
    std::string name;
    std::string error;  // what standard error says why
  } cases[] = {
      {{"/b", "-p", "a.txt"},
       "",  // no pattern at all: the empty name
       sjis(Text::ignoredFile, "a.txt") + sjis(Text::noMidiFileGiven)},
      {{"x*.mid", "set.cfg"}, "x*.mid", sjis(Text::noMatch, "x*.mid")},  // a pattern that matches nothing
      {{"x.mid", "set.cfg"}, "x.mid", sjis(Text::cannotOpen, "x.mid", "No such file or directory")},
      {{"no/*.mid", "set.cfg"}, "no/*.mid", sjis(Text::cannotOpen, "no", "No such file or directory")},
      {{"a.mid", "missing.trk"},
       "missing.trk",  // a track file that cannot be read
       sjis(Text::cannotOpen, "missing.trk", "No such file or directory") +
           sjis(Text::placesTried, "missing.trk", "missing.trk, /nonexistent-tonewarp-library/missing.trk")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun got = run(c.arguments);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, banner + sjis(Text::badFileName, c.name));
    EXPECT_EQ(got.err, c.error);
  }
}

TEST_F(Cli, WithoutSettingsTheFirstFileStopsTheRun) {
  put("A.MID");
  for (const EnvironmentMap& environment :
       {EnvironmentMap{}, EnvironmentMap{{"SMF_CONFIG", "settings.txt"}}}) {
    // SMF_CONFIG without ".cfg" selects per-track settings, and no track has any.
    const ProgramRun got = run({"A.MID"}, environment);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, banner + startedLine("A.MID") + sjis(Text::settingsUnreadable, ""));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"A.MID"});  // no temporary file left
    EXPECT_EQ(readFile(path("A.MID")), song);
  }
}

TEST_F(Cli, InPlaceKeepsABackup) {
  put("SONG.MID");
  putSettings();
  ASSERT_EQ(chmod(path("SONG.MID").c_str(), 0640), 0);
  const ProgramRun got = run({"SONG.MID", "set.cfg"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, banner + convertedLine("SONG.MID"));
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(readFile(path("SONG.MID")), convertedSong());
  EXPECT_NE(convertedSong(), song);
  EXPECT_EQ(readFile(path("SONG.MI_")), song);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"SONG.MID", "SONG.MI_", "set.cfg"}));
  struct stat st {};
  ASSERT_EQ(stat(path("SONG.MID").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the input's permission bits
}

TEST_F(Cli, AnOldBackupIsKeptUnlessItMayBeReplaced) {
  put("SONG.MID");
  put("SONG.MI_", bytesOf("an earlier original"));
  putSettings();
  const ProgramRun kept = run({"SONG.MID", "set.cfg"}, {{"SMF_CONFIG", "other.cfg"}});  // the argument wins
  EXPECT_EQ(kept.status, 2);
  EXPECT_EQ(kept.out, banner + convertedLine("SONG.MID"));
  EXPECT_EQ(kept.err, sjis(Text::backupExists, "SONG.MID", "SONG.MI_"));
  EXPECT_EQ(readFile(path("SONG.MID")), song);
  EXPECT_EQ(readFile(path("SONG.MI_")), bytesOf("an earlier original"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"SONG.MID", "SONG.MI_", "set.cfg"}));

  const ProgramRun replaced = run({"SONG.MID", "set.cfg", "--replace-backup"});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(replaced.err, "");
  EXPECT_EQ(readFile(path("SONG.MID")), convertedSong());
  EXPECT_EQ(readFile(path("SONG.MI_")), song);
}

TEST_F(Cli, RmidFilesInPlaceToNewNamesAndInPatterns) {
  // An RMID file: the song in a data chunk, an INFO list after it.
  auto rmid = [](const Bytes& smf) {
    const Bytes info = riffChunk("LIST", bytesOf("INFOINAM") + littleEndian32(0));
    return riff("RMID", riffChunk("data", smf) + info);
  };
  const Bytes original = rmid(song), converted = rmid(convertedSong());
  putSettings();
  put("a.rmi", original);
  put("B.RMI", original);
  put("c.Rmi", original);
  const ProgramRun inPlace = run({"*.rmi", "set.cfg"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(inPlace.out, banner + convertedLine("B.RMI") + convertedLine("a.rmi") + convertedLine("c.Rmi"));
  for (const char* name : {"a.rmi", "B.RMI", "c.Rmi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(path(name)), converted);
  }
  EXPECT_EQ(readFile(path("a.rm_")), original);
  EXPECT_EQ(readFile(path("B.RM_")), original);

  put("d.rmi", original);
  const ProgramRun copied = run({"d.rmi", "set.cfg", "-fout.rmi", "/cfg"});
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(readFile(path("out.rmi")), converted);
  EXPECT_EQ(readFile(path("d.rmi")), original);
  EXPECT_TRUE(fileExists(path("d.GFC")));
}

TEST_F(Cli, CopyModeOutputs) {
  ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
  struct {
    const char* name;
    std::vector<std::string> arguments;
    EnvironmentMap environment;
    std::string output;
  } cases[] = {
      {"/n in the current directory", {"A.MID", "/n"}, {}, "NEW.MID"},
      {"/n with SMF_NEWMIDDIR", {"A.MID", "/N"}, {{"SMF_NEWMIDDIR", "out"}}, "out/NEW.MID"},
      {"/f is not joined with SMF_NEWMIDDIR", {"A.MID", "/fOUT.MID"}, {{"SMF_NEWMIDDIR", "out"}}, "OUT.MID"},
      {"-f with an absolute name", {"A.MID", "-f" + path("out/abs.mid")}, {}, "out/abs.mid"},
  };
  putSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("A.MID");
    put(c.output, bytesOf("an earlier output"));
    EnvironmentMap environment = c.environment;
    environment["SMF_CONFIG"] = "set.cfg";
    const ProgramRun got = run(c.arguments, environment);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, banner + convertedLine("A.MID"));
    EXPECT_EQ(readFile(path(c.output)), convertedSong());
    EXPECT_EQ(readFile(path("A.MID")), song);  // the input stays unchanged
    EXPECT_FALSE(fileExists(path("A.MI_")));
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "NEW.MID", "OUT.MID", "out", "set.cfg"}));
  EXPECT_EQ(filesIn(path("out")), (std::vector<std::string>{"NEW.MID", "abs.mid"}));
}

TEST_F(Cli, AnOutputThatCannotBeCreatedSaysSo) {
  // The message of the output names what failed, not the MIDI file.
  put("A.MID");
  putSettings();
  const ProgramRun nowhere = run({"A.MID", "set.cfg", "-fmissing/X.MID"});  // its directory does not exist
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.out, banner + sjis(Text::outputUnwritable, "missing/X.MID"));
  EXPECT_EQ(nowhere.err, sjis(Text::cannotCreate, "missing/X.MID", "No such file or directory"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "set.cfg"}));

  ASSERT_EQ(mkdir(path("taken.mid").c_str(), 0755), 0);  // the name is a directory
  const ProgramRun directory = run({"A.MID", "set.cfg", "-ftaken.mid"});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.out, banner + convertedLine("A.MID") + sjis(Text::outputUnwritable, "taken.mid"));
  EXPECT_EQ(directory.err, sjis(Text::cannotCreate, "taken.mid", "Is a directory"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "set.cfg", "taken.mid"}));
}

TEST_F(Cli, PatternsInOrderEachSortedAndEveryFileOnce) {
  for (const char* name : {"b2.mid", "B1.MID", "a.Mid", "a.mid", "_x.MID", ".hidden.mid"}) put(name);
  putSettings();
  // "a.mid" is reached three times: by name, by another spelling and by "*.MID".
  const ProgramRun got = run({"[ab]*.mid", "b*.mid", "a.mid", "./a.mid", "*.MID", "set.cfg"});
  EXPECT_EQ(got.status, 1);  // "[ab]*.mid" matches nothing: brackets are no wildcard here
  EXPECT_EQ(got.out, banner + sjis(Text::badFileName, "[ab]*.mid"));
  EXPECT_EQ(readFile(path("a.mid")), song);  // nothing was converted before the run stopped

  const ProgramRun run2 = run({"b*.mid", "a.mid", "./a.mid", "*.MID", "set.cfg"});
  EXPECT_EQ(run2.status, 0);
  EXPECT_EQ(run2.out, banner + convertedLine("B1.MID") + convertedLine("b2.mid") + convertedLine("a.mid") +
                          convertedLine("_x.MID") + convertedLine("a.Mid"));
  EXPECT_EQ(run2.err, "");
  EXPECT_EQ(readFile(path("a.mid")), convertedSong());
  EXPECT_EQ(readFile(path("a.mi_")), song);  // converted once: the backup is the original
  EXPECT_EQ(readFile(path(".hidden.mid")), song);
}

TEST_F(Cli, NamesThatExistAndNamesAfterTheEndOfOptionsAreNoPatterns) {
  // The recipe find ... | xargs -0 tonewarp ... -- passes names as they are:
  // converting "Why?.mid" converts no "Why1.mid", and after "--" "*.mid" is
  // the file of that name.
  for (const char* name : {"a.mid", "b.mid", "*.mid", "Why?.mid", "Why1.mid"}) put(name);
  putSettings();
  const ProgramRun literal = run({"-q", "set.cfg", "--", "*.mid", "Why?.mid"});
  EXPECT_EQ(literal.status, 0) << literal.err;
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"*.mi_", "*.mid", "Why1.mid", "Why?.mi_",
                                                           "Why?.mid", "a.mid", "b.mid", "set.cfg"}));
  const ProgramRun existing = run({"-q", "set.cfg", "Why1.mid"});
  EXPECT_EQ(existing.status, 0) << existing.err;
  EXPECT_EQ(readFile(path("a.mid")), song);
  EXPECT_EQ(readFile(path("b.mid")), song);
  // A literal name that no file has is no pattern either.
  const ProgramRun missing = run({"-q", "set.cfg", "--", "?.mid"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, sjis(Text::cannotOpen, "?.mid", "No such file or directory"));
  EXPECT_EQ(readFile(path("a.mid")), song);
}

TEST_F(Cli, EachNameOfAFileWithTwoIsConverted) {
  // Two hard links of one song are two inputs: each is converted and keeps
  // the original under its own backup name, and both are listed.
  put("h1.mid");
  ASSERT_EQ(link(path("h1.mid").c_str(), path("h2.mid").c_str()), 0);
  putSettings();
  const ProgramRun got = run({"*.mid", "set.cfg"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, banner + convertedLine("h1.mid") + convertedLine("h2.mid"));
  for (const char* name : {"h1", "h2"}) {
    EXPECT_EQ(readFile(path(std::string(name) + ".mid")), convertedSong()) << name;
    EXPECT_EQ(readFile(path(std::string(name) + ".mi_")), song) << name;
  }
}

TEST_F(Cli, TemplateAndSharedChannelWarning) {
  // Two tracks play on channel 1: converted, then the FORMAT 1 warning.
  const Bytes shared =
      smfFile({hex("00 90 3C 40  60 80 3C 40  00 FF 2F 00"), hex("00 90 3E 40  60 80 3E 40  00 FF 2F 00")});
  put("DUO.MID", shared);
  putSettings();
  const ProgramRun got = run({"/cfg", "DUO.MID", "set.cfg"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, banner + convertedLine("DUO.MID") + sjis(Text::sharedChannel));
  EXPECT_EQ(readFile(path("DUO.MID")), convertedSong(shared));
  EXPECT_EQ(readFile(path("DUO.MI_")), shared);
  EXPECT_TRUE(fileExists(path("DUO.GFC")));  // GFC, not CFG
}

TEST_F(Cli, AFailedConversionLeavesNothingBehind) {
  put("BAD.MID", hex("4D 5A 00 06 00 00 00 01"));  // M followed by Z: no header chunk
  put("GOOD.MID");
  putSettings();
  const ProgramRun got = run({"/cfg", "*.MID", "set.cfg"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, banner + startedLine("BAD.MID") + sjis(Text::noHeaderChunk, "BAD.MID"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"BAD.MID", "GOOD.MID", "set.cfg"}));
  EXPECT_EQ(readFile(path("GOOD.MID")), song);  // the run stopped at the first failure
}

TEST_F(Cli, ConsoleEncodingFollowsTheLocale) {
  put("A.MID");
  putSettings();
  const ProgramRun utf8 = run({"A.MID", "set.cfg"}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(utf8.status, 0);
  EXPECT_EQ(utf8.out,
            "ＭＩＤＩ音源相互補正ユーティリティ 「ＴＯＮＥＷＡＲＰ」 v2.15 for MS-DOS\n"
            "Copyright (C) 2026 TONEWARP project\n\n"
            "A.MID 変換中   0%" +
                eleven + "コンバート終了\n");
  const ProgramRun shiftJis = run({"A.MID", "set.cfg"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(shiftJis.out, banner + convertedLine("A.MID"));
  EXPECT_EQ(shiftJis.out.find("変換中"), std::string::npos);
}

TEST_F(Cli, AFileThatCannotBeBackedUpIsLeftAndTheRunEndsWithTwo) {
  put("A.MID");
  put("B.MID");
  putSettings();
  ASSERT_EQ(mkdir(path("A.MI_").c_str(), 0755), 0);  // a directory that is not empty: no backup there
  put("A.MI_/keep");
  const ProgramRun got = run({"/cfg", "*.MID", "set.cfg"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.out, banner + convertedLine("A.MID") + convertedLine("B.MID"));
  EXPECT_EQ(got.err,
            sjis(Text::backupFailed, "A.MID", "A.MI_") + sjis(Text::systemReason, "A.MI_", "Is a directory"));
  EXPECT_EQ(readFile(path("A.MID")), song);
  EXPECT_EQ(readFile(path("B.MID")), convertedSong());
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{"A.MID", "A.MI_", "B.GFC", "B.MID", "B.MI_", "set.cfg"}));
}

TEST_F(Cli, NamesNotFoundAreLookedUpInTheSettingsLibrary) {
  TempDir library;
  writeFile(library.file("gs2xg.cfg"), settings);
  writeFile(library.file("song.trk"), settingsText({"[TRACK]", "TRACK 1,gs2xg.cfg"}));
  put("A.MID");
  put("B.MID");
  const EnvironmentMap withLibrary = {{"TONEWARP_SETTINGS_DIR", library.path()}};
  const ProgramRun byName = run({"A.MID", "GS2XG.CFG"}, withLibrary);
  EXPECT_EQ(byName.status, 0);
  EXPECT_EQ(readFile(path("A.MID")), convertedSong());
  const ProgramRun perTrack = run({"B.MID", "song.trk"}, withLibrary);  // the track file's names too
  EXPECT_EQ(perTrack.status, 0);
  EXPECT_EQ(readFile(path("B.MID")), convertedSong());
  const ProgramRun without = run({"B.MID", "gs2xg.cfg"});
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.out, banner + startedLine("B.MID") + sjis(Text::settingsUnreadable, "gs2xg.cfg"));
}

TEST_F(Cli, ConvertsTheShippedDemo) {
  const std::string examples = std::string(TONEWARP_SOURCE_DIR) + "/examples/";
  writeFile(path("demo.mid"), readFile(examples + "demo.mid"));
  const ProgramRun got = run({"demo.mid", examples + "demo.cfg", "/n"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, banner + convertedLine("demo.mid"));
  const Bytes result = readFile(path("NEW.MID"));
  ASSERT_GE(result.size(), 14u);
  EXPECT_EQ(textOf(Bytes(result.begin(), result.begin() + 4)), "MThd");
  const std::string text = textOf(result);
  EXPECT_NE(text.find("TONEWARP demo for XG"), std::string::npos);  // the [TITLE] of demo.cfg

  // demo.trk names its settings from the top of the source tree; the files
  // it reads and writes are the copies here.
  const ProgramRun perTrack =
      runProgram(TONEWARP_SOURCE_DIR, {path("demo.mid"), "examples/demo.trk", "-f" + path("TRACKS.MID")});
  EXPECT_EQ(perTrack.status, 0);
  EXPECT_EQ(perTrack.out, banner + convertedLine(path("demo.mid")));
  EXPECT_EQ(readFile(path("TRACKS.MID")), result);  // the same settings for every track
}

}  // namespace

}  // namespace tonewarp
