// tests/driver/options_test.cpp
#include "driver/options.h"

#include <gtest/gtest.h>

#include "support/conversion.h"

namespace tonewarp {

namespace {

Environment environmentWith(const std::string& settings, const std::string& newMidDir) {
  Environment environment;
  environment.settings = settings;
  environment.newMidDir = newMidDir;
  return environment;
}

struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  Environment environment;
  // expected
  OutputMode outputMode;
  std::string output;  // outputName or outputDir, by the mode
  std::string settingsName;
  std::vector<std::string> patterns;
};

TEST(CommandLine, OutputsPatternsAndSettings) {
  const Environment none;
  const Environment outDir = environmentWith("", "/srv/out");
  const Environment outDirSlash = environmentWith("", "/srv/out/");
  const Environment defaults = environmentWith("env.cfg", "");
  constexpr OutputMode inPlace = OutputMode::inPlace, named = OutputMode::toOutputName,
                       dir = OutputMode::toOutputDir;
  // clang-format off
  const OptionsCase cases[] = {
      {"nothing but options",      {"/b", "-p"},                  none,        inPlace, "",                 "",        {}},
      {"/n in the current dir",    {"a.mid", "/n"},               none,        named,   "NEW.MID",          "",        {"a.mid"}},
      {"/N and -n alike",          {"a.mid", "-N"},               none,        named,   "NEW.MID",          "",        {"a.mid"}},
      {"--new is /n",              {"--new"},                     outDir,      named,   "/srv/out/NEW.MID", "",        {}},
      {"/n joins SMF_NEWMIDDIR",   {"/n"},                        outDir,      named,   "/srv/out/NEW.MID", "",        {}},
      {"... with its own slash",   {"/n"},                        outDirSlash, named,   "/srv/out/NEW.MID", "",        {}},
      {"/f is not joined",         {"/fOUT.MID"},                 outDir,      named,   "OUT.MID",          "",        {}},
      {"/free is /f ree",          {"/free"},                     none,        named,   "ree",              "",        {}},
      {"-f takes an absolute name", {"-f/tmp/out.mid"},           none,        named,   "/tmp/out.mid",     "",        {}},
      {"-o and its value",         {"-o", "x.mid", "a.mid"},      outDir,      named,   "x.mid",            "",        {"a.mid"}},
      {"-o with the value joined", {"-ox.mid"},                   none,        named,   "x.mid",            "",        {}},
      {"--output=NAME",            {"--output=-x.mid"},           none,        named,   "-x.mid",           "",        {}},
      {"--output NAME",            {"--output", "--new"},         none,        named,   "--new",            "",        {}},
      {"-d DIR",                   {"-d", "out", "a.mid"},        none,        dir,     "out",              "",        {"a.mid"}},
      {"--output-dir=DIR",         {"--output-dir=/o/"},          none,        dir,     "/o/",              "",        {}},
      {"a unique beginning",       {"--output-d", "o", "--templ"}, none,       dir,     "o",                "",        {}},
      {"a later /f replaces /n",   {"/n", "/fX.MID"},             none,        named,   "X.MID",            "",        {}},
      {"a later -d replaces -o",   {"-o", "X.MID", "-d", "o"},    none,        dir,     "o",                "",        {}},
      {"a later /n replaces -d",   {"-d", "o", "/n"},             none,        named,   "NEW.MID",          "",        {}},
      {"/nx is ignored",           {"/nx", "a.mid"},              none,        inPlace, "",                 "",        {"a.mid"}},
      {"absolute paths are files", {"/home/me/a.mid", "/x.cfg"},  none,        inPlace, "",                 "/x.cfg",  {"/home/me/a.mid"}},
      {"/f.../x is a path",        {"/fdir/b.MID"},               none,        inPlace, "",                 "",        {"/fdir/b.MID"}},
      {"SMF_CONFIG by default",    {"a.mid"},                     defaults,    inPlace, "",                 "env.cfg", {"a.mid"}},
      {"a .cfg replaces it",       {"A.CFG", "a.mid", "b.cfg"},   defaults,    inPlace, "",                 "b.cfg",   {"a.mid"}},
      {"every MIDI file adds a pattern", {"b.MID", "x.smf", "*.Mid", "dir/a.mid", "k.KAR", "m.midi"}, none, inPlace, "", "",
       {"b.MID", "x.smf", "*.Mid", "dir/a.mid", "k.KAR", "m.midi"}},
      {"-- ends the options",      {"--", "-fvictim.mid", "/n", "--new"}, none, inPlace, "",                 "",        {"-fvictim.mid"}},
      {"options before -- count",  {"/n", "--", "-o.mid"},        none,        named,   "NEW.MID",          "",        {"-o.mid"}},
      {".rmi is a MIDI file too",  {"a.rmi", "*.RMI", "b.Mid"},   none,        inPlace, "",                 "",        {"a.rmi", "*.RMI", "b.Mid"}},
  };
  // clang-format on
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = readCommandLine(c.arguments, c.environment);
    EXPECT_EQ(line.request, Request::convert);
    EXPECT_EQ(line.outputMode, c.outputMode);
    EXPECT_EQ(c.outputMode == dir ? line.outputDir : line.outputName, c.output);
    EXPECT_EQ(line.settingsName, c.settingsName);
    EXPECT_EQ(line.inputPatterns, c.patterns);
  }
}

