// tests/driver/placement_test.cpp
#include "driver/placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

#include "driver/run_program.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

int linkUnsupported(const char*, const char*) {
  errno = EPERM;  // what a file system without hard links, or fs.protected_hardlinks, answers
  return -1;
}
int linkDenied(const char*, const char*) {
  errno = EACCES;
  return -1;
}
// Renaming the temporary output fails; every other rename works.
int renameKeepsTemp(const char* from, const char* to) {
  if (std::string(fileNamePart(from)) == ".tonewarp-test01") {
    errno = EACCES;
    return -1;
  }
  return ::rename(from, to);
}
int noReplaceUnsupported(const char*, const char*) {
  errno = EINVAL;  // a file system whose rename takes no flags
  return -1;
}

constexpr const char* absent = "(absent)";
constexpr const char* directory = "(directory)";

std::string contentOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return absent;
  if (S_ISDIR(st.st_mode)) return directory;
  return textOf(readFile(path));
}

// The hidden files in `dir` other than the temporary output.
std::vector<std::string> hiddenCopies(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string& name : e2e::listing(dir.path())) {
    if (name.rfind(".tonewarp-", 0) == 0 && name != ".tonewarp-test01") found.push_back(name);
  }
  return found;
}

TEST(Names, BackupAndTemplate) {
  // The characters replaced are those of the file-name part: a name shorter
  // than the replacement gets it appended, and no name leaves its folder.
  // clang-format off
  const struct { const char* input; const char* backup; const char* templateName; } cases[] = {
      {"SONG.MID",     "SONG.MI_",     "SONG.GFC"},
      {"dir/song.mid", "dir/song.mi_", "dir/song.GFC"},
      {"song.rmi",     "song.rm_",     "song.GFC"},
      {"a/b.RMI",      "a/b.RM_",      "a/b.GFC"},
      {"sub/ab",       "sub/a_",       "sub/abGFC"},
      {"sub/abc",      "sub/ab_",      "sub/GFC"},
      {"/x/a",         "/x/_",         "/x/aGFC"},
      {"g.mi_",        "g.mi_",        "g.GFC"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(backupNameOf(c.input), c.backup);
    EXPECT_EQ(templateNameOf(c.input), c.templateName);
  }
}

struct PlacementCase {
  const char* name;
  const char* oldBackup;  // content, `directory` or `absent`
  bool replaceBackup;
  FileOperations operations;
  Placement::Kind result;
  const char* input;   // afterwards
  const char* backup;  // afterwards
  bool tempLeft;
  bool backupLinked;  // the backup is the original file itself, not a copy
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
  FileOperations nothingAtomic;
  nothingAtomic.link = linkUnsupported;
  nothingAtomic.renameNoReplace = noReplaceUnsupported;
  // clang-format off
  const PlacementCase cases[] = {
      {"first backup",                   absent,    false, {},            Placement::placed,        "new",  "orig",    false, true},
      {"an old backup stays",            "old",     false, {},            Placement::backupExists,  "orig", "old",     true,  false},
      {"... unless it may be replaced",  "old",     true,  {},            Placement::placed,        "new",  "orig",    false, true},
      {"no hard links: a copy",          absent,    false, noLinks,       Placement::placed,        "new",  "orig",    false, false},
      {"... never over an old backup",   "old",     false, noLinks,       Placement::backupExists,  "orig", "old",     true,  false},
      {"... which may be replaced",      "old",     true,  noLinks,       Placement::placed,        "new",  "orig",    false, false},
      {"... nor where it cannot be made without replacing",
                                         absent,    false, nothingAtomic, Placement::backupFailed,  "orig", absent,    true,  false},
      {"backup name is a directory",     directory, false, {},            Placement::backupFailed,  "orig", directory, true,  false},
      {"... that cannot be removed",     directory, true,  {},            Placement::backupFailed,  "orig", directory, true,  false},
      {"backup cannot be linked",        absent,    false, denied,        Placement::backupFailed,  "orig", absent,    true,  false},
      {"result cannot take the name",    absent,    false, stuck,         Placement::replaceFailed, "orig", absent,    true,  false},
      {"... nor after a copy",           absent,    false, noLinksStuck,  Placement::replaceFailed, "orig", absent,    true,  false},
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
    ASSERT_EQ(chmod(input.c_str(), 0640), 0);
    FileId original;
    ASSERT_TRUE(identifyFile(input, original));
    FileIds backupsMade;
    EXPECT_EQ(placeInPlace(input, temp, backupsMade, c.replaceBackup, c.operations), c.result);
    EXPECT_EQ(contentOf(input), c.input);
    EXPECT_EQ(contentOf(backup), c.backup);
    EXPECT_EQ(fileExists(temp), c.tempLeft);
    EXPECT_EQ(hiddenCopies(dir), std::vector<std::string>{});
    EXPECT_EQ(backupsMade.size(), c.result == Placement::placed ? 1u : 0u);
    if (c.result == Placement::placed) {
      FileId made;
      ASSERT_TRUE(identifyFile(backup, made));
      EXPECT_EQ(made == original, c.backupLinked);
      mode_t mode = 0;
      ASSERT_TRUE(permissionsOf(backup, mode));
      EXPECT_EQ(mode, 0640u);  // a copy gets the original's permission bits too
    }
  }
}

// Runs placeInPlace in a child process that ends abruptly, as a SIGKILL
// would end it, right after its `stopAt`th step. Returns false when the
// placement finished before that step.
bool placeAndStop(const std::string& input, const std::string& temp, bool replaceBackup,
                  FileOperations operations, int stopAt) {
  const pid_t pid = fork();
  if (pid == 0) {
    int steps = 0;
    operations.afterStep = [&steps, stopAt] {
      if (++steps == stopAt) _exit(3);
    };
    FileIds backupsMade;
    placeInPlace(input, temp, backupsMade, replaceBackup, operations);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

TEST(PlaceInPlace, StoppedAfterEveryStepTheOriginalHasAName) {
  FileOperations noLinks;
  noLinks.link = linkUnsupported;
  struct StopCase {
    const char* name;
    FileOperations operations;
    bool replaceBackup;
    const char* oldBackup;
    int steps;  // how many steps the placement takes
  };
  // clang-format off
  const StopCase cases[] = {
    {"linked backup",                  {},      false, absent, 2},
    {"an old backup replaced",         {},      true,  "old",  3},
    {"copied backup",                  noLinks, false, absent, 4},
    {"an old backup replaced by a copy", noLinks, true, "old", 5},
  };
  // clang-format on
  for (const StopCase& c : cases) {
    for (int stopAt = 1;; ++stopAt) {
      SCOPED_TRACE(std::string(c.name) + ", stopped after step " + std::to_string(stopAt));
      TempDir dir;
      const std::string input = dir.file("SONG.MID");
      const std::string backup = dir.file("SONG.MI_");
      const std::string temp = dir.file(".tonewarp-test01");
      writeFile(input, std::string("orig"));
      writeFile(temp, std::string("new"));
      if (c.oldBackup != absent) writeFile(backup, std::string(c.oldBackup));
      const bool stopped = placeAndStop(input, temp, c.replaceBackup, c.operations, stopAt);
      const std::string now = contentOf(input), kept = contentOf(backup);
      // The original under its own name or, once the result is in, the backup's.
      EXPECT_TRUE(now == "orig" || (now == "new" && kept == "orig")) << now << " / " << kept;
      // A backup holds the original, or the old backup until it is replaced.
      EXPECT_TRUE(kept == absent || kept == "orig" || kept == c.oldBackup) << kept;
      // Beyond the temporary output, at most a hidden copy in the making.
      EXPECT_LE(hiddenCopies(dir).size(), 1u);
      if (!stopped) {
        EXPECT_EQ(stopAt, c.steps + 1);  // every step was a stopping point
        EXPECT_EQ(now, "new");
        EXPECT_EQ(kept, "orig");
        EXPECT_EQ(hiddenCopies(dir), std::vector<std::string>{});
        break;
      }
      ASSERT_LE(stopAt, c.steps);
    }
  }
}

TEST(PlaceInPlace, NeverOverwritesABackupOfTheSameRun) {
  // Two inputs whose names differ only in the case of the last character
  // share one backup name; the second must not take the first one's original,
  // not even when old backups may be replaced.
  for (const bool replaceBackup : {false, true}) {
    SCOPED_TRACE(replaceBackup ? "--replace-backup" : "plain");
    TempDir dir;
    writeFile(dir.file("a.MID"), std::string("first"));
    writeFile(dir.file("a.MId"), std::string("second"));
    writeFile(dir.file(".tonewarp-1"), std::string("first converted"));
    writeFile(dir.file(".tonewarp-2"), std::string("second converted"));
    FileIds backupsMade;
    ASSERT_EQ(placeInPlace(dir.file("a.MID"), dir.file(".tonewarp-1"), backupsMade, replaceBackup),
              Placement::placed);
    EXPECT_EQ(placeInPlace(dir.file("a.MId"), dir.file(".tonewarp-2"), backupsMade, replaceBackup),
              Placement::backupMadeThisRun);
    EXPECT_EQ(contentOf(dir.file("a.MI_")), "first");
    EXPECT_EQ(contentOf(dir.file("a.MId")), "second");
    EXPECT_EQ(contentOf(dir.file("a.MID")), "first converted");
  }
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
  FileIds backupsMade;
  ASSERT_EQ(placeInPlace(dir.file("s.mid"), dir.file(".tonewarp-x"), backupsMade, false), Placement::placed);
  FileId backup;
  ASSERT_TRUE(identifyFile(dir.file("s.mi_"), backup));
  EXPECT_EQ(backup, original);
  EXPECT_EQ(contentOf(dir.file("elsewhere")), "orig");
  EXPECT_EQ(contentOf(dir.file("s.mid")), "new");
}

TEST(PlaceInPlace, ABackupThatIsTheInputItselfStaysItsBackup) {
  // A run stopped between linking the backup and renaming its result leaves
  // the input and its backup as two names of the original: the next
  // placement renames its result over the input and keeps that backup. A
  // backup name that reaches another file, or an input name that no longer
  // reaches the original converted, is a backup like any other.
  struct StaleCase {
    const char* name;
    bool inputKnown;
    bool inputReplaced;  // another file took the input's name since it was read
    Placement::Kind result;
    const char* input;
  };
  // clang-format off
  const StaleCase cases[] = {
    {"the input's second name",       true,  false, Placement::placedBesideStaleBackup, "new"},
    {"the input not known",           false, false, Placement::backupExists,            "orig"},
    {"the input replaced meanwhile",  true,  true,  Placement::backupExists,            "another"},
  };
  // clang-format on
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = dir.file("s.mid");
    writeFile(input, std::string("orig"));
    ASSERT_EQ(::link(input.c_str(), dir.file("s.mi_").c_str()), 0);
    FileId original;
    ASSERT_TRUE(identifyFile(input, original));
    if (c.inputReplaced) {
      writeFile(dir.file("another"), std::string("another"));
      ASSERT_EQ(::rename(dir.file("another").c_str(), input.c_str()), 0);
    }
    writeFile(dir.file(".tonewarp-x"), std::string("new"));
    FileIds backupsMade;
    EXPECT_EQ(placeInPlace(input, dir.file(".tonewarp-x"), backupsMade, false, {},
                           c.inputKnown ? &original : nullptr),
              c.result);
    EXPECT_EQ(contentOf(input), c.input);
    EXPECT_EQ(contentOf(dir.file("s.mi_")), "orig");
    EXPECT_EQ(backupsMade.size(), c.result == Placement::backupExists ? 0u : 1u);
  }
}

TEST(PlaceCopy, RenamesToTheOutputName) {
  TempDir dir;
  writeFile(dir.file(".tonewarp-a"), std::string("new"));
  writeFile(dir.file("NEW.MID"), std::string("earlier"));
  EXPECT_EQ(placeCopy(dir.file(".tonewarp-a"), dir.file("NEW.MID")), Placement::placed);
  EXPECT_EQ(contentOf(dir.file("NEW.MID")), "new");
  EXPECT_FALSE(fileExists(dir.file(".tonewarp-a")));

  writeFile(dir.file(".tonewarp-b"), std::string("new"));
  EXPECT_EQ(placeCopy(dir.file(".tonewarp-b"), ""), Placement::replaceFailed);
  ASSERT_EQ(mkdir(dir.file("out.mid").c_str(), 0755), 0);
  writeFile(dir.file("out.mid/inside"), std::string("x"));
  const Placement refused = placeCopy(dir.file(".tonewarp-b"), dir.file("out.mid"));
  EXPECT_EQ(refused, Placement::replaceFailed);
  EXPECT_EQ(refused.systemError(), EISDIR);
  EXPECT_TRUE(fileExists(dir.file(".tonewarp-b")));
}

}  // namespace

}  // namespace tonewarp
