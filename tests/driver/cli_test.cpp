// tests/driver/cli_test.cpp
// End-to-end: runs the built program in a temporary directory with an explicit
// environment and compares its files, its two streams and its exit status.
// The console here is Japanese in Shift_JIS (ja_JP.SJIS) unless a case says
// otherwise; standard output is a file, so it carries only what was asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/run_program.h"
#include "driver/terminal_screen.h"
#include "support/bytes.h"
#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

using EnvironmentMap = std::map<std::string, std::string>;
using e2e::ProgramRun;

// The child gets the Japanese Shift_JIS locale, a settings library that does
// not exist, the sanitizer options of this process, and `overrides`; nothing else.
ProgramRun runProgram(const std::string& cwd, const std::vector<std::string>& arguments,
                      const EnvironmentMap& overrides = {}, const std::string& input = {},
                      e2e::Console console = e2e::Console::captured) {
  EnvironmentMap environment = {{"LC_ALL", "ja_JP.SJIS"},
                                {"TONEWARP_SETTINGS_DIR", "/nonexistent-tonewarp-library"}};
  for (const auto& [name, value] : e2e::sanitizerOptions()) environment[name] = value;
  for (const auto& [key, value] : overrides) environment[key] = value;
  e2e::RunOptions options;
  options.workDir = cwd;
  options.inputFile = input;
  options.console = console;
  options.environment.clear();
  for (const auto& [key, value] : environment) {
    if (!value.empty()) options.environment.push_back(key + "=" + value);
  }
  return e2e::runProgram(arguments, options);
}

std::vector<std::string> filesIn(const std::string& dir) { return e2e::listing(dir); }  // dot files included

std::string sjis(Text text, const std::vector<std::string>& marks = {}) {
  return formatText(consoleText(ConsoleLanguage::japaneseShiftJis, text), marks);
}
std::string en(Text text, const std::vector<std::string>& marks = {}) {
  return formatText(consoleText(ConsoleLanguage::english, text), marks);
}
std::string utf8(Text text, const std::vector<std::string>& marks = {}) {
  return formatText(consoleText(ConsoleLanguage::japaneseUtf8, text), marks);
}

// A small song whose conversion is visible: the tempo and the title change.
const Bytes song =
    smfFile({hex("00 FF 03 02 41 42  00 FF 51 03 07 A1 20  00 C0 05  00 90 3C 40  60 80 3C 40"
                 "  00 FF 2F 00")});
const std::string settings = settingsText({"[TEMPO CHANGE]", "TEMPO,110,0", "[TITLE]", "TITLE,Title"});

// What the converter itself makes of `input` with `settings`.
Bytes convertedSong(const Bytes& input = song) {
  const Converted got = convertBytes(input, withSettings(settings));
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_FALSE(isFatal(got.result.code));
  return got.output;
}

// GoogleTest builds a new fixture for each test, so each begins with an empty directory. Runs
// within one test share it, and some tests build on what an earlier run left there.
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

TEST_F(Cli, UsageHelpAndVersion) {
  // No arguments: the usage in two lines on standard error, and status 1.
  const ProgramRun bare = run({});
  EXPECT_EQ(bare.exitStatus, 1);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err, sjis(Text::usageLine) + sjis(Text::tryHelp));
  for (const char* help : {"--help", "-h", "/?", "--HELP"}) {
    SCOPED_TRACE(help);
    const ProgramRun got = run({"a.mid", help});
    EXPECT_EQ(got.exitStatus, 0);
    EXPECT_EQ(got.out, helpText(ConsoleLanguage::japaneseShiftJis, optionHelp()));
    EXPECT_EQ(got.err, "");
  }
  for (const char* version : {"--version", "-V"}) {
    SCOPED_TRACE(version);
    const ProgramRun got = run({version, "x.mid"});
    EXPECT_EQ(got.exitStatus, 0);
    EXPECT_EQ(got.out, sjis(Text::versionLines));
    EXPECT_EQ(got.out.rfind("tonewarp " TONEWARP_VERSION "\nCopyright (C) ", 0), 0u);
  }
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
}