TEST(CommandLine, ConversionFlagsByWordAndByLongOption) {
  const CommandLine none = readCommandLine({"a.mid"}, {});
  EXPECT_FALSE(none.options.mergeRhythmToCh10);
  EXPECT_FALSE(none.options.bankSelectException);
  EXPECT_FALSE(none.options.pedalToNotes);
  EXPECT_FALSE(none.options.keepMacBinary);
  EXPECT_FALSE(none.writeTemplate);
  EXPECT_FALSE(none.keepGoing);
  EXPECT_FALSE(none.quiet);

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/JV", "-b", "/P", "-MAC", "/Cfg", "-k", "-q"},
        std::vector<std::string>{"--merge-rhythm", "--bank-exception", "--pedal-to-notes", "--keep-macbinary",
                                 "--template", "--keep-going", "--quiet"},
        std::vector<std::string>{"--MERGE", "--bank", "--ped", "--keep-m", "--t", "--keep-g", "--Q"}}) {
    SCOPED_TRACE(arguments.front());
    const CommandLine all = readCommandLine(arguments, {});
    EXPECT_EQ(all.request, Request::convert);
    EXPECT_TRUE(all.options.mergeRhythmToCh10);
    EXPECT_TRUE(all.options.bankSelectException);
    EXPECT_TRUE(all.options.pedalToNotes);
    EXPECT_TRUE(all.options.keepMacBinary);
    EXPECT_TRUE(all.writeTemplate);
    EXPECT_TRUE(all.keepGoing);
    EXPECT_TRUE(all.quiet);
    EXPECT_EQ(all.outputMode, OutputMode::inPlace);
  }

  EXPECT_FALSE(readCommandLine({"a.mid"}, {}).replaceBackup);
  EXPECT_TRUE(readCommandLine({"a.mid", "--replace-backup"}, {}).replaceBackup);
  EXPECT_TRUE(readCommandLine({"--REPLACE-BACKUP"}, {}).replaceBackup);
  EXPECT_EQ(readCommandLine({"-replace-backup"}, {}).request, Request::usageError);
}

// /jv and --no-merge-rhythm ask the opposite: the later one decides.
TEST(CommandLine, RhythmMergeAndResetOptions) {
  const CommandLine none = readCommandLine({"a.mid"}, {});
  EXPECT_FALSE(none.options.keepRhythmApart);
  EXPECT_FALSE(none.options.addReset);
  EXPECT_EQ(none.options.resetGapMs, 0);

  const CommandLine apart = readCommandLine({"/jv", "--no-merge-rhythm"}, {});
  EXPECT_TRUE(apart.options.keepRhythmApart);
  EXPECT_FALSE(apart.options.mergeRhythmToCh10);
  const CommandLine mergedAgain = readCommandLine({"--NO-MERGE", "/jv"}, {});
  EXPECT_FALSE(mergedAgain.options.keepRhythmApart);
  EXPECT_TRUE(mergedAgain.options.mergeRhythmToCh10);

  const CommandLine resets = readCommandLine({"--add-reset", "--reset-gap=50"}, {});
  EXPECT_EQ(resets.request, Request::convert);
  EXPECT_TRUE(resets.options.addReset);
  EXPECT_EQ(resets.options.resetGapMs, 50);
  EXPECT_EQ(readCommandLine({"--reset-gap", "10000"}, {}).options.resetGapMs, 10000);
  EXPECT_EQ(readCommandLine({"--reset-gap=0"}, {}).options.resetGapMs, 0);
}

