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

// Locale of most runs in these tests; a case that needs the Japanese console passes other
// variables.
const std::string english = "LANG=en_US.UTF-8";
// Taken from the program's own message table, so these tests check where the title appears and not
// how it is worded. It opens every normal run, and --quiet drops it from conversions.
const std::string bannerLine = consoleText(ConsoleLanguage::english, Text::title);

// The child's environment: a locale, PATH, a settings library that does not
// exist, and the sanitizer options of this process.
std::vector<std::string> environmentWith(const std::vector<std::string>& variables) {
  // The whole environment is given, so the locale and settings library of whoever runs the tests
  // do not leak in. As the library does not exist, a settings name resolves only in the working
  // directory, and the library shows up as the second place tried in the error text.
  std::vector<std::string> environment = e2e::withSanitizerOptions(
      {"PATH=/usr/bin:/bin", "TONEWARP_SETTINGS_DIR=/nonexistent-tonewarp-library"});
  // Without variables no locale is set at all, which is a case of its own in
  // LocaleChoosesTheLanguage.
  environment.insert(environment.end(), variables.begin(), variables.end());
  return environment;
}

ProgramRun runIn(const std::string& dir, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& variables = {english}) {
  return e2e::runIn(dir, arguments, environmentWith(variables));
}

bool isAscii(const std::string& text) {
  // A byte of UTF-8 or Shift_JIS text with its top bit set is enough to fail. The mask works
  // whether char is signed or not.
  return std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

std::string en(Text text, const std::vector<std::string>& marks = {}) {
  return formatText(consoleText(ConsoleLanguage::english, text), marks);
}
const std::string tryHelp = en(Text::tryHelp);
// A file's line on a terminal: the percentage, then "done" over it.
std::string doneLine(const std::string& name) {
  return name + ": converting   0%" + std::string(15, '\b') + "done" + std::string(11, ' ') + "\n";
}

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
// Two tracks on one channel, the second changing its tone at bar 20 while the
// first plays: converted, with the warning that names them.
const Bytes sharedChannel =
    smfFile({hex("00 90 3C 40  60 80 3C 40  B9 00 90 3E 40  60 80 3E 40  00 FF 2F 00"),
             hex("B9 00 C0 07  00 FF 2F 00")});
std::string sharedWarning(const std::string& name) {
  return en(Text::sharedChannel, {name, "1", "2", "7296", "1"});
}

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
      {"no arguments",       {},                                                   1},
      {"help",               {"--help"},                                           0},
      {"version",            {"--version"},                                        0},
      {"a usage error",      {"-x"},                                               1},
      {"ignored arguments",  {"set.cfg", "--", "-q"},                              1},
      {"a conversion",       {"song.mid", "set.cfg", "-o", "out.mid", "--template", "--report"}, 0},
      {"the shared channel warning", {"duo.mid", "set.cfg", "-o", "out.mid"},      0},
      {"failures and warnings", {"*.mid", "set.cfg", "-k", "-d", "sub", "--report"}, 2},
      {"no settings",        {"song.mid", "-o", "out.mid"},                        1},
      {"no output folder",   {"song.mid", "set.cfg", "-d", "gone"},                1},
  };
  // clang-format on
  for (const EnglishCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun got = run(c.arguments);
    EXPECT_EQ(got.exitStatus, c.status) << got.out << got.err;
    EXPECT_TRUE(isAscii(got.out)) << got.out;
    EXPECT_TRUE(isAscii(got.err)) << got.err;
    EXPECT_EQ(got.out.find("MS-DOS"), std::string::npos);
    EXPECT_EQ(got.out.find('\b'), std::string::npos);  // no progress off a terminal
  }
  // Off a terminal a conversion shows nothing, and a warning goes to standard error.
  const ProgramRun converted = run({"song.mid", "set.cfg", "-o", "out.mid"});
  EXPECT_EQ(converted.out + converted.err, "");
  const ProgramRun shared = run({"duo.mid", "set.cfg", "-o", "out.mid"});
  EXPECT_EQ(shared.out, "");
  EXPECT_EQ(shared.err, sharedWarning("duo.mid"));
  const ProgramRun version = run({"--version"});
  EXPECT_EQ(version.out, en(Text::versionLines));
}