// Every failure goes to standard error, one line each, and nothing to
// standard output.
TEST_F(Cli, NothingToConvert) {
  put("a.txt", bytesOf("a text"));
  putSettings();
  const std::string noSuch = "No such file or directory";
  struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"/b", "-p", "a.txt", "set.cfg"}, sjis(Text::ignoredFile, {"a.txt"}) + sjis(Text::noMidiFileGiven)},
      {{"x*.mid", "set.cfg"}, sjis(Text::noMatch, {"x*.mid"})},  // a pattern that matches nothing
      {{"x.mid", "set.cfg"}, sjis(Text::cannotOpen, {"x.mid", noSuch})},
      {{"no/*.mid", "set.cfg"}, sjis(Text::cannotOpen, {"no", noSuch})},
      {{"a.mid", "missing.trk"},  // a track file that cannot be read
       sjis(Text::cannotOpen, {"missing.trk", noSuch}) +
           sjis(Text::placesTried,
                {"missing.trk", "missing.trk, /nonexistent-tonewarp-library/missing.trk"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ProgramRun got = run(c.arguments);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.error);
  }
}

TEST_F(Cli, WithoutSettingsNothingIsConverted) {
  put("A.MID");
  for (const EnvironmentMap& environment :
       {EnvironmentMap{}, EnvironmentMap{{"SMF_CONFIG", "settings.txt"}}}) {
    // SMF_CONFIG without ".cfg" selects per-track settings, and no track has any.
    const ProgramRun got = run({"A.MID"}, environment);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, sjis(Text::noSettingsGiven));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"A.MID"});  // no temporary file left
    EXPECT_EQ(readFile(path("A.MID")), song);
  }
  // A settings file that cannot be read stops the run before the first file.
  put("B.MID");
  const ProgramRun missing = run({"A.MID", "B.MID", "missing.cfg", "-k"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, sjis(Text::cannotOpen, {"missing.cfg", "No such file or directory"}) +
                             sjis(Text::placesTried, {"missing.cfg",
                                                      "missing.cfg, "
                                                      "/nonexistent-tonewarp-library/missing.cfg"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "B.MID"}));
}

TEST_F(Cli, InPlaceKeepsABackup) {
  put("SONG.MID");
  putSettings();
  ASSERT_EQ(chmod(path("SONG.MID").c_str(), 0640), 0);
  const ProgramRun got = run({"SONG.MID", "set.cfg"});
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_EQ(got.out, "");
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
  EXPECT_EQ(kept.exitStatus, 2);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, sjis(Text::backupExists, {"SONG.MID", "SONG.MI_"}));
  EXPECT_EQ(readFile(path("SONG.MID")), song);
  EXPECT_EQ(readFile(path("SONG.MI_")), bytesOf("an earlier original"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"SONG.MID", "SONG.MI_", "set.cfg"}));

  const ProgramRun replaced = run({"SONG.MID", "set.cfg", "--replace-backup"});
  EXPECT_EQ(replaced.exitStatus, 0);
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
  EXPECT_EQ(inPlace.exitStatus, 0) << inPlace.err;
  for (const char* name : {"a.rmi", "B.RMI", "c.Rmi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(path(name)), converted);
  }
  EXPECT_EQ(readFile(path("a.rm_")), original);
  EXPECT_EQ(readFile(path("B.RM_")), original);

  put("d.rmi", original);
  const ProgramRun copied = run({"d.rmi", "set.cfg", "-fout.rmi", "/cfg"});
  EXPECT_EQ(copied.exitStatus, 0) << copied.err;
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
    EXPECT_EQ(got.exitStatus, 0);
    EXPECT_EQ(got.out + got.err, "");
    EXPECT_EQ(readFile(path(c.output)), convertedSong());
    EXPECT_EQ(readFile(path("A.MID")), song);  // the input stays unchanged
    EXPECT_FALSE(fileExists(path("A.MI_")));
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "NEW.MID", "OUT.MID", "out", "set.cfg"}));
  EXPECT_EQ(filesIn(path("out")), (std::vector<std::string>{"NEW.MID", "abs.mid"}));
}