TEST(CommandLine, TrackFilesInOrder) {
  const CommandLine line = readCommandLine({"one.trk", "a.mid", "/abs/two.TRK"}, {});
  EXPECT_EQ(line.trackFileNames, (std::vector<std::string>{"one.trk", "/abs/two.TRK"}));
}

TEST(CommandLine, IgnoredArgumentsAreRecordedInOrder) {
  using Kind = IgnoredArgument::Kind;
  const CommandLine line =
      readCommandLine({"gs2xg", "/nx", "a.mid", "A.GFC", "/tmp", "song.mid.bak", "", "--", "/n"}, {});
  EXPECT_EQ(line.request, Request::convert);
  const std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::unknownFile, "gs2xg"}, {Kind::optionWord, "/nx"},           {Kind::unknownFile, "A.GFC"},
      {Kind::optionWord, "/tmp"},   {Kind::unknownFile, "song.mid.bak"}, {Kind::unknownFile, ""},
      {Kind::unknownFile, "/n"},  // after "--", a file name
  };
  ASSERT_EQ(line.ignored.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(line.ignored[i].kind, expected[i].first);
    EXPECT_EQ(line.ignored[i].argument, expected[i].second);
  }
}

TEST(CommandLine, UsageErrors) {
  struct UsageCase {
    std::vector<std::string> arguments;
    UsageError error;
    std::string argument;
  };
  // clang-format off
  const UsageCase cases[] = {
      {{"a.mid", "-x"},            UsageError::unknownOption,   "-x"},
      {{"--try-run", "a.mid"},     UsageError::unknownOption,   "--try-run"},
      {{"-"},                      UsageError::unknownOption,   "-"},
      {{"-help"},                  UsageError::unknownOption,   "-help"},  // no word, no long option
      {{"-kq"},                    UsageError::unknownOption,   "-kq"},    // letters are given one by one
      {{"-K"},                     UsageError::unknownOption,   "-K"},     // and exactly
      {{"--=x"},                   UsageError::unknownOption,   "--=x"},
      {{"--keep"},                 UsageError::ambiguousOption, "--keep"},
      {{"--out=x.mid"},            UsageError::ambiguousOption, "--out=x.mid"},
      {{"a.mid", "-o"},            UsageError::missingValue,    "-o"},
      {{"--output-dir"},           UsageError::missingValue,    "--output-dir"},
      {{"--quiet=yes"},            UsageError::unexpectedValue, "--quiet=yes"},
      {{"--new=X.MID"},            UsageError::unexpectedValue, "--new=X.MID"},
      {{"-f"},                     UsageError::emptyName,       "-f"},
      {{"/f"},                     UsageError::emptyName,       "/f"},
      {{"--output="},              UsageError::emptyName,       "--output="},
      {{"-o", ""},                 UsageError::emptyName,       "-o"},
      {{"--output-dir", ""},       UsageError::emptyName,       "--output-dir"},
      {{"-y", "-z"},               UsageError::unknownOption,   "-y"},     // the first one is reported
      {{"--reset-gap=-5"},         UsageError::badResetGap,     "--reset-gap=-5"},
      {{"--reset-gap=10001"},      UsageError::badResetGap,     "--reset-gap=10001"},
      {{"--reset-gap=50ms"},       UsageError::badResetGap,     "--reset-gap=50ms"},
      {{"--reset-gap="},           UsageError::badResetGap,     "--reset-gap="},
      {{"--reset-gap"},            UsageError::missingValue,    "--reset-gap"},
      {{"--add-reset=1"},          UsageError::unexpectedValue, "--add-reset=1"},
  };
  // clang-format on
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.argument);
    const CommandLine line = readCommandLine(c.arguments, {});
    EXPECT_EQ(line.request, Request::usageError);
    EXPECT_EQ(line.usageError, c.error);
    EXPECT_EQ(line.errorArgument, c.argument);
  }
}