// The console bytes on a terminal in each language: the title, then the
// name, the word and the percentage, and the end written back over them.
TEST_F(Interface, LocaleChoosesTheLanguage) {
  put("song.mid");
  putSettings();
  // 変換中, a blank and "  0%": eleven columns, and コンバート終了 over them.
  const std::string shiftJisRun = std::string(consoleText(ConsoleLanguage::japaneseShiftJis, Text::title)) +
                                  "song.mid \x95\xCF\x8A\xB7\x92\x86   "
                                  "0%\b\b\b\b\b\b\b\b\b\b\b\x83R\x83\x93\x83o\x81[\x83g\x8FI\x97\xB9\n";
  const std::string utf8Run = "tonewarp " TONEWARP_VERSION
                              " - MIDI音源相互補正ユーティリティ「TONEWARP」\n"
                              "song.mid 変換中   0%\b\b\b\b\b\b\b\b\b\b\bコンバート終了\n";
  const std::string englishRun = bannerLine + doneLine("song.mid");
  struct LocaleCase {
    std::vector<std::string> variables;
    std::string out;
  };
  // clang-format off
  const LocaleCase cases[] = {
      {{"LC_ALL=C"},                                   englishRun},
      {{"LANG=POSIX"},                                 englishRun},
      {{},                                             englishRun},   // no locale at all
      {{"LC_ALL=C.UTF-8"},                             englishRun},
      {{"LANG=ja_JP.SJIS"},                            shiftJisRun},
      {{"LANG=ja_JP.UTF-8"},                           utf8Run},
      {{"LANG=en_US.UTF-8"},                           englishRun},
      {{"LC_ALL=de_DE.UTF-8", "LANG=ja_JP.UTF-8"},     englishRun},   // LC_ALL before LANG
      {{"LC_MESSAGES=fr_FR", "LANG=ja_JP.UTF-8"},      englishRun},
      {{"LANGUAGE=en", "LC_ALL=ja_JP.UTF-8"},          englishRun},   // LANGUAGE first...
      {{"LANGUAGE=ja", "LC_ALL=en_US.UTF-8"},          utf8Run},
      {{"LANGUAGE=ja", "LC_ALL=C.UTF-8"},              englishRun},   // ...unless the locale is C
      {{"LANGUAGE=", "LC_ALL=", "LANG=en_GB.UTF-8"},   englishRun},   // empty values do not count
  };
  // clang-format on
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.variables.empty() ? "none" : c.variables.front());
    e2e::RunOptions options;
    options.workDir = dir.path();
    options.environment = environmentWith(c.variables);
    options.console = e2e::Console::terminal;
    const ProgramRun got = e2e::runProgram({"song.mid", "set.cfg", "-o", "out.mid"}, options);
    EXPECT_EQ(got.exitStatus, 0);
    std::string written = got.out;  // the terminal turned each line end into CR LF
    for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at))
      written.erase(at, 1);
    EXPECT_EQ(written, c.out);
  }
}

