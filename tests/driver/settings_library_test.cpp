// tests/driver/settings_library_test.cpp
#include "driver/settings_library.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace tonewarp {

namespace {

// A given variable is the whole answer. With it empty, the directory comes from the program's
// path: its file name and the directory holding it give way to share/tonewarp/cfg, so
// /opt/tw/bin/tonewarp leads to /opt/tw/share/tonewarp/cfg, and the configured directory follows.
TEST(SettingsLibrary, DirectoriesInSearchOrder) {
  // Equal to what /usr/local/bin/tonewarp leads to, so that case expects one entry, not two.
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
  // An empty configured directory adds no entry, rather than an empty string at the end.
  EXPECT_EQ(settingsLibraryDirs("", "/opt/tw/bin/tonewarp", ""),
            std::vector<std::string>{"/opt/tw/share/tonewarp/cfg"});
}

TEST(SettingsLibrary, LooksUpBareNamesThatDoNotExist) {
  TempDir first;
  TempDir second;
  TempDir here;
  // The same name in both directories shows that the earlier one wins; only.cfg, in the second
  // alone, makes the search go on past a miss.
  writeFile(first.file("gs2xg.cfg"), std::string("x"));
  writeFile(second.file("gs2xg.cfg"), std::string("x"));
  writeFile(second.file("only.cfg"), std::string("x"));
  writeFile(first.file("song.trk"), std::string("x"));
  writeFile(here.file("local.cfg"), std::string("x"));
  // The slash at the end must not change the result: the expected paths come from second.file().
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
    // A bare name is tried as given first, against the directory the test runs in, so a gs2xg.cfg
    // lying there would make these cases fail.
    const LibraryLookup lookup = lookUpInLibrary(c.name, c.dirs);
    EXPECT_EQ(lookup.given, c.name);
    EXPECT_EQ(lookup.path, c.path);
    // The list ends at the hit and keeps the spelling asked for: GS2XG.CFG finds gs2xg.cfg but is
    // listed in capitals. An empty directory entry leaves no trace in it.
    EXPECT_EQ(lookup.tried, c.tried);
  }
}

// The tables --to and --identify use are the library's: the current
// directory is not looked at, and a name found nowhere leads to no file.
TEST(SettingsLibrary, ShippedTablesAreLookedUpInTheLibraryAlone) {
  TempDir first;
  TempDir second;
  writeFile(second.file("gs2xg.cfg"), std::string("x"));
  const std::vector<std::string> both = {first.path(), second.path()};
  const LibraryLookup found = lookUpShipped("gs2xg.cfg", both);
  EXPECT_EQ(found.path, second.file("gs2xg.cfg"));
  // No bare name stands in front here, unlike the lists of lookUpInLibrary.
  EXPECT_EQ(found.tried, (std::vector<std::string>{first.file("gs2xg.cfg"), second.file("gs2xg.cfg")}));
  const LibraryLookup missing = lookUpShipped("xg2gs.cfg", both);
  EXPECT_EQ(missing.given, "xg2gs.cfg");
  // A miss gives the path in the first directory, where lookUpInLibrary gives back the bare name,
  // which could be opened from the current directory.
  EXPECT_EQ(missing.path, first.file("xg2gs.cfg"));
  EXPECT_EQ(missing.tried, (std::vector<std::string>{first.file("xg2gs.cfg"), second.file("xg2gs.cfg")}));
}

}  // namespace

}  // namespace tonewarp
