// tests/driver/interface_test.cpp
// The command line as Linux users meet it, end to end: the console language
// by locale, the long and short options beside the old words, --output-dir,
// --keep-going, --quiet, usage errors, the reasons of failures, and file names shown on a terminal. Each case
// runs the built program in a directory of its own with an explicit environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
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

using e2e::ProgramRun;
using Files = std::map<std::string, Bytes>;

const std::string english = "LANG=en_US.UTF-8";
const std::string bannerLine = consoleText(ConsoleLanguage::english, Text::title);

// The child's environment: a locale, PATH, a settings library that does not
// exist, and the sanitizer options of this process.
std::vector<std::string> environmentWith(const std::vector<std::string>& variables) {
  std::vector<std::string> environment = e2e::withSanitizerOptions(
      {"PATH=/usr/bin:/bin", "TONEWARP_SETTINGS_DIR=/nonexistent-tonewarp-library"});
  environment.insert(environment.end(), variables.begin(), variables.end());
  return environment;
}

ProgramRun runIn(const std::string& dir, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& variables = {english}) {
  return e2e::runIn(dir, arguments, environmentWith(variables));
}

bool isAscii(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

std::string en(Text text, const std::string& first = {}, const std::string& second = {}) {
  return formatText(consoleText(ConsoleLanguage::english, text), first, second);
}
std::string doneLine(const std::string& name) { return name + " converting   0%\b\b\b\bdone\n"; }

// A song behind a 128-byte MacBinary header, in which every conversion option
// shows. Channel 2 sends bank LSB 8 before MSB 0 (/b takes them the other way
// round), channel 1 becomes an XG drum part (/jv moves it to channel 10),
// channel 3 holds a note under the pedal (/p).
const Bytes song = Bytes(128, 0x00) + smfFile({hex("00 B1 20 08  00 B1 00 00  00 C1 00"
                                                   "  00 B0 00 7F  00 C0 00  00 90 24 40  60 80 24 40"
                                                   "  00 B2 40 7F  00 92 3C 40  60 82 3C 40  30 B2 40 00"
                                                   "  00 FF 2F 00")});
const std::string settings = settingsText({"[SOURCE]", "MIDI,43,0", "[DESTINATION]", "MIDI,43,0", "[ADJUST]",
                                           "TONE,8,0,0,0,0,0,5,0,0,0,0", "TONE,0,8,0,0,0,0,7,0,0,0,0"});
const Bytes broken = hex("4D 5A 00 06 00 00 00 01");  // M followed by Z: no header chunk
// Two tracks on one channel: converted, with the FORMAT 1 warning.
const Bytes sharedChannel =
    smfFile({hex("00 90 3C 40  60 80 3C 40  00 FF 2F 00"), hex("00 90 3E 40  60 80 3E 40  00 FF 2F 00")});

class Interface : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir.file(name); }
  void put(const std::string& name, const Bytes& bytes = song) const { writeFile(path(name), bytes); }
  void putSettings() const { writeFile(path("set.cfg"), settings); }
  void makeDir(const std::string& name) const { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0); }
  ProgramRun run(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& variables = {english}) const {
    return runIn(dir.path(), arguments, variables);
  }
  TempDir dir;
};