TEST_F(Cli, AnOutputThatCannotBeCreatedSaysWhy) {
  put("A.MID");
  putSettings();
  const ProgramRun nowhere = run({"A.MID", "set.cfg", "-fmissing/X.MID"});  // its directory does not exist
  EXPECT_EQ(nowhere.exitStatus, 1);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_EQ(nowhere.err, sjis(Text::cannotCreate, {"missing/X.MID", "No such file or directory"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "set.cfg"}));

  ASSERT_EQ(mkdir(path("taken.mid").c_str(), 0755), 0);  // the name is a folder: -d is meant
  const ProgramRun folder = run({"A.MID", "set.cfg", "-ftaken.mid"});
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_EQ(folder.err, sjis(Text::outputIsFolder, {"taken.mid", "taken.mid"}) + sjis(Text::tryHelp));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"A.MID", "set.cfg", "taken.mid"}));
}

TEST_F(Cli, PatternsInOrderEachSortedAndEveryFileOnce) {
  for (const char* name : {"b2.mid", "B1.MID", "a.Mid", "a.mid", "_x.MID", ".hidden.mid"}) put(name);
  putSettings();
  // "a.mid" is reached three times: by name, by another spelling and by "*.MID".
  const ProgramRun got = run({"[ab]*.mid", "b*.mid", "a.mid", "./a.mid", "*.MID", "set.cfg"});
  EXPECT_EQ(got.exitStatus, 1);  // "[ab]*.mid" matches nothing: brackets are no wildcard here
  EXPECT_EQ(got.err, sjis(Text::noMatch, {"[ab]*.mid"}));
  EXPECT_EQ(readFile(path("a.mid")), song);  // nothing was converted before the run stopped

  const ProgramRun run2 = run({"b*.mid", "a.mid", "./a.mid", "*.MID", "set.cfg", "--report"});
  EXPECT_EQ(run2.exitStatus, 0);
  // Off a terminal the report names each file with its outcome, in input order.
  std::string order;
  for (const char* name : {"B1.MID", "b2.mid", "a.mid", "_x.MID", "a.Mid"}) {
    order += sjis(Text::reportFile, {name, sjis(Text::lineDone)});
  }
  std::string named;
  for (std::size_t at = 0; at < run2.out.size();) {
    const std::size_t end = run2.out.find('\n', at);
    const std::string line = run2.out.substr(at, end - at + 1);
    if (line[0] != ' ') named += line;
    at = end + 1;
  }
  EXPECT_EQ(named, order);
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
  const ProgramRun literal = run({"set.cfg", "--", "*.mid", "Why?.mid"});
  EXPECT_EQ(literal.exitStatus, 0) << literal.err;
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"*.mi_", "*.mid", "Why1.mid", "Why?.mi_",
                                                           "Why?.mid", "a.mid", "b.mid", "set.cfg"}));
  const ProgramRun existing = run({"set.cfg", "Why1.mid"});
  EXPECT_EQ(existing.exitStatus, 0) << existing.err;
  EXPECT_EQ(readFile(path("a.mid")), song);
  EXPECT_EQ(readFile(path("b.mid")), song);
  // A literal name that no file has is no pattern either.
  const ProgramRun missing = run({"set.cfg", "--", "?.mid"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, sjis(Text::cannotOpen, {"?.mid", "No such file or directory"}));
  EXPECT_EQ(readFile(path("a.mid")), song);
}