// Each bad word, end to end: status 1, nothing converted or written, nothing
// on standard output, and on standard error the reason and where the help
// is (what each word gives in the reader is CommandLine.UsageErrors').
TEST_F(Interface, UsageErrorsConvertNothing) {
  put("a.mid");
  put("b.mid");
  putSettings();
  struct UsageCase {
    std::vector<std::string> arguments;
    std::string error;
  };
  // clang-format off
  const UsageCase cases[] = {
      {{"a.mid", "set.cfg", "-x"},              en(Text::unknownOption, {"-x"})},
      {{"--try-run", "a.mid", "set.cfg"},       en(Text::unknownOption, {"--try-run"})},
      {{"a.mid", "set.cfg", "/nx"},             en(Text::unknownOption, {"/nx"})},
      {{"a.mid", "set.cfg", "-kx"},             en(Text::unknownOption, {"-kx"})},
      {{"a.mid", "set.cfg", "-q", "-z"},        en(Text::unknownOption, {"-z"})},
      {{"a.mid", "set.cfg", "-force"},          en(Text::longOptionWithOneDash, {"-force", "--force"})},
      {{"a.mid", "set.cfg", "-output=b.mid"},   en(Text::longOptionWithOneDash, {"-output=b.mid", "--output=b.mid"})},
      {{"a.mid", "set.cfg", "-output-dir=out"}, en(Text::longOptionWithOneDash, {"-output-dir=out", "--output-dir=out"})},
      {{"a.mid", "set.cfg", "-dry-run"},        en(Text::longOptionWithOneDash, {"-dry-run", "--dry-run"})},
      {{"a.mid", "set.cfg", "/free"},           en(Text::gluedNameNotMidi, {"/free", "ree", "ree"})},
      {{"a.mid", "set.cfg", "-oresult"},        en(Text::gluedNameNotMidi, {"-oresult", "result", "result"})},
      {{"a.mid", "set.cfg", "--keep"},          en(Text::ambiguousOption, {"--keep", "--keep-macbinary --keep-going"})},
      {{"a.mid", "set.cfg", "-o"},              en(Text::missingValue, {"-o"})},
      {{"a.mid", "set.cfg", "--output-dir"},    en(Text::missingValue, {"--output-dir"})},
      {{"a.mid", "set.cfg", "--report-json", "-q"},
       en(Text::valueIsOption, {"--report-json", "-q", "--report-json", "-q"})},
      {{"a.mid", "set.cfg", "--quiet=yes"},     en(Text::unexpectedValue, {"--quiet=yes"})},
      {{"a.mid", "set.cfg", "-f"},              en(Text::emptyName, {"-f"})},
      {{"a.mid", "set.cfg", "/f"},              en(Text::emptyName, {"/f"})},
      {{"a.mid", "set.cfg", "--output="},       en(Text::emptyName, {"--output="})},
      {{"a.mid", "set.cfg", "-d", ""},          en(Text::emptyName, {"-d"})},
      {{"a.mid", "set.cfg", "-o", ""},          en(Text::emptyName, {"-o"})},
      {{"a.mid", "set.cfg", ""},                en(Text::emptyArgument)},
      {{"a.mid", "set.cfg", "set2.cfg"},        en(Text::secondSettings, {"set2.cfg", "set.cfg"})},
      {{"a.mid", "set.cfg", "x.cgf"},           en(Text::noSuchArgument, {"x.cgf"})},
      {{"a.mid", "b.mid", "set.cfg", "-o", "both.mid"}, en(Text::oneOutputManyInputs, {"both.mid", "2"})},
      {{"*.mid", "set.cfg", "--new"},           en(Text::oneOutputManyInputs, {"NEW.MID", "2"})},
      {{"--check"},                             en(Text::checkNeedsSettings)},
      {{"--check", "a.mid"},                    en(Text::checkTakesSettings, {"a.mid"})},
      {{"--check", "set.cfg", "a.mid"},         en(Text::checkTakesSettings, {"a.mid"})},
  };
  // clang-format on
  const Files before = e2e::filesUnder(dir.path());
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.error);
    const ProgramRun got = run(c.arguments);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.error + tryHelp);
    EXPECT_EQ(e2e::filesUnder(dir.path()), before);
    EXPECT_EQ(e2e::listing(dir.path()).size(), before.size());  // no hidden file left
  }
  // The same in Japanese.
  const ProgramRun japanese = run({"a.mid", "set.cfg", "-x"}, {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_EQ(japanese.exitStatus, 1);
  EXPECT_EQ(japanese.err,
            "tonewarp: -x: そのようなオプションはありません\n詳しくは「tonewarp --help」で表示します。\n");
  EXPECT_EQ(e2e::filesUnder(dir.path()), before);
}

TEST_F(Interface, IgnoredArgumentsAreNamed) {
  put("song.mid");
  put("Karaoke.KAR");
  put("notes.txt", bytesOf("a text, no song"));
  putSettings();
  const ProgramRun got = run({"song.mid", "Karaoke.KAR", "notes.txt", "set.cfg"});
  EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, en(Text::ignoredFile, {"notes.txt"}));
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
  EXPECT_EQ(unguarded.out, "");
  EXPECT_EQ(unguarded.err,
            en(Text::clashWithInput, {"victim.mid", en(Text::nameOutput), "victim.mid"}) + tryHelp);
  EXPECT_EQ(e2e::filesUnder(dir.path()), before);

  const ProgramRun guarded = run({"set.cfg", "--", "-fvictim.mid", "victim.mid"});
  EXPECT_EQ(guarded.exitStatus, 0) << guarded.out << guarded.err;
  EXPECT_EQ(guarded.out + guarded.err, "");
  EXPECT_EQ(readFile(path("-fvictim.mi_")), song);
  EXPECT_EQ(readFile(path("victim.mi_")), song);
}

