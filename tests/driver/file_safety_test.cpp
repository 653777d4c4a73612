// tests/driver/file_safety_test.cpp
// The user's files, end to end: whatever happens to a run in place, every
// input's name holds either its original or its complete conversion, and the
// original survives byte for byte, under the input's name or the backup name.
// A run is killed at random moments of a batch; the disk fills up (a file
// size limit with SIGXFSZ ignored); a directory is read-only, an input cannot
// be renamed, an old backup cannot be removed (as user 65534, since root
// ignores permissions). The only leftovers of a failed or killed run are
// hidden temporary files, and a later run ignores them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/bytes.h"

namespace {

using e2e::ProgramRun;
using e2e::RunOptions;

const std::string gsToXg = settingsText({
    "[SOURCE]", "MIDI,41,0",
    "[DESTINATION]", "MIDI,43,0",
    "[CC CHANGE]", "CC#  7,  7, 90,  0,0",
    "[ADJUST]",
    "TONE,0,0,0,0,0,0,1,0,0,0,0",
    "TONE,8,0,4,-8,0,12,4,-12,1064,5,-5",
    "[DRUMS]",
    "(DRUM,0,0,0,0,127,0,0,0,0,0,0",
    "NOTE,35,0,36",
});
const Bytes endOfTrack = hex("00 FF 2F 00");

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool isTemporary(const std::string& name) { return name.rfind(".tonewarp-", 0) == 0; }

// A GS-style song of about `size` bytes: a reset and a tempo in the first
// track, program changes, volumes and notes in the second.
Bytes songOf(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  Bytes events = hex("00 B0 00 08  00 20 00  00 C0 04  00 B9 00 00  00 C9 00");
  while (events.size() < size) {
    const auto note = static_cast<std::uint8_t>(36 + random() % 48);
    const auto channel = static_cast<std::uint8_t>(random() % 2 == 0 ? 0 : 9);
    events.insert(events.end(), {0x00, static_cast<std::uint8_t>(0x90 | channel), note, 0x50, 0x10,
                                 static_cast<std::uint8_t>(0x80 | channel), note, 0x00});
    if (random() % 16 == 0) events.insert(events.end(), {0x00, 0xB0, 0x07, 0x64, 0x00, 0xC0, 0x00});
  }
  return smfFile({hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 FF 51 03 07 A1 20") + endOfTrack,
                  events + endOfTrack});
}

std::string backupOf(const std::string& name) { return name.substr(0, name.size() - 1) + "_"; }

// A batch of inputs: many small songs and a few large ones.
std::map<std::string, Bytes> batchOfSongs() {
  std::map<std::string, Bytes> songs;
  // Names are built with append: GCC 12 warns falsely on "s" + std::string here.
  auto name = [](const char* stem, unsigned number) {
    std::string n = stem;
    n += std::to_string(number);
    n += ".mid";
    return n;
  };
  for (unsigned i = 0; i < 24; ++i) songs[name("s", 10 + i)] = songOf(i, 200 + 97 * i);
  for (unsigned i = 0; i < 3; ++i) songs[name("big", i)] = songOf(100 + i, 150000);
  return songs;
}

void writeBatch(const TempDir& dir, const std::map<std::string, Bytes>& songs) {
  for (const auto& [name, bytes] : songs) writeFile(dir.file(name), bytes);
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
}

ProgramRun convertBatch(const TempDir& dir, std::chrono::microseconds killAfter = {}) {
  RunOptions options;
  options.workDir = dir.path();
  options.killAfter = killAfter;
  return e2e::runProgram({"*.mid", "gs2xg.cfg"}, options);
}

TEST(FileSafety, KilledBatchKeepsEveryOriginal) {
  const std::map<std::string, Bytes> originals = batchOfSongs();

  // What one complete run makes of each file, and what a second run makes of that.
  std::map<std::string, Bytes> once, twice;
  std::chrono::microseconds fullRun{};
  {
    TempDir dir;
    writeBatch(dir, originals);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(convertBatch(dir).exitStatus, 0);
    fullRun = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    for (const auto& [name, bytes] : originals) {
      once[name] = readFile(dir.file(name));
      ASSERT_NE(once[name], bytes) << name << " is not changed by the conversion";
    }
    const auto secondStart = std::chrono::steady_clock::now();
    ASSERT_EQ(convertBatch(dir).exitStatus, 0);
    // The first run may pay for a cold start; the shorter of the two is the run.
    fullRun = std::min(fullRun, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - secondStart));
    for (const auto& [name, bytes] : originals) twice[name] = readFile(dir.file(name));
  }