TEST_F(Cli, EachNameOfAFileWithTwoIsConverted) {
  // Two hard links of one song are two inputs: each is converted and keeps
  // the original under its own backup name, and both are named.
  put("h1.mid");
  ASSERT_EQ(link(path("h1.mid").c_str(), path("h2.mid").c_str()), 0);
  putSettings();
  const ProgramRun got = run({"*.mid", "set.cfg", "--report"});
  EXPECT_EQ(got.exitStatus, 0) << got.err;
  for (const char* name : {"h1", "h2"}) {
    const std::string file = std::string(name) + ".mid";
    EXPECT_NE(got.out.find(sjis(Text::reportFile, {file, sjis(Text::lineDone)})), std::string::npos)
        << got.out;
    EXPECT_EQ(readFile(path(file)), convertedSong()) << name;
    EXPECT_EQ(readFile(path(std::string(name) + ".mi_")), song) << name;
  }
}

// In place a symbolic link is no name of its own: converted beside the file
// it leads to, that file would be converted twice and the link's backup
// would lead to a result. The file is converted once, under a name that is
// no link, and the link is named as skipped; into a folder each name has an
// output of its own.
TEST_F(Cli, ASymbolicLinkIsConvertedOnceWithItsFile) {
  struct LinkCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
    std::vector<std::string> files;  // afterwards
  };
  // clang-format off
  const LinkCase cases[] = {
      {"a link beside a file of two names", {"h1.mid", "h2.mid", "l.mid", "set.cfg"},
       utf8(Text::linkSkipped, {"l.mid", "h1.mid"}),
       {"0l.mid", "a.mid", "h1.mi_", "h1.mid", "h2.mi_", "h2.mid", "l.mid", "set.cfg"}},
      {"a link listed before its file",     {"*.mid", "set.cfg"},
       utf8(Text::linkSkipped, {"0l.mid", "a.mid"}) + utf8(Text::linkSkipped, {"l.mid", "h1.mid"}),
       {"0l.mid", "a.mi_", "a.mid", "h1.mi_", "h1.mid", "h2.mi_", "h2.mid", "l.mid", "set.cfg"}},
  };
  // clang-format on
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    writeFile(scratch.file("h1.mid"), song);
    ASSERT_EQ(link(scratch.file("h1.mid").c_str(), scratch.file("h2.mid").c_str()), 0);
    ASSERT_EQ(symlink("h1.mid", scratch.file("l.mid").c_str()), 0);
    writeFile(scratch.file("a.mid"), song);
    ASSERT_EQ(symlink("a.mid", scratch.file("0l.mid").c_str()), 0);
    writeFile(scratch.file("set.cfg"), settings);
    const ProgramRun got = runProgram(scratch.path(), c.arguments, {{"LC_ALL", "ja_JP.UTF-8"}});
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_EQ(got.err, c.error);
    EXPECT_EQ(filesIn(scratch.path()), c.files);
    for (const std::string& name : c.files) {
      struct stat st {};
      ASSERT_EQ(lstat(scratch.file(name).c_str(), &st), 0) << name;
      const bool isLink = name == "l.mid" || name == "0l.mid";
      EXPECT_EQ(S_ISLNK(st.st_mode), isLink) << name;
      if (name == "set.cfg" || isLink) continue;
      const bool backup = name.back() == '_';
      const bool converted = !backup && (name != "a.mid" || c.arguments.front() == "*.mid");
      EXPECT_EQ(readFile(scratch.file(name)), converted ? convertedSong() : song) << name;
    }
  }
  // Into a folder, a link is a name like any other.
  put("a.mid");
  ASSERT_EQ(symlink("a.mid", path("l.mid").c_str()), 0);
  ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
  putSettings();
  const ProgramRun copied = run({"*.mid", "set.cfg", "-d", "out"});
  EXPECT_EQ(copied.exitStatus, 0) << copied.err;
  EXPECT_EQ(copied.err, "");
  EXPECT_EQ(filesIn(path("out")), (std::vector<std::string>{"a.mid", "l.mid"}));
}