TEST(CommandLine, HelpAndVersion) {
  struct RequestCase {
    std::vector<std::string> arguments;
    Request request;
  };
  // clang-format off
  const RequestCase cases[] = {
      {{"--help"}, Request::help},       {{"-h"}, Request::help},       {{"/?"}, Request::help},
      {{"--HELP"}, Request::help},       {{"/H"}, Request::help},       {{"--he"}, Request::help},
      {{"--version"}, Request::version}, {{"-V"}, Request::version},    {{"-v"}, Request::version},
      {{"--vers"}, Request::version},
      {{"a.mid", "-V", "--help"}, Request::version},                    // the first one decides
      {{"--help", "-x"}, Request::help},
      {{"-x", "--help"}, Request::usageError},
      {{"/version"}, Request::convert},                                 // an unknown word, ignored
      {{"--", "--help"}, Request::convert},
  };
  // clang-format on
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(readCommandLine(c.arguments, {}).request, c.request);
  }
}

TEST(SettingsLibrary, DirectoriesInSearchOrder) {
  const std::string configured = "/usr/local/share/tonewarp/cfg";
  // clang-format off
  const struct { const char* name; std::string variable, program; std::vector<std::string> dirs; } cases[] = {
      {"the variable alone",     "/my/cfg", "/opt/tw/bin/tonewarp", {"/my/cfg"}},
      {"beside the program",     "",        "/opt/tw/bin/tonewarp", {"/opt/tw/share/tonewarp/cfg", configured}},
      {"the same place once",    "",        "/usr/local/bin/tonewarp", {configured}},
      {"a program at the root",  "",        "/tonewarp",            {"/share/tonewarp/cfg", configured}},
      {"one level down",         "",        "/bin/tonewarp",        {"/share/tonewarp/cfg", configured}},
      {"no program path",        "",        "",                     {configured}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settingsLibraryDirs(c.variable, c.program, configured), c.dirs);
  }
  EXPECT_EQ(settingsLibraryDirs("", "/opt/tw/bin/tonewarp", ""),
            std::vector<std::string>{"/opt/tw/share/tonewarp/cfg"});
}

TEST(SettingsLibrary, LooksUpBareNamesThatDoNotExist) {
  TempDir first;
  TempDir second;
  TempDir here;
  writeFile(first.file("gs2xg.cfg"), std::string("x"));
  writeFile(second.file("gs2xg.cfg"), std::string("x"));
  writeFile(second.file("only.cfg"), std::string("x"));
  writeFile(first.file("song.trk"), std::string("x"));
  writeFile(here.file("local.cfg"), std::string("x"));
  const std::vector<std::string> both = {first.path(), second.path() + "/"};
  // clang-format off
  const struct { std::string name; std::vector<std::string> dirs; std::string path; std::vector<std::string> tried; } cases[] = {
      {"gs2xg.cfg",   both,            first.file("gs2xg.cfg"), {"gs2xg.cfg", first.file("gs2xg.cfg")}},
      {"GS2XG.CFG",   both,            first.file("gs2xg.cfg"), {"GS2XG.CFG", first.file("GS2XG.CFG")}},  // any case
      {"only.cfg",    both,            second.file("only.cfg"),
       {"only.cfg", first.file("only.cfg"), second.file("only.cfg")}},
      {"song.trk",    both,            first.file("song.trk"),  {"song.trk", first.file("song.trk")}},
      {"missing.cfg", both,            "missing.cfg",
       {"missing.cfg", first.file("missing.cfg"), second.file("missing.cfg")}},
      {"gs2xg.cfg",   {},              "gs2xg.cfg",             {"gs2xg.cfg"}},               // no library
      {"gs2xg.cfg",   {"", first.path()}, first.file("gs2xg.cfg"), {"gs2xg.cfg", first.file("gs2xg.cfg")}},
      {"./gs2xg.cfg", both,            "./gs2xg.cfg",           {"./gs2xg.cfg"}},             // a directory part
      {here.file("local.cfg"), both,   here.file("local.cfg"),  {here.file("local.cfg")}},    // exists as given
      {"",            both,            "",                      {""}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LibraryLookup lookup = lookUpInLibrary(c.name, c.dirs);
    EXPECT_EQ(lookup.given, c.name);
    EXPECT_EQ(lookup.path, c.path);
    EXPECT_EQ(lookup.tried, c.tried);
  }
}

}  // namespace

}  // namespace tonewarp