  std::mt19937 random(2026);
  int killedMidway = 0;
  for (int attempt = 0; attempt < 24; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    TempDir dir;
    writeBatch(dir, originals);
    const auto killPoint = std::chrono::microseconds(std::uniform_int_distribution<long>(0, fullRun.count())(random));
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun killed = convertBatch(dir, killPoint);
    if (killed.signal == SIGKILL) {
      ++killedMidway;
    } else {
      // The run ended before its kill point: later kill points stay within such a run.
      fullRun = std::min(fullRun, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - start));
    }

    // Right after the kill: originals or complete conversions, nothing half-written.
    std::set<std::string> convertedBefore;
    std::vector<std::string> temporaries;
    for (const std::string& name : e2e::listing(dir.path())) {
      if (isTemporary(name)) {
        temporaries.push_back(name);
        continue;
      }
      const bool known = name == "gs2xg.cfg" || originals.count(name) != 0 ||
                         (name.back() == '_' && originals.count(name.substr(0, name.size() - 1) + "d") != 0);
      EXPECT_TRUE(known) << "unexpected file " << name;
    }
    EXPECT_LE(temporaries.size(), 1u);
    for (const auto& [name, original] : originals) {
      const Bytes now = readFile(dir.file(name));
      const bool hasBackup = fileExists(dir.file(backupOf(name)));
      if (now == once.at(name)) {
        convertedBefore.insert(name);
        ASSERT_TRUE(hasBackup) << name;
        EXPECT_EQ(readFile(dir.file(backupOf(name))), original) << name;
      } else {
        ASSERT_EQ(now, original) << name << " is neither its original nor its conversion";
        if (hasBackup) {
          EXPECT_EQ(readFile(dir.file(backupOf(name))), original) << name;
        }
      }
    }
    const std::map<std::string, Bytes> leftovers = [&] {
      std::map<std::string, Bytes> files;
      for (const std::string& name : temporaries) files[name] = readFile(dir.file(name));
      return files;
    }();

    // A later run ignores the leftovers and converts every input once more.
    const ProgramRun later = convertBatch(dir);
    EXPECT_EQ(later.exitStatus, 0) << later.out << later.err;
    for (const auto& [name, original] : originals) {
      const bool again = convertedBefore.count(name) != 0;
      EXPECT_EQ(readFile(dir.file(name)), again ? twice.at(name) : once.at(name)) << name;
      EXPECT_EQ(readFile(dir.file(backupOf(name))), again ? once.at(name) : original) << name;
    }
    for (const auto& [name, bytes] : leftovers) EXPECT_EQ(readFile(dir.file(name)), bytes) << name;
    std::size_t temporariesAfter = 0;
    for (const std::string& name : e2e::listing(dir.path())) temporariesAfter += isTemporary(name) ? 1 : 0;
    EXPECT_EQ(temporariesAfter, leftovers.size());
  }
  // Most kill points fall inside the run; the few after its end check nothing new.
  EXPECT_GE(killedMidway, 16);
}