TEST_F(Cli, AFailedConversionLeavesNothingBehind) {
  put("BAD.MID", hex("4D 5A 00 06 00 00 00 01"));  // M followed by Z: no header chunk
  put("GOOD.MID");
  putSettings();
  const ProgramRun got = run({"/cfg", "*.MID", "set.cfg"});
  EXPECT_EQ(got.exitStatus, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, sjis(Text::noHeaderChunk, {"BAD.MID"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"BAD.MID", "GOOD.MID", "set.cfg"}));
  EXPECT_EQ(readFile(path("GOOD.MID")), song);  // the run stopped at the first failure
}

// Each locale with the language and the character set it must give: the
// same failure, and a name that is no valid character in UTF-8 or Shift_JIS.
TEST_F(Cli, ConsoleLanguageAndCharacterSetFollowTheLocale) {
  putSettings();
  const std::string name = "caf\xE9.mid";  // é in ISO-8859-1
  const std::string escaped = "caf\\351.mid";
  const std::string reason = "No such file or directory";
  const std::string english = en(Text::cannotOpen, {escaped, reason});
  const std::string englishRaw = en(Text::cannotOpen, {name, reason});
  // clang-format off
  const struct { const char* name; EnvironmentMap locale; std::string error; } cases[] = {
      {"no locale at all",             {{"LC_ALL", ""}},                                         englishRaw},
      {"LC_ALL=C",                     {{"LC_ALL", "C"}},                                        englishRaw},
      {"LANG=C",                       {{"LC_ALL", ""}, {"LANG", "C"}},                          englishRaw},
      {"LC_ALL=POSIX",                 {{"LC_ALL", "POSIX"}},                                    englishRaw},
      {"LC_ALL=C.UTF-8",               {{"LC_ALL", "C.UTF-8"}},                                  english},
      {"LANG=en_US.UTF-8",             {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}},                english},
      {"LANG=ja_JP.UTF-8",             {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}},                utf8(Text::cannotOpen, {escaped, reason})},
      {"LANG=ja_JP.SJIS",              {{"LC_ALL", ""}, {"LANG", "ja_JP.SJIS"}},                 sjis(Text::cannotOpen, {escaped, reason})},
      {"LC_ALL=ja_JP.PCK",             {{"LC_ALL", "ja_JP.PCK"}},                                sjis(Text::cannotOpen, {escaped, reason})},
      {"LC_MESSAGES=C in ja_JP",       {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "C"}}, english},
      {"LC_ALL=C over ja_JP",          {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}},               englishRaw},
      {"LANGUAGE=ja under LC_ALL=C",   {{"LC_ALL", "C"}, {"LANGUAGE", "ja"}},                    englishRaw},
      {"LANGUAGE=ja in en_US.UTF-8",   {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja"}},
       utf8(Text::cannotOpen, {escaped, reason})},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun got = run({name, "set.cfg"}, c.locale);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.error);
    const ProgramRun version = run({"--version"}, c.locale);
    EXPECT_EQ(version.out, en(Text::versionLines));  // one string in every language
  }
}