TEST(LongOptions, ConvertLikeTheOldWords) {
  struct Spelling {
    std::vector<std::string> word;                 // the old word's arguments
    std::vector<std::vector<std::string>> others;  // other spellings of it
  };
  // clang-format off
  const Spelling spellings[] = {
      {{"/n"},        {{"--new"}, {"--ne"}, {"-N"}}},
      {{"/fout.mid"}, {{"-o", "out.mid"}, {"-oout.mid"}, {"--output=out.mid"}, {"--output", "out.mid"},
                       {"--OUTPUT=out.mid"}}},
      {{"/cfg"},      {{"--template"}, {"-CFG"}}},
      {{"/jv"},       {{"--merge-rhythm"}}},
      {{"/b"},        {{"--bank-exception"}}},
      {{"/p"},        {{"--pedal-to-notes"}}},
      {{"/mac"},      {{"--keep-macbinary"}}},
  };
  // clang-format on
  auto convert = [](const std::vector<std::string>& options, std::string& out) {
    TempDir scratch;
    writeFile(scratch.file("song.mid"), song);
    writeFile(scratch.file("set.cfg"), settings);
    std::vector<std::string> arguments = {"song.mid", "set.cfg"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramRun got = runIn(scratch.path(), arguments, {"LC_ALL=C"});
    EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
    EXPECT_EQ(got.err, "");
    out = got.out;
    return e2e::filesUnder(scratch.path());
  };
  std::string plainOut;
  const Files plain = convert({}, plainOut);
  for (const Spelling& s : spellings) {
    SCOPED_TRACE(s.word.front());
    std::string wordOut;
    const Files byWord = convert(s.word, wordOut);
    EXPECT_NE(byWord, plain);  // the option does something
    for (const std::vector<std::string>& other : s.others) {
      SCOPED_TRACE(other.front());
      std::string otherOut;
      EXPECT_EQ(convert(other, otherOut), byWord);
      EXPECT_EQ(otherOut, wordOut);
    }
  }
}

TEST_F(Interface, EnglishWritesOnlyAscii) {
  put("song.mid");
  put("duo.mid", sharedChannel);
  put("bad.mid", broken);
  putSettings();
  makeDir("sub");
  struct EnglishCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  // clang-format off
  const EnglishCase cases[] = {
      {"no arguments",       {},                                                   0},
      {"help",               {"--help"},                                           0},
      {"version",            {"--version"},                                        0},
      {"a usage error",      {"-x"},                                               1},
      {"ignored arguments",  {"/nx", "notes.txt", "--", "-q"},                     1},
      {"a conversion",       {"song.mid", "set.cfg", "-o", "out.mid", "--template"}, 0},
      {"the FORMAT 1 warning", {"duo.mid", "set.cfg", "-o", "out.mid"},            0},
      {"failures and warnings", {"*.mid", "set.cfg", "-k", "-d", "sub", "/bad"}, 2},
      {"no settings",        {"song.mid", "-o", "out.mid"},                        1},
      {"no output folder",   {"song.mid", "set.cfg", "-d", "gone"},                1},
  };
  // clang-format on
  for (const EnglishCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun got = run(c.arguments);
    EXPECT_EQ(got.exitStatus, c.status) << got.out << got.err;
    EXPECT_EQ(got.out.substr(0, bannerLine.size()), bannerLine);
    EXPECT_TRUE(isAscii(got.out)) << got.out;
    EXPECT_TRUE(isAscii(got.err)) << got.err;
    EXPECT_EQ(got.out.find("MS-DOS"), std::string::npos);
  }
  const ProgramRun converted = run({"song.mid", "set.cfg", "-o", "out.mid"});
  EXPECT_EQ(converted.out, bannerLine + doneLine("song.mid"));
  const ProgramRun shared = run({"duo.mid", "set.cfg", "-o", "out.mid"});
  EXPECT_EQ(shared.out,
            bannerLine + doneLine("duo.mid") + "This FORMAT 1 SMF may not have been converted correctly.\n");
  const ProgramRun version = run({"--version"});
  EXPECT_EQ(version.out, bannerLine);
}

TEST_F(Interface, LocaleChoosesTheLanguage) {
  put("song.mid");
  putSettings();
  // Today's bytes: the Shift_JIS title, credits, an empty line, then the
  // name, 変換中, the percentage, eleven backspaces and コンバート終了.
  const std::string shiftJisRun =
      "\x82l\x82h\x82"
      "c\x82h\x89\xB9\x8C\xB9\x91\x8A\x8C\xDD\x95\xE2\x90\xB3\x83\x86\x81[\x83"
      "e\x83"
      "B\x83\x8A"
      "\x83"
      "e\x83"
      "B \x81u\x82s\x82n\x82m\x82"
      "d\x82v\x82`\x82q\x82o\x81v v2.15 for MS-DOS\n"
      "Copyright (C) 2026 TONEWARP project\n\n"
      "song.mid \x95\xCF\x8A\xB7\x92\x86   "
      "0%\b\b\b\b\b\b\b\b\b\b\b\x83R\x83\x93\x83o\x81[\x83g\x8FI\x97\xB9\n";
  const std::string utf8Run =
      "ＭＩＤＩ音源相互補正ユーティリティ 「ＴＯＮＥＷＡＲＰ」 v2.15 for MS-DOS\n"
      "Copyright (C) 2026 TONEWARP project\n\n"
      "song.mid 変換中   0%\b\b\b\b\b\b\b\b\b\b\bコンバート終了\n";
  const std::string englishRun = bannerLine + doneLine("song.mid");
  struct LocaleCase {
    std::vector<std::string> variables;
    std::string out;
  };
  // clang-format off
  const LocaleCase cases[] = {
      {{"LC_ALL=C"},                                   shiftJisRun},
      {{"LANG=POSIX"},                                 shiftJisRun},
      {{},                                             shiftJisRun},   // no locale at all
      {{"LANG=ja_JP.SJIS"},                            shiftJisRun},
      {{"LC_ALL=C.UTF-8"},                             utf8Run},
      {{"LANG=ja_JP.UTF-8"},                           utf8Run},
      {{"LANG=en_US.UTF-8"},                           englishRun},
      {{"LC_ALL=de_DE.UTF-8", "LANG=ja_JP.UTF-8"},     englishRun},   // LC_ALL before LANG
      {{"LC_MESSAGES=fr_FR", "LANG=C.UTF-8"},          englishRun},
      {{"LANGUAGE=en", "LC_ALL=C.UTF-8"},              englishRun},   // LANGUAGE first
      {{"LANGUAGE=ja", "LC_ALL=en_US.UTF-8"},          utf8Run},
      {{"LANGUAGE=", "LC_ALL=", "LANG=en_GB.UTF-8"},   englishRun},   // empty values do not count
  };
  // clang-format on
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.variables.empty() ? "none" : c.variables.front());
    const ProgramRun got = run({"song.mid", "set.cfg", "-o", "out.mid"}, c.variables);
    EXPECT_EQ(got.exitStatus, 0);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, "");
  }
}