TEST(FileSafety, DiskFullLeavesTheInputAlone) {
  const Bytes song = songOf(7, 300000);
  RunOptions limited;
  limited.fileSizeLimit = 100000;
  {
    SCOPED_TRACE("in place");
    TempDir dir;
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    limited.workDir = dir.path();
    const ProgramRun got = e2e::runProgram({"song.mid", "gs2xg.cfg"}, limited);
    EXPECT_EQ(got.exitStatus, 1);
    // Message 3 names the file the user knows, never the hidden temporary
    // one; the line after it says why.
    EXPECT_TRUE(contains(got.out, "\nMIDファイル song.mid が正しくありません。\n")) << got.out;
    EXPECT_EQ(got.err, "tonewarp: song.mid に書き込めません: File too large\n");
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"gs2xg.cfg", "song.mid"}));
    EXPECT_EQ(readFile(dir.file("song.mid")), song);
  }
  {
    SCOPED_TRACE("copy mode keeps an earlier output");
    TempDir dir;
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    writeFile(dir.file("out.mid"), bytesOf("earlier output"));
    limited.workDir = dir.path();
    const ProgramRun got = e2e::runProgram({"song.mid", "gs2xg.cfg", "-fout.mid"}, limited);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_TRUE(contains(got.out, "\nMIDファイル out.mid が正しくありません。\n")) << got.out;
    EXPECT_EQ(got.err, "tonewarp: out.mid に書き込めません: File too large\n");
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"gs2xg.cfg", "out.mid", "song.mid"}));
    EXPECT_EQ(readFile(dir.file("song.mid")), song);
    EXPECT_EQ(readFile(dir.file("out.mid")), bytesOf("earlier output"));
  }
  {
    SCOPED_TRACE("a template that does not fit");
    std::string manyRules = gsToXg + "[NRPN CHANGE]\r\n";
    for (int i = 0; i < 96; ++i) manyRules += "NRPN," + std::to_string(i) + ",1,100,0,0\r\n";
    TempDir dir;
    const Bytes small = songOf(8, 100);
    writeFile(dir.file("song.mid"), small);
    writeFile(dir.file("many.cfg"), manyRules);
    RunOptions tight;
    tight.fileSizeLimit = 2048;
    tight.workDir = dir.path();
    const ProgramRun got = e2e::runProgram({"song.mid", "many.cfg", "/cfg"}, tight);
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_TRUE(contains(got.out, "\nテンプレートファイル song.GFC が書けません。\n")) << got.out;
    EXPECT_EQ(got.err, "tonewarp: song.GFC に書き込めません: File too large\n");
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"many.cfg", "song.mid"}));
    EXPECT_EQ(readFile(dir.file("song.mid")), small);
  }
}

// The permission cases run in directories under one the scratch user can reach.
class Permissions : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(outer_.path().c_str(), 0755);
    program_ = e2e::programCopyIn(outer_.path());
    std::string why;
    if (!e2e::canDropPrivileges(program_, why)) GTEST_SKIP() << why;
  }

  // A directory of its own, with the given mode and owner (the owner only as root).
  std::string makeDir(const std::string& name, mode_t mode, bool scratchOwned) {
    const std::string dir = outer_.file(name);
    mkdir(dir.c_str(), 0755);
    if (scratchOwned && geteuid() == 0) chown(dir.c_str(), e2e::scratchUid, e2e::scratchGid);
    chmod(dir.c_str(), mode);
    return dir;
  }
  void makeFile(const std::string& path, const Bytes& bytes, bool scratchOwned) {
    writeFile(path, bytes);
    if (scratchOwned && geteuid() == 0) chown(path.c_str(), e2e::scratchUid, e2e::scratchGid);
  }

  ProgramRun runAsScratchUser(const std::string& dir, const std::vector<std::string>& arguments) {
    RunOptions options;
    options.program = program_;
    options.workDir = dir;
    options.unprivileged = true;
    return e2e::runProgram(arguments, options);
  }

  TempDir outer_;
  std::string program_;
};

const std::string warningEnd = "変換せずに元のまま残します。\n";

TEST_F(Permissions, ReadOnlyDirectory) {
  const std::string dir = makeDir("readonly", 0755, true);
  const Bytes song = songOf(1, 2000);
  makeFile(dir + "/song.mid", song, true);
  makeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg), true);
  chmod(dir.c_str(), 0555);
  const ProgramRun got = runAsScratchUser(dir, {"song.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, "警告：song.mid と同じディレクトリに一時ファイルが作れません。" + warningEnd +
                         "tonewarp: . にファイルが作れません: Permission denied\n");
  EXPECT_EQ(e2e::listing(dir), (std::vector<std::string>{"gs2xg.cfg", "song.mid"}));
  EXPECT_EQ(readFile(dir + "/song.mid"), song);
  chmod(dir.c_str(), 0755);
}

TEST_F(Permissions, BackupThatIsADirectory) {
  // unlink() refuses a directory for root as well: the old backup stays.
  const std::string dir = makeDir("dirbackup", 0755, true);
  const Bytes song = songOf(2, 2000);
  makeFile(dir + "/song.mid", song, true);
  makeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg), true);
  mkdir((dir + "/song.mi_").c_str(), 0755);
  writeFile(dir + "/song.mi_/keep", bytesOf("x"));
  const ProgramRun got = runAsScratchUser(dir, {"song.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, "警告：song.mid のバックアップ song.mi_ が作れません。" + warningEnd +
                         "tonewarp: song.mi_: Is a directory\n");
  EXPECT_EQ(e2e::listing(dir), (std::vector<std::string>{"gs2xg.cfg", "song.mi_", "song.mid"}));
  EXPECT_EQ(readFile(dir + "/song.mid"), song);
}