TEST_F(Cli, AFileThatCannotBeBackedUpIsLeftAndTheRunEndsWithTwo) {
  put("A.MID");
  put("B.MID");
  putSettings();
  ASSERT_EQ(mkdir(path("A.MI_").c_str(), 0755), 0);  // a directory that is not empty: no backup there
  put("A.MI_/keep");
  const ProgramRun got = run({"/cfg", "*.MID", "set.cfg"});
  EXPECT_EQ(got.exitStatus, 2);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, sjis(Text::backupFailed, {"A.MID", "A.MI_", "Is a directory"}));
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
  put("C.MID");
  const EnvironmentMap withLibrary = {{"TONEWARP_SETTINGS_DIR", library.path()}};
  const ProgramRun byName = run({"A.MID", "GS2XG.CFG"}, withLibrary);
  EXPECT_EQ(byName.exitStatus, 0);
  EXPECT_EQ(readFile(path("A.MID")), convertedSong());
  const ProgramRun perTrack = run({"B.MID", "song.trk"}, withLibrary);  // the track file's names too
  EXPECT_EQ(perTrack.exitStatus, 0);
  EXPECT_EQ(readFile(path("B.MID")), convertedSong());
  const ProgramRun bare = run({"C.MID", "gs2xg"}, withLibrary);  // without ".cfg"
  EXPECT_EQ(bare.exitStatus, 0) << bare.err;
  EXPECT_EQ(readFile(path("C.MID")), convertedSong());
  const ProgramRun without = run({"B.MID", "gs2xg.cfg"});
  EXPECT_EQ(without.exitStatus, 1);
  EXPECT_EQ(without.err,
            sjis(Text::cannotOpen, {"gs2xg.cfg", "No such file or directory"}) +
                sjis(Text::placesTried, {"gs2xg.cfg", "gs2xg.cfg, /nonexistent-tonewarp-library/gs2xg.cfg"}));
}

TEST_F(Cli, ConvertsTheShippedDemo) {
  const std::string examples = std::string(TONEWARP_SOURCE_DIR) + "/examples/";
  writeFile(path("demo.mid"), readFile(examples + "demo.mid"));
  const ProgramRun got = run({"demo.mid", examples + "demo.cfg", "/n"});
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_EQ(got.out + got.err, "");
  const Bytes result = readFile(path("NEW.MID"));
  ASSERT_GE(result.size(), 14u);
  EXPECT_EQ(textOf(Bytes(result.begin(), result.begin() + 4)), "MThd");
  const std::string text = textOf(result);
  EXPECT_NE(text.find("TONEWARP demo for XG"), std::string::npos);  // the [TITLE] of demo.cfg

  // demo.trk names its settings from the top of the source tree; the files
  // it reads and writes are the copies here.
  const ProgramRun perTrack =
      runProgram(TONEWARP_SOURCE_DIR, {path("demo.mid"), "examples/demo.trk", "-f" + path("TRACKS.MID")});
  EXPECT_EQ(perTrack.exitStatus, 0);
  EXPECT_EQ(readFile(path("TRACKS.MID")), result);  // the same settings for every track
}

// midicsv's convention: "-" reads standard input, and the song goes to
// standard output, with nothing else on it.
TEST_F(Cli, PipesConvertAsFilesDo) {
  put("song.mid");
  putSettings();
  const Bytes expected = convertedSong();
  const ProgramRun piped = runProgram(dir.path(), {"-", "set.cfg", "--report"}, {}, path("song.mid"));
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_EQ(bytesOf(piped.out), expected);
  EXPECT_NE(piped.err, "");  // the report goes to standard error
  const ProgramRun named = run({"song.mid", "set.cfg", "-o", "-"});
  EXPECT_EQ(named.exitStatus, 0);
  EXPECT_EQ(bytesOf(named.out), expected);
  EXPECT_EQ(named.err, "");
  const ProgramRun toFile = runProgram(dir.path(), {"-", "set.cfg", "-o", "out.mid"}, {}, path("song.mid"));
  EXPECT_EQ(toFile.exitStatus, 0);
  EXPECT_EQ(toFile.out + toFile.err, "");
  EXPECT_EQ(readFile(path("out.mid")), expected);
  EXPECT_EQ(readFile(path("song.mid")), song);  // the file itself is left alone

  // A song left as it was comes out as it went in: nothing to convert.
  const Bytes headerAlone = hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60");
  put("n.mid", headerAlone);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-", "set.cfg"}, std::vector<std::string>{"n.mid", "set.cfg", "-o", "-"}}) {
    SCOPED_TRACE(arguments.front());
    const ProgramRun left = runProgram(dir.path(), arguments, {}, path("n.mid"));
    EXPECT_EQ(left.exitStatus, 2);
    EXPECT_EQ(bytesOf(left.out), headerAlone);
    EXPECT_EQ(left.err, sjis(Text::noTrack, {arguments.front()}));
  }
  ASSERT_EQ(unlink(path("n.mid").c_str()), 0);

  // Standard input that holds no song: the failure, and nothing on standard output.
  put("junk.txt", bytesOf("junk\n"));
  const ProgramRun junk = runProgram(dir.path(), {"-", "set.cfg"}, {}, path("junk.txt"));
  EXPECT_EQ(junk.exitStatus, 1);
  EXPECT_EQ(junk.out, "");
  EXPECT_EQ(junk.err, sjis(Text::notMidiFile, {"-"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"junk.txt", "out.mid", "set.cfg", "song.mid"}));
}