TEST_F(Interface, UsageErrorsConvertNothing) {
  put("song.mid");
  putSettings();
  const std::string tryHelp = "Try 'tonewarp --help' for more information.\n";
  struct UsageCase {
    std::vector<std::string> arguments;
    std::string error;
  };
  // clang-format off
  const UsageCase cases[] = {
      {{"song.mid", "set.cfg", "-x"},              "tonewarp: unknown option -x\n"},
      {{"--try-run", "song.mid", "set.cfg"},       "tonewarp: unknown option --try-run\n"},
      {{"song.mid", "set.cfg", "--keep"},          "tonewarp: option --keep is ambiguous\n"},
      {{"song.mid", "set.cfg", "-o"},              "tonewarp: option -o needs a value\n"},
      {{"song.mid", "set.cfg", "--output-dir"},    "tonewarp: option --output-dir needs a value\n"},
      {{"song.mid", "set.cfg", "--quiet=yes"},     "tonewarp: option --quiet=yes takes no value\n"},
      {{"song.mid", "set.cfg", "-f"},              "tonewarp: option -f needs a name\n"},
      {{"song.mid", "set.cfg", "/f"},              "tonewarp: option /f needs a name\n"},
      {{"song.mid", "set.cfg", "--output="},       "tonewarp: option --output= needs a name\n"},
      {{"song.mid", "set.cfg", "-d", ""},          "tonewarp: option -d needs a name\n"},
      {{"song.mid", "set.cfg", "-q", "-z"},        "tonewarp: unknown option -z\n"},
  };
  // clang-format on
  const Files before = e2e::filesUnder(dir.path());
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.error);
    const ProgramRun got = run(c.arguments);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.err, c.error + tryHelp);
    EXPECT_EQ(e2e::filesUnder(dir.path()), before);
  }
  // The same in Japanese.
  const ProgramRun japanese = run({"song.mid", "set.cfg", "-x"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(japanese.exitStatus, 1);
  EXPECT_EQ(japanese.err,
            "tonewarp: -x というオプションはありません。\n使い方は tonewarp --help で表示します。\n");
  EXPECT_EQ(e2e::filesUnder(dir.path()), before);
}

TEST_F(Interface, IgnoredArgumentsAreNamed) {
  put("song.mid");
  put("Karaoke.KAR");
  putSettings();
  const ProgramRun got = run({"song.mid", "gs2xg", "/nx", "Karaoke.KAR", "notes.txt", "set.cfg"});
  EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
  EXPECT_EQ(got.out, bannerLine + doneLine("song.mid") + doneLine("Karaoke.KAR"));
  EXPECT_EQ(got.err,
            "tonewarp: ignored: gs2xg is not a MIDI, settings or track file (.mid, .cfg, .trk)\n"
            "tonewarp: ignored: /nx is no option\n"
            "tonewarp: ignored: notes.txt is not a MIDI, settings or track file (.mid, .cfg, .trk)\n");
  EXPECT_EQ(readFile(path("Karaoke.KA_")), song);
}

TEST_F(Interface, EndOfOptionsAndOutputsThatAreInputs) {
  // "*.mid" expanded by a shell: a file named -fvictim.mid becomes an option
  // that names victim.mid as the output. That output is an input, so the run
  // is refused; after "--" the name is a file like any other.
  put("-fvictim.mid");
  put("victim.mid");
  putSettings();
  const Files before = e2e::filesUnder(dir.path());
  const ProgramRun unguarded = run({"set.cfg", "-fvictim.mid", "victim.mid"});
  EXPECT_EQ(unguarded.exitStatus, 1);
  EXPECT_EQ(unguarded.out, bannerLine);
  EXPECT_EQ(unguarded.err, en(Text::clashWithInput, "victim.mid", "victim.mid"));
  EXPECT_EQ(e2e::filesUnder(dir.path()), before);

  const ProgramRun guarded = run({"set.cfg", "--", "-fvictim.mid", "victim.mid"});
  EXPECT_EQ(guarded.exitStatus, 0) << guarded.out << guarded.err;
  EXPECT_EQ(guarded.out, bannerLine + doneLine("-fvictim.mid") + doneLine("victim.mid"));
  EXPECT_EQ(readFile(path("-fvictim.mi_")), song);
  EXPECT_EQ(readFile(path("victim.mi_")), song);
}

TEST_F(Interface, OutputDirLeavesTheInputsAlone) {
  makeDir("in");
  makeDir("other");
  makeDir("out");
  put("in/a.mid");
  put("in/B.MID", sharedChannel);
  put("other/a.mid", sharedChannel);  // the same base name as in/a.mid
  put("out/B.MID", bytesOf("an earlier result"));
  putSettings();
  const Files inputs = {{"in/B.MID", sharedChannel}, {"in/a.mid", song}, {"other/a.mid", sharedChannel}};

  const Bytes convertedSong = convertBytes(song, withSettings(settings)).output;
  const Bytes convertedShared = convertBytes(sharedChannel, withSettings(settings)).output;

  const ProgramRun got = run({"in/*.mid", "other/a.mid", "set.cfg", "--output-dir=out", "--template"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.out, bannerLine + doneLine("in/B.MID") + en(Text::sharedChannel) + doneLine("in/a.mid"));
  EXPECT_EQ(
      got.err,
      "tonewarp: warning: other/a.mid skipped: its output out/a.mid was written from an earlier input\n");
  Files files = e2e::filesUnder(dir.path());
  EXPECT_EQ(files["out/a.mid"], convertedSong);
  EXPECT_EQ(files["out/B.MID"], convertedShared);
  EXPECT_TRUE(files.count("out/a.GFC") == 1 && files.count("out/B.GFC") == 1);
  for (const auto& [name, bytes] : inputs) {
    EXPECT_EQ(files[name], bytes) << name;
  }
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"in/B.MID", "in/a.mid", "other/a.mid", "out/B.GFC", "out/B.MID",
                                             "out/a.GFC", "out/a.mid", "set.cfg"}));

  // A folder that is not there, or is no folder, ends the run before anything is converted.
  put("plain");
  const Files before = e2e::filesUnder(dir.path());
  const ProgramRun missing = run({"in/a.mid", "set.cfg", "-d", "gone"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.out, bannerLine);
  EXPECT_EQ(missing.err, "tonewarp: cannot write into folder gone: No such file or directory\n");
  const ProgramRun file = run({"in/a.mid", "set.cfg", "-dplain"});
  EXPECT_EQ(file.exitStatus, 1);
  EXPECT_EQ(file.err, "tonewarp: cannot write into folder plain: Not a directory\n");
  EXPECT_EQ(e2e::filesUnder(dir.path()), before);
}