TEST_F(Permissions, InputThatCannotBeRenamedAndBackupThatCannotBeRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  std::ifstream protectedHardlinks("/proc/sys/fs/protected_hardlinks");
  int protection = 0;
  protectedHardlinks >> protection;
  if (protection != 1) GTEST_SKIP() << "fs.protected_hardlinks is not 1: the scratch user could link root's file";

  // A sticky directory, like /tmp: the scratch user may create files but not
  // rename or remove root's. root's song.mid cannot take a backup name (no
  // link to another's file, no rename); root's old.mi_ cannot be removed. The
  // scratch user's own file beside them is converted, and the run goes on.
  const std::string dir = makeDir("sticky", 01777, false);
  const Bytes song = songOf(3, 2000), old = songOf(4, 2000), own = songOf(5, 2000);
  makeFile(dir + "/song.mid", song, false);
  makeFile(dir + "/old.mid", old, true);
  makeFile(dir + "/old.mi_", bytesOf("an earlier backup"), false);
  makeFile(dir + "/own.mid", own, true);
  makeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg), false);
  const ProgramRun got = runAsScratchUser(dir, {"*.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, "警告：old.mid のバックアップ old.mi_ が作れません。" + warningEnd +
                         "tonewarp: old.mi_: Operation not permitted\n" +
                         "警告：song.mid のバックアップ song.mi_ が作れません。" + warningEnd +
                         "tonewarp: song.mi_: Operation not permitted\n");
  EXPECT_EQ(e2e::listing(dir),
            (std::vector<std::string>{"gs2xg.cfg", "old.mi_", "old.mid", "own.mi_", "own.mid", "song.mid"}));
  EXPECT_EQ(readFile(dir + "/song.mid"), song);
  EXPECT_EQ(readFile(dir + "/old.mid"), old);
  EXPECT_EQ(readFile(dir + "/old.mi_"), bytesOf("an earlier backup"));
  EXPECT_EQ(readFile(dir + "/own.mi_"), own);
  EXPECT_NE(readFile(dir + "/own.mid"), own);
}

TEST(FileSafety, BackupOfThisRunIsNeverOverwritten) {
  // a.miD and a.mid share the backup name a.mi_: the second would overwrite the
  // first one's original, so it stays as it is.
  TempDir dir;
  const Bytes upper = songOf(9, 1000), lower = songOf(10, 1000);
  writeFile(dir.file("a.miD"), upper);
  writeFile(dir.file("a.mid"), lower);
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
  RunOptions options;
  options.workDir = dir.path();
  const ProgramRun got = e2e::runProgram({"*.mid", "gs2xg.cfg"}, options);
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, "警告：a.mid のバックアップ a.mi_ はこの実行で作ったものです。変換せずに元のまま残します。\n");
  EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"a.miD", "a.mi_", "a.mid", "gs2xg.cfg"}));
  EXPECT_EQ(readFile(dir.file("a.mi_")), upper);
  EXPECT_NE(readFile(dir.file("a.miD")), upper);
  EXPECT_EQ(readFile(dir.file("a.mid")), lower);
}

TEST(FileSafety, HiddenLeftoversAreIgnored) {
  TempDir dir;
  const Bytes song = songOf(6, 1000);
  writeFile(dir.file("song.mid"), song);
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
  writeFile(dir.file(".tonewarp-Ab12Cd"), bytesOf("half a file"));
  writeFile(dir.file(".hidden.mid"), bytesOf("not a song"));
  RunOptions options;
  options.workDir = dir.path();
  const ProgramRun got = e2e::runProgram({"*.mid", "gs2xg.cfg"}, options);
  EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
  EXPECT_EQ(e2e::listing(dir.path()),
            (std::vector<std::string>{".hidden.mid", ".tonewarp-Ab12Cd", "gs2xg.cfg", "song.mi_", "song.mid"}));
  EXPECT_EQ(readFile(dir.file(".tonewarp-Ab12Cd")), bytesOf("half a file"));
  EXPECT_EQ(readFile(dir.file(".hidden.mid")), bytesOf("not a song"));
  EXPECT_EQ(readFile(dir.file("song.mi_")), song);
}

}  // namespace