// A file named on the command line is taken by its content, whatever its name.
TEST_F(Cli, ABackupCanBeConverted) {
  put("g.mi_");
  put("notes.txt", bytesOf("not a song"));
  putSettings();
  const ProgramRun got = run({"g.mi_", "notes.txt", "set.cfg", "-o", "g-gm.mid"});
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_EQ(got.err, sjis(Text::ignoredFile, {"notes.txt"}));
  EXPECT_EQ(readFile(path("g-gm.mid")), convertedSong());
  EXPECT_EQ(readFile(path("g.mi_")), song);
}

// With -d, a file that is in the folder before the run is replaced only with --force.
TEST_F(Cli, AnOutputFolderKeepsWhatWasThere) {
  put("a.mid");
  put("b.mid");
  putSettings();
  ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
  put("out/a.mid", bytesOf("someone's song"));
  const ProgramRun kept = run({"*.mid", "set.cfg", "-d", "out"});
  EXPECT_EQ(kept.exitStatus, 2);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, sjis(Text::outputExists, {"a.mid", "out/a.mid"}));
  EXPECT_EQ(readFile(path("out/a.mid")), bytesOf("someone's song"));
  EXPECT_EQ(readFile(path("out/b.mid")), convertedSong());
  const ProgramRun forced = run({"a.mid", "set.cfg", "-d", "out", "--force"});
  EXPECT_EQ(forced.exitStatus, 0);
  EXPECT_EQ(readFile(path("out/a.mid")), convertedSong());
}

// The warning for a shared channel only where the result can be wrong.
TEST_F(Cli, SharedChannelWarningNamesTheChannelAndTracks) {
  const Bytes endOfTrack = hex("00 FF 2F 00");
  const Bytes plays = hex("00 90 3C 40  60 80 3C 00  B9 00 90 3E 40  60 80 3E 00") + endOfTrack;
  const Bytes setUp = smfFile({hex("00 C0 05  00 B0 07 64") + endOfTrack, plays});
  const Bytes late = smfFile({hex("00 FF 03 01 41") + endOfTrack, plays, hex("B9 00 C0 07") + endOfTrack});
  put("setup.mid", setUp);
  put("late.mid", late);
  putSettings();
  const EnvironmentMap english = {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}};
  const ProgramRun quiet = run({"setup.mid", "set.cfg", "/cfg"}, english);
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(fileExists(path("setup.GFC")));  // GFC, not CFG
  const ProgramRun warned = run({"late.mid", "set.cfg"}, english);
  EXPECT_EQ(warned.exitStatus, 0);  // a warning: converted, and in place
  EXPECT_EQ(warned.out, "");
  EXPECT_EQ(warned.err, en(Text::sharedChannel, {"late.mid", "1", "3", "7296", "2"}));
  EXPECT_EQ(readFile(path("late.mi_")), late);
  // The file is read again as a whole: an RMID envelope and a MacBinary header around the song.
  put("late.rmi", riff("RMID", riffChunk("data", late)));
  put("mac.mid", Bytes(128, 0x00) + late);
  const ProgramRun wrapped = run({"late.rmi", "mac.mid", "set.cfg"}, english);
  EXPECT_EQ(wrapped.err, en(Text::sharedChannel, {"late.rmi", "1", "3", "7296", "2"}) +
                             en(Text::sharedChannel, {"mac.mid", "1", "3", "7296", "2"}));
}

