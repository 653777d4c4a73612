// tests/driver/placement_test.cpp
#include "driver/placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/bytes.h"

namespace {

int linkUnsupported(const char*, const char*) {
  errno = EPERM;  // what a file system without hard links answers
  return -1;
}
int linkDenied(const char*, const char*) {
  errno = EACCES;
  return -1;
}
// Renaming the temporary output fails; every other rename works.
int renameKeepsTemp(const char* from, const char* to) {
  if (std::string(fileNamePart(from)).rfind(".tonewarp-", 0) == 0) {
    errno = EACCES;
    return -1;
  }
  return ::rename(from, to);
}

constexpr const char* absent = "(absent)";
constexpr const char* directory = "(directory)";

std::string contentOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return absent;
  if (S_ISDIR(st.st_mode)) return directory;
  return textOf(readFile(path));
}

TEST(Names, BackupAndTemplate) {
  EXPECT_EQ(backupNameOf("SONG.MID"), "SONG.MI_");
  EXPECT_EQ(backupNameOf("dir/song.mid"), "dir/song.mi_");
  EXPECT_EQ(templateNameOf("SONG.MID"), "SONG.GFC");
  EXPECT_EQ(templateNameOf("a/b.mid"), "a/b.GFC");
}

struct PlacementCase {
  const char* name;
  const char* oldBackup;  // content, `directory` or `absent`
  FileOperations operations;
  Placement result;
  const char* input;   // afterwards
  const char* backup;  // afterwards
  bool tempLeft;
};

TEST(PlaceInPlace, KeepsTheOriginalUnderOneNameOrTheOther) {
  FileOperations noLinks;
  noLinks.link = linkUnsupported;
  FileOperations denied;
  denied.link = linkDenied;
  FileOperations stuck;
  stuck.rename = renameKeepsTemp;
  FileOperations noLinksStuck;
  noLinksStuck.link = linkUnsupported;
  noLinksStuck.rename = renameKeepsTemp;
  // clang-format off
  const PlacementCase cases[] = {
      {"first backup",                absent,    {},           Placement::placed,        "new",  "orig",    false},
      {"old backup replaced",         "old",     {},           Placement::placed,        "new",  "orig",    false},
      {"no hard links: two renames",  "old",     noLinks,      Placement::placed,        "new",  "orig",    false},
      {"backup name is a directory",  directory, {},           Placement::backupFailed,  "orig", directory, true},
      {"backup cannot be linked",     absent,    denied,       Placement::backupFailed,  "orig", absent,    true},
      {"result cannot take the name", absent,    stuck,        Placement::replaceFailed, "orig", absent,    true},
      {"... nor after two renames",   absent,    noLinksStuck, Placement::replaceFailed, "orig", absent,    true},
  };
  // clang-format on
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = dir.file("SONG.MID");
    const std::string backup = dir.file("SONG.MI_");
    const std::string temp = dir.file(".tonewarp-test01");
    writeFile(input, std::string("orig"));
    writeFile(temp, std::string("new"));
    if (c.oldBackup == directory) {
      ASSERT_EQ(mkdir(backup.c_str(), 0755), 0);
      writeFile(backup + "/inside", std::string("x"));  // not empty: it cannot be removed
    } else if (c.oldBackup != absent) {
      writeFile(backup, std::string(c.oldBackup));
    }
    std::vector<FileId> backupsMade;
    EXPECT_EQ(placeInPlace(input, temp, backupsMade, c.operations), c.result);
    EXPECT_EQ(contentOf(input), c.input);
    EXPECT_EQ(contentOf(backup), c.backup);
    EXPECT_EQ(fileExists(temp), c.tempLeft);
    EXPECT_EQ(backupsMade.size(), c.result == Placement::placed ? 1u : 0u);
  }
}

TEST(PlaceInPlace, NeverOverwritesABackupOfTheSameRun) {
  // Two inputs whose names differ only in the case of the last character
  // share one backup name; the second must not take the first one's original.
  TempDir dir;
  writeFile(dir.file("a.MID"), std::string("first"));
  writeFile(dir.file("a.MId"), std::string("second"));
  writeFile(dir.file(".tonewarp-1"), std::string("first converted"));
  writeFile(dir.file(".tonewarp-2"), std::string("second converted"));
  std::vector<FileId> backupsMade;
  ASSERT_EQ(placeInPlace(dir.file("a.MID"), dir.file(".tonewarp-1"), backupsMade), Placement::placed);
  EXPECT_EQ(placeInPlace(dir.file("a.MId"), dir.file(".tonewarp-2"), backupsMade), Placement::backupMadeThisRun);
  EXPECT_EQ(contentOf(dir.file("a.MI_")), "first");
  EXPECT_EQ(contentOf(dir.file("a.MId")), "second");
  EXPECT_EQ(contentOf(dir.file("a.MID")), "first converted");
}

TEST(PlaceInPlace, TheResultIsANewFileAndTheBackupTheOriginal) {
  // The backup is a second name of the original, not a copy; the input's name
  // then takes the converted file, so other links to the original keep it.
  TempDir dir;
  writeFile(dir.file("s.mid"), std::string("orig"));
  ASSERT_EQ(::link(dir.file("s.mid").c_str(), dir.file("elsewhere").c_str()), 0);
  FileId original;
  ASSERT_TRUE(identifyFile(dir.file("s.mid"), original));
  writeFile(dir.file(".tonewarp-x"), std::string("new"));
  std::vector<FileId> backupsMade;
  ASSERT_EQ(placeInPlace(dir.file("s.mid"), dir.file(".tonewarp-x"), backupsMade), Placement::placed);
  FileId backup;
  ASSERT_TRUE(identifyFile(dir.file("s.mi_"), backup));
  EXPECT_EQ(backup, original);
  EXPECT_EQ(contentOf(dir.file("elsewhere")), "orig");
  EXPECT_EQ(contentOf(dir.file("s.mid")), "new");
}

TEST(PlaceCopy, RenamesToTheOutputName) {
  TempDir dir;
  writeFile(dir.file(".tonewarp-a"), std::string("new"));
  writeFile(dir.file("NEW.MID"), std::string("earlier"));
  EXPECT_TRUE(placeCopy(dir.file(".tonewarp-a"), dir.file("NEW.MID")));
  EXPECT_EQ(contentOf(dir.file("NEW.MID")), "new");
  EXPECT_FALSE(fileExists(dir.file(".tonewarp-a")));

  writeFile(dir.file(".tonewarp-b"), std::string("new"));
  EXPECT_FALSE(placeCopy(dir.file(".tonewarp-b"), ""));
  ASSERT_EQ(mkdir(dir.file("out.mid").c_str(), 0755), 0);
  writeFile(dir.file("out.mid/inside"), std::string("x"));
  EXPECT_FALSE(placeCopy(dir.file(".tonewarp-b"), dir.file("out.mid")));
  EXPECT_TRUE(fileExists(dir.file(".tonewarp-b")));
}

}  // namespace