TEST(KeepGoing, PastBrokenFilesInTheMiddle) {
  const Bytes converted = convertBytes(song, withSettings(settings)).output;
  auto folder = [](const TempDir& dir) {
    writeFile(dir.file("a.mid"), song);
    writeFile(dir.file("b.mid"), broken);
    writeFile(dir.file("c.mid"), Bytes{});  // empty: no Standard MIDI File
    writeFile(dir.file("d.mid"), song);
    writeFile(dir.file("set.cfg"), settings);
  };
  const std::string started = " converting   0%";
  {
    SCOPED_TRACE("without --keep-going the first failure ends the run");
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"*.mid", "set.cfg", "/cfg"});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, bannerLine + doneLine("a.mid") + "b.mid" + started + en(Text::noHeaderChunk, "b.mid"));
    EXPECT_EQ(readFile(dir.file("d.mid")), song);
  }
  for (const char* option : {"-k", "--keep-going"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"*.mid", "set.cfg", "/cfg", option});
    EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
    EXPECT_EQ(got.out, bannerLine + doneLine("a.mid") + "b.mid" + started + en(Text::noHeaderChunk, "b.mid") +
                           "c.mid" + started + en(Text::badMidiFile, "c.mid") + doneLine("d.mid"));
    EXPECT_EQ(got.err, "");
    // The broken files keep their bytes and get no template; nothing hidden is left.
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"a.GFC", "a.mi_", "a.mid", "b.mid", "c.mid",
                                                                  "d.GFC", "d.mi_", "d.mid", "set.cfg"}));
    EXPECT_EQ(readFile(dir.file("a.mid")), converted);
    EXPECT_EQ(readFile(dir.file("b.mid")), broken);
    EXPECT_EQ(readFile(dir.file("d.mid")), converted);
  }
  {
    SCOPED_TRACE("a settings file that cannot be read ends the run all the same");
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"*.mid", "missing.cfg", "-k"});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, bannerLine + "a.mid" + started + en(Text::settingsUnreadable, "missing.cfg"));
    EXPECT_EQ(
        got.err,
        "tonewarp: cannot open missing.cfg: No such file or directory\n"
        "tonewarp: places tried for missing.cfg: missing.cfg, /nonexistent-tonewarp-library/missing.cfg\n");
    EXPECT_EQ(readFile(dir.file("a.mid")), song);
  }
}

