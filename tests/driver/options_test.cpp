// tests/driver/options_test.cpp
#include "driver/options.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  Environment environment;
  // expected
  bool inPlace;
  std::string outputName;
  std::string settingsName;
  std::vector<std::string> patterns;
};

TEST(CommandLine, OutputsPatternsAndSettings) {
  const Environment none;
  const Environment outDir{"", "/srv/out", ""};
  const Environment outDirSlash{"", "/srv/out/", ""};
  const Environment defaults{"env.cfg", "", ""};
  // clang-format off
  const OptionsCase cases[] = {
      {"nothing but options",      {"/b", "-p"},                  none,        true,  "",                 "",        {}},
      {"/n in the current dir",    {"a.mid", "/n"},               none,        false, "NEW.MID",          "",        {"a.mid"}},
      {"/N and -n alike",          {"a.mid", "-N"},               none,        false, "NEW.MID",          "",        {"a.mid"}},
      {"/n joins SMF_NEWMIDDIR",   {"/n"},                        outDir,      false, "/srv/out/NEW.MID", "",        {}},
      {"... with its own slash",   {"/n"},                        outDirSlash, false, "/srv/out/NEW.MID", "",        {}},
      {"/f is not joined",         {"/fOUT.MID"},                 outDir,      false, "OUT.MID",          "",        {}},
      {"/free is /f ree",          {"/free"},                     none,        false, "ree",              "",        {}},
      {"/f alone: empty name",     {"/f"},                        none,        false, "",                 "",        {}},
      {"-f takes an absolute name", {"-f/tmp/out.mid"},           none,        false, "/tmp/out.mid",     "",        {}},
      {"a later /f replaces /n",   {"/n", "/fX.MID"},             none,        false, "X.MID",            "",        {}},
      {"/nx is ignored",           {"/nx", "a.mid"},              none,        true,  "",                 "",        {"a.mid"}},
      {"absolute paths are files", {"/home/me/a.mid", "/x.cfg"},  none,        true,  "",                 "/x.cfg",  {"/home/me/a.mid"}},
      {"/f.../x is a path",        {"/fdir/b.MID"},               none,        true,  "",                 "",        {"/fdir/b.MID"}},
      {"SMF_CONFIG by default",    {"a.mid"},                     defaults,    true,  "",                 "env.cfg", {"a.mid"}},
      {"a .cfg replaces it",       {"A.CFG", "a.mid", "b.cfg"},   defaults,    true,  "",                 "b.cfg",   {"a.mid"}},
      {"every .mid adds a pattern", {"b.MID", "x.smf", "*.Mid", "dir/a.mid"}, none, true, "",            "",        {"b.MID", "*.Mid", "dir/a.mid"}},
      {"other extensions ignored", {"A.GFC", "song", "song.mid.bak"}, none,    true,  "",                 "",        {}},
      {".rmi is a MIDI file too",  {"a.rmi", "*.RMI", "b.Mid"},   none,        true,  "",                 "",        {"a.rmi", "*.RMI", "b.Mid"}},
  };
  // clang-format on
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = readCommandLine(c.arguments, c.environment);
    EXPECT_EQ(line.request, Request::convert);
    EXPECT_EQ(line.inPlace, c.inPlace);
    EXPECT_EQ(line.outputName, c.outputName);
    EXPECT_EQ(line.settingsName, c.settingsName);
    EXPECT_EQ(line.inputPatterns, c.patterns);
  }
}

TEST(CommandLine, ConversionFlags) {
  const CommandLine none = readCommandLine({"a.mid"}, {});
  EXPECT_FALSE(isOn(none.options.mergeRhythmToCh10));
  EXPECT_FALSE(isOn(none.options.bankSelectException));
  EXPECT_FALSE(isOn(none.options.pedalToNotes));
  EXPECT_FALSE(isOn(none.options.keepMacBinary));
  EXPECT_FALSE(none.writeTemplate);

  const CommandLine all = readCommandLine({"/JV", "-b", "/P", "-MAC", "/Cfg"}, {});
  EXPECT_TRUE(isOn(all.options.mergeRhythmToCh10));
  EXPECT_TRUE(isOn(all.options.bankSelectException));
  EXPECT_TRUE(isOn(all.options.pedalToNotes));
  EXPECT_TRUE(isOn(all.options.keepMacBinary));
  EXPECT_TRUE(all.writeTemplate);
  EXPECT_TRUE(all.inPlace);

  EXPECT_FALSE(none.replaceBackup);
  EXPECT_TRUE(readCommandLine({"a.mid", "--replace-backup"}, {}).replaceBackup);
  EXPECT_TRUE(readCommandLine({"--REPLACE-BACKUP"}, {}).replaceBackup);
  EXPECT_FALSE(readCommandLine({"-replace-backup"}, {}).replaceBackup);
}

TEST(CommandLine, TrackFilesInOrder) {
  const CommandLine line = readCommandLine({"one.trk", "a.mid", "/abs/two.TRK"}, {});
  EXPECT_EQ(line.trackFileNames, (std::vector<std::string>{"one.trk", "/abs/two.TRK"}));
}

TEST(CommandLine, HelpAndVersion) {
  struct RequestCase {
    std::vector<std::string> arguments;
    Request request;
  };
  // clang-format off
  const RequestCase cases[] = {
      {{"--help"}, Request::help},       {{"-h"}, Request::help},       {{"/?"}, Request::help},
      {{"--HELP"}, Request::help},       {{"/H"}, Request::help},
      {{"--version"}, Request::version}, {{"-V"}, Request::version},    {{"-v"}, Request::version},
      {{"a.mid", "-V", "--help"}, Request::version},                    // the first one decides
      {{"-help"}, Request::convert},     {{"/version"}, Request::convert},  // neither word
  };
  // clang-format on
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(readCommandLine(c.arguments, {}).request, c.request);
  }
}

TEST(SettingsLibrary, LooksUpBareNamesThatDoNotExist) {
  TempDir library;
  TempDir here;
  writeFile(library.file("gs2xg.cfg"), std::string("x"));
  writeFile(library.file("song.trk"), std::string("x"));
  writeFile(here.file("local.cfg"), std::string("x"));
  // clang-format off
  const struct { std::string name; std::string libraryDir; std::string resolved; } cases[] = {
      {"gs2xg.cfg",          library.path(),       library.file("gs2xg.cfg")},
      {"GS2XG.CFG",          library.path() + "/", library.file("gs2xg.cfg")},  // any case
      {"song.trk",           library.path(),       library.file("song.trk")},
      {"missing.cfg",        library.path(),       "missing.cfg"},
      {"gs2xg.cfg",          "",                   "gs2xg.cfg"},                // no library
      {"./gs2xg.cfg",        library.path(),       "./gs2xg.cfg"},              // a directory part
      {here.file("local.cfg"), library.path(),     here.file("local.cfg")},     // exists as given
      {"",                   library.path(),       ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveInLibrary(c.name, c.libraryDir), c.resolved);
  }
}

}  // namespace
