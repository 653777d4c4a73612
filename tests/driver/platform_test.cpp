// tests/driver/platform_test.cpp
#include "driver/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "support/conversion.h"

namespace tonewarp {

namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(Wildcards, MatchAsTheOldFileSystemDid) {
  // clang-format off
  const WildcardCase cases[] = {
      {"*.mid",    "song.mid",    true},
      {"*.mid",    "SONG.MID",    true},   // ASCII case ignored
      {"*.MID",    "song.Mid",    true},
      {"*.mid",    ".mid",        true},   // "*" takes none (dot files are left out by the search)
      {"*.mid",    "song.midi",   false},
      {"*.mid",    "song.mi",     false},
      {"s?ng.mid", "song.mid",    true},
      {"s?ng.mid", "sng.mid",     false},  // "?" is exactly one
      {"s?ng.mid", "soong.mid",   false},
      {"*o*o*.mid", "foo-bo.mid", true},   // backtracking over several stars
      {"*o*o*.mid", "fo.mid",     false},
      {"a*",       "a",           true},
      {"**",       "",            true},
      {"?",        "",            false},
      {"song.mid", "song.mid",    true},
      {"\xC4.mid", "\xE4.mid",    false},  // bytes above 0x7F compare exactly, whatever the locale
      {"\xC4.mid", "\xC4.MID",    true},
  };
  // clang-format on
  for (const WildcardCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(matchesWildcards(c.pattern, c.name), c.matches);
  }
}

TEST(DirectorySearch, ListsRegularVisibleFilesSortedBytewise) {
  TempDir dir;
  for (const char* name : {"b.mid", "A.MID", "a.mid", "C.Mid", ".hidden.mid", "notes.txt", "_.mid"}) {
    writeFile(dir.file(name), std::string("x"));
  }
  ASSERT_EQ(mkdir(dir.file("folder.mid").c_str(), 0755), 0);           // directories are left out
  ASSERT_EQ(symlink("b.mid", dir.file("link.mid").c_str()), 0);        // a link to a file is listed
  ASSERT_EQ(symlink("missing", dir.file("dangling.mid").c_str()), 0);  // one to nothing is not
  const std::string prefix = dir.path() + "/";
  const std::vector<std::string> expected = {prefix + "A.MID", prefix + "C.Mid", prefix + "_.mid",
                                             prefix + "a.mid", prefix + "b.mid", prefix + "link.mid"};
  EXPECT_EQ(findMatchingFiles(prefix + "*.mid"), expected);
  EXPECT_EQ(findMatchingFiles(prefix + "?.MID"),
            (std::vector<std::string>{prefix + "A.MID", prefix + "C.Mid", prefix + "_.mid", prefix + "a.mid",
                                      prefix + "b.mid"}));
  EXPECT_TRUE(findMatchingFiles(prefix + "*.smf").empty());
  EXPECT_TRUE(findMatchingFiles(dir.file("nowhere") + "/*.mid").empty());
}

TEST(DirectorySearch, NameWithoutWildcardsIsThatFileAlone) {
  TempDir dir;
  writeFile(dir.file("a.mid"), std::string("x"));
  writeFile(dir.file(".b.mid"), std::string("x"));
  ASSERT_EQ(mkdir(dir.file("d.mid").c_str(), 0755), 0);
  EXPECT_EQ(findMatchingFiles(dir.file("a.mid")), std::vector<std::string>{dir.file("a.mid")});
  EXPECT_EQ(findMatchingFiles(dir.file(".b.mid")),
            std::vector<std::string>{dir.file(".b.mid")});    // named outright
  EXPECT_TRUE(findMatchingFiles(dir.file("A.MID")).empty());  // spelt exactly: the file system decides
  EXPECT_TRUE(findMatchingFiles(dir.file("d.mid")).empty());
}

TEST(DirectorySearch, ANameThatExistsIsNoPattern) {
  // "Why?.mid" names a file: that file alone, not "Why1.mid" too. A literal
  // name (after "--") is never a pattern, even when no file has it.
  TempDir dir;
  for (const char* name : {"Why?.mid", "Why1.mid", "*.mid", "a.mid"})
    writeFile(dir.file(name), std::string("x"));
  struct LiteralCase {
    const char* pattern;
    bool literal;
    std::vector<std::string> found;
  };
  // clang-format off
  const LiteralCase cases[] = {
    {"Why?.mid", false, {"Why?.mid"}},
    {"*.mid",    false, {"*.mid"}},
    {"W*.mid",   false, {"Why1.mid", "Why?.mid"}},
    {"*.mid",    true,  {"*.mid"}},
    {"W*.mid",   true,  {}},
    {"W*/a.mid", false, {}},  // wildcards count in the file-name part alone
  };
  // clang-format on
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + (c.literal ? ", literal" : ""));
    std::vector<std::string> expected;
    for (const std::string& name : c.found) expected.push_back(dir.file(name));
    EXPECT_EQ(findMatchingFiles(dir.file(c.pattern), c.literal), expected);
    EXPECT_EQ(isPattern(dir.file(c.pattern), c.literal), std::string(c.pattern) == "W*.mid" && !c.literal);
  }
  EXPECT_EQ(whyNothingMatches(dir.file("W*.mid"), true), ENOENT);
}

TEST(TempOutput, HiddenBesideItsFileAndRemovedUnlessKept) {
  TempDir dir;
  std::string name;
  // The bits asked for, whether the umask leaves them whole or not.
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    TempOutput temp;
    ASSERT_EQ(temp.createBeside(dir.file("song.mid"), 0640, mask), 0);
    name = temp.name();
    EXPECT_EQ(directoryPart(name), dir.path() + "/");
    EXPECT_EQ(fileNamePart(name).substr(0, 10), ".tonewarp-");
    EXPECT_EQ(fileNamePart(name).size(), 16u);
    EXPECT_FALSE(hasExtension(name, ".mid"));
    mode_t mode = 0;
    ASSERT_TRUE(permissionsOf(name, mode));
    EXPECT_EQ(mode, 0640u);
    const int fd = temp.releaseDescriptor();
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::close(fd), 0);  // the caller closes a released descriptor
  }
  EXPECT_FALSE(fileExists(name));
  // Kept files stay, each under a name of its own.
  std::set<std::string> kept;
  for (int i = 0; i < 200; ++i) {
    TempOutput temp;
    ASSERT_EQ(temp.createBeside(dir.file("song.mid"), 0600, 022), 0);
    kept.insert(temp.name());
    temp.keep();
  }
  EXPECT_EQ(kept.size(), 200u);
  for (const std::string& k : kept) EXPECT_TRUE(fileExists(k));
  TempOutput nowhere;
  EXPECT_EQ(nowhere.createBeside(dir.file("missing/song.mid"), 0600, 022), ENOENT);
}

}  // namespace

}  // namespace tonewarp