TEST(Quiet, ShowsOnlyFailuresAndWarnings) {
  TempDir dir;
  writeFile(dir.file("a.mid"), song);
  writeFile(dir.file("b.mid"), broken);
  writeFile(dir.file("duo.mid"), sharedChannel);
  writeFile(dir.file("set.cfg"), settings);
  const ProgramRun success = runIn(dir.path(), {"a.mid", "set.cfg", "-q", "-o", "result.smf"});
  EXPECT_EQ(success.exitStatus, 0);
  EXPECT_EQ(success.out, "");
  EXPECT_EQ(success.err, "");
  EXPECT_TRUE(fileExists(dir.file("result.smf")));

  // Without a progress line the messages neither open with a line end nor
  // leave the FORMAT 1 warning without its file's name.
  const ProgramRun mixed = runIn(dir.path(), {"*.mid", "set.cfg", "--quiet", "-k", "-d", "out", "notes.txt"});
  EXPECT_EQ(mixed.exitStatus, 1);
  EXPECT_EQ(mixed.out, "");
  EXPECT_EQ(mixed.err,
            "tonewarp: ignored: notes.txt is not a MIDI, settings or track file (.mid, .cfg, .trk)\n"
            "tonewarp: cannot write into folder out: No such file or directory\n");
  ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  const ProgramRun failures = runIn(dir.path(), {"*.mid", "set.cfg", "--quiet", "-k", "-d", "out"});
  EXPECT_EQ(failures.exitStatus, 2);
  EXPECT_EQ(failures.out,
            "File error b.mid: no MIDI header chunk.\n"
            "duo.mid: This FORMAT 1 SMF may not have been converted correctly.\n");
  EXPECT_EQ(failures.err, "");
  EXPECT_EQ(e2e::listing(dir.file("out")), (std::vector<std::string>{"a.mid", "duo.mid"}));

  const ProgramRun japanese = runIn(dir.path(), {"b.mid", "set.cfg", "-q", "-d", "out"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(japanese.exitStatus, 1);
  EXPECT_EQ(japanese.out, "ファイルエラー b.mid 。\n");

  // --help and --version are shown in any case.
  EXPECT_EQ(runIn(dir.path(), {"-q", "--version"}).out, bannerLine);
}

// Runs the program with standard output and error on a terminal (a pseudo
// terminal in raw mode, so that line ends stay as written) and returns all
// it wrote there.
std::string runOnTerminal(const std::string& dir, const std::vector<std::string>& arguments) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  const std::string slaveName = ptsname(master);
  std::vector<std::string> argvText = {TONEWARP_PROGRAM};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envText = environmentWith({english});
  std::vector<char*> argv, envp;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0 || chdir(dir.c_str()) != 0) _exit(125);
    termios mode{};
    if (tcgetattr(slave, &mode) == 0) {
      cfmakeraw(&mode);
      tcsetattr(slave, TCSANOW, &mode);
    }
    if (dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(125);
    close(slave);
    close(master);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::string written;
  char buffer[4096];
  // Reading ends with EIO once the child has closed the terminal.
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    written.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return written;
}

TEST(Terminal, ControlCharactersInNamesAreEscaped) {
  TempDir dir;
  const std::string name = "red\033[31m.mid";
  writeFile(dir.file(name), song);
  writeFile(dir.file("set.cfg"), settings);
  const std::string shown = runOnTerminal(dir.path(), {name, "set.cfg", "-o", "out.mid", "bell\007.txt"});
  EXPECT_EQ(
      shown,
      bannerLine +
          "tonewarp: ignored: bell\\007.txt is not a MIDI, settings or track file (.mid, .cfg, .trk)\n" +
          doneLine("red\\033[31m.mid"));
  // Into a file or a pipe the names go as they are.
  const ProgramRun piped = runIn(dir.path(), {name, "set.cfg", "-o", "out.mid"});
  EXPECT_EQ(piped.out, bannerLine + doneLine(name));
}

}  // namespace

}  // namespace tonewarp