TEST_F(Interface, OneOutputNameAndManyInputsIsAUsageError) {
  // One output name and several inputs: refused before anything is read
  // (an output that names an input is write_plan_test.cpp's).
  struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
  };
  // clang-format off
  const RefusedCase cases[] = {
      {"another input",        {"a.mid", "b.mid", "-o", "b.mid"},
       en(Text::oneOutputManyInputs, {"b.mid", "2"}) + tryHelp},
      {"/n with NEW.MID among the inputs", {"*.mid", "/n"},
       en(Text::oneOutputManyInputs, {"NEW.MID", "3"}) + tryHelp},
  };
  // clang-format on
  put("a.mid");
  put("b.mid", sharedChannel);
  put("NEW.MID", bytesOf("an earlier result, converted again"));
  putSettings();
  const Files before = e2e::filesUnder(dir.path());
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("set.cfg");
    const ProgramRun got = run(arguments);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.error);
    EXPECT_EQ(e2e::filesUnder(dir.path()), before);
  }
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

  // out/B.MID was there before: only --force replaces it.
  const ProgramRun got =
      run({"in/*.mid", "other/a.mid", "set.cfg", "--output-dir=out", "--template", "--force"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, sharedWarning("in/B.MID") + en(Text::sameOutputName, {"other/a.mid", "out/a.mid"}));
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
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, en(Text::outputDirUnusable, {"gone", "No such file or directory"}));
  const ProgramRun file = run({"in/a.mid", "set.cfg", "-dplain"});
  EXPECT_EQ(file.exitStatus, 1);
  EXPECT_EQ(file.err, en(Text::outputDirUnusable, {"plain", "Not a directory"}));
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
  {
    SCOPED_TRACE("without --keep-going the first failure ends the run");
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"*.mid", "set.cfg", "/cfg"});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, en(Text::noHeaderChunk, {"b.mid"}));
    EXPECT_EQ(readFile(dir.file("d.mid")), song);
  }
  for (const char* option : {"-k", "--keep-going"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"*.mid", "set.cfg", "/cfg", option});
    EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, en(Text::noHeaderChunk, {"b.mid"}) + en(Text::notMidiFile, {"c.mid"}));
    // The broken files keep their bytes and get no template; nothing hidden is left.
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"a.GFC", "a.mi_", "a.mid", "b.mid", "c.mid",
                                                                  "d.GFC", "d.mi_", "d.mid", "set.cfg"}));
    EXPECT_EQ(readFile(dir.file("a.mid")), converted);
    EXPECT_EQ(readFile(dir.file("b.mid")), broken);
    EXPECT_EQ(readFile(dir.file("d.mid")), converted);
  }
  {
    // Each in its place among the files: the others are converted.
    SCOPED_TRACE("with --keep-going a name or a pattern that finds no file is a failed file");
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"a.mid", "gone.mid", "x*.mid", "no/*.mid", "d.mid", "set.cfg",
                                              "-k", "--report-json=r.json"});
    EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, en(Text::cannotOpen, {"gone.mid", "No such file or directory"}) +
                           en(Text::noMatch, {"x*.mid"}) +
                           en(Text::cannotOpen, {"no", "No such file or directory"}));
    EXPECT_EQ(readFile(dir.file("a.mid")), converted);
    EXPECT_EQ(readFile(dir.file("d.mid")), converted);
    const std::string records = e2e::readText(dir.file("r.json"));
    for (const auto& [name, code] : {std::pair<std::string, std::string>{"gone.mid", "input_unreadable"},
                                     {"x*.mid", "no_match"},
                                     {"no/*.mid", "input_unreadable"}}) {
      EXPECT_TRUE(e2e::contains(
          records, "{\"input\":\"" + name + "\",\"output\":null,\"result\":1,\"code\":\"" + code + "\""))
          << records;
    }
    // Without it the run ends before anything is converted.
    const ProgramRun stopped = runIn(dir.path(), {"b.mid", "gone.mid", "set.cfg"});
    EXPECT_EQ(stopped.exitStatus, 1);
    EXPECT_EQ(stopped.err, en(Text::cannotOpen, {"gone.mid", "No such file or directory"}));
  }
  {
    SCOPED_TRACE("a settings file that cannot be read ends the run before the first file");
    TempDir dir;
    folder(dir);
    const ProgramRun got = runIn(dir.path(), {"*.mid", "missing.cfg", "-k"});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, en(Text::cannotOpen, {"missing.cfg", "No such file or directory"}) +
                           en(Text::placesTried,
                              {"missing.cfg", "missing.cfg, /nonexistent-tonewarp-library/missing.cfg"}));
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

  // Each diagnostic names its file.
  writeFile(dir.file("notes.txt"), bytesOf("a text"));
  const ProgramRun mixed = runIn(dir.path(), {"*.mid", "set.cfg", "--quiet", "-k", "-d", "out", "notes.txt"});
  EXPECT_EQ(mixed.exitStatus, 1);
  EXPECT_EQ(mixed.out, "");
  EXPECT_EQ(mixed.err, en(Text::ignoredFile, {"notes.txt"}) +
                           en(Text::outputDirUnusable, {"out", "No such file or directory"}));
  ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  const ProgramRun failures = runIn(dir.path(), {"*.mid", "set.cfg", "--quiet", "-k", "-d", "out"});
  EXPECT_EQ(failures.exitStatus, 2);
  EXPECT_EQ(failures.out, "");
  EXPECT_EQ(failures.err, en(Text::noHeaderChunk, {"b.mid"}) + sharedWarning("duo.mid"));
  EXPECT_EQ(e2e::listing(dir.file("out")), (std::vector<std::string>{"a.mid", "duo.mid"}));

  const ProgramRun japanese =
      runIn(dir.path(), {"b.mid", "set.cfg", "-q", "-d", "out"}, {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_EQ(japanese.exitStatus, 1);
  EXPECT_EQ(japanese.err,
            "tonewarp: b.mid: MIDI ファイルではありません（M で始まりますが MThd ではありません）\n");

  // --help and --version are shown in any case.
  EXPECT_EQ(runIn(dir.path(), {"-q", "--version"}).out, en(Text::versionLines));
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
  writeFile(dir.file("bell\007.txt"), bytesOf("a text"));
  const std::string shown = runOnTerminal(dir.path(), {name, "set.cfg", "-o", "out.mid", "bell\007.txt"});
  EXPECT_EQ(shown, en(Text::ignoredFile, {"bell\\007.txt"}) + bannerLine + doneLine("red\\033[31m.mid"));
  // Into a file or a pipe the names go as they are.
  const ProgramRun piped = runIn(dir.path(), {name, "set.cfg", "-o", "out.mid", "--report"});
  EXPECT_EQ(piped.out.rfind(name + ": done\n", 0), 0u) << piped.out;
}

}  // namespace

}  // namespace tonewarp