// On a terminal: the banner, and each file's line with its percentage, ended
// by what became of the file; off it, none of that.
TEST_F(Cli, ProgressOnATerminalOnly) {
  put("a.mid");
  put("b.mid");
  put("b.mi_", bytesOf("an old backup"));
  put("c.mid", bytesOf("junk"));
  putSettings();
  const EnvironmentMap english = {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}};
  const ProgramRun terminal =
      runProgram(dir.path(), {"*.mid", "set.cfg", "-k"}, english, {}, e2e::Console::terminal);
  EXPECT_EQ(terminal.exitStatus, 2);
  EXPECT_NE(terminal.out.find("a.mid: converting   0%"), std::string::npos);
  EXPECT_EQ(screenText(terminal.out), en(Text::title) + "a.mid: done\nb.mid: left as it was\n" +
                                          en(Text::backupExists, {"b.mid", "b.mi_"}) + "c.mid: failed\n" +
                                          en(Text::notMidiFile, {"c.mid"}));
  const EnvironmentMap japanese = {{"LC_ALL", "ja_JP.UTF-8"}};
  put("d.mid");
  const ProgramRun japaneseTerminal =
      runProgram(dir.path(), {"d.mid", "set.cfg"}, japanese, {}, e2e::Console::terminal);
  EXPECT_EQ(screenText(japaneseTerminal.out), utf8(Text::title) + "d.mid コンバート終了\n");
  const ProgramRun quiet =
      runProgram(dir.path(), {"e.mid", "set.cfg", "-q"}, english, {}, e2e::Console::terminal);
  EXPECT_EQ(screenText(quiet.out), screenText(en(Text::cannotOpen, {"e.mid", "No such file or directory"})));
}

TEST_F(Cli, ListSettingsShowsTheLibraryWithDescriptions) {
  TempDir library;
  writeFile(library.file("gs2xg.cfg"),
            settingsText({"; gs2xg.cfg: TONEWARP settings for songs made for a GS module.", "[SOURCE]"}));
  writeFile(library.file("mine.cfg"), settingsText({"[SOURCE]", "MIDI,41,0"}));  // no comment first
  writeFile(library.file("notes.txt"), std::string("not a settings file"));
  const EnvironmentMap english = {{"LC_ALL", "C"}, {"TONEWARP_SETTINGS_DIR", library.path()}};
  const ProgramRun got = run({"--list-settings"}, english);
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_EQ(got.out, "Settings files in " + library.path() +
                         ":\n"
                         "  gs2xg.cfg  songs made for a GS module.\n"
                         "  mine.cfg\n");
  EXPECT_EQ(got.err, "");
  const ProgramRun none = run({"--list-settings"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, en(Text::listSettingsNone, {"/nonexistent-tonewarp-library"}));
}

// A name in the report is shown as on the rest of the console: valid text
// of its character set.
TEST_F(Cli, ReportNamesAreShownAsTheConsoleShowsThem) {
  putSettings();
  put("caf\xE9.mid", bytesOf("not a song"));
  const ProgramRun got =
      run({"caf\xE9.mid", "set.cfg", "--report"}, {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}});
  EXPECT_EQ(got.exitStatus, 1);
  EXPECT_EQ(got.out, "caf\\351.mid: failed\n  caf\\351.mid: not a MIDI file (no MThd header)\n");
  EXPECT_EQ(got.err, en(Text::notMidiFile, {"caf\\351.mid"}));
}

}  // namespace

}  // namespace tonewarp
