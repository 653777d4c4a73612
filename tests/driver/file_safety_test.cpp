// tests/driver/file_safety_test.cpp
// The user's files, end to end: whatever happens to a run in place, every
// input's name holds either its original or its complete conversion, and the
// original survives byte for byte, under the input's name or the backup name.
// A run is stopped after each of its steps in turn (in the test build of the
// program, TONEWARP_TEST_STOP_AT sends it SIGKILL, or SIGTERM, SIGINT and
// SIGHUP, as it passes the step the test names: no clock decides); the console goes away;
// the disk fills up (a file size limit, which the program meets with SIGXFSZ
// ignored); runs are repeated and run side by side over one folder; a
// directory is read-only, an input cannot be renamed or linked, an old backup
// cannot be removed (as user 65534, since root ignores permissions). The only
// leftovers of a killed run are hidden temporary files, and a later run
// ignores them; a run stopped any other way leaves none.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/run_program.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

// The console's texts: Japanese in UTF-8, the locale of the runs here.
std::string japanese(Text text, const std::vector<std::string>& marks) {
  return formatText(consoleText(ConsoleLanguage::japaneseUtf8, text), marks);
}
// The start of every warning about a file left as it was.
std::string leftAsItWas(const std::string& name) { return "tonewarp: " + name + ": 元のまま残しました"; }

using e2e::contains;
using e2e::ProgramRun;
using e2e::RunOptions;

const std::string gsToXg = settingsText({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,43,0",
    "[CC CHANGE]",
    "CC#  7,  7, 90,  0,0",
    "[ADJUST]",
    "TONE,0,0,0,0,0,0,1,0,0,0,0",
    "TONE,8,0,4,-8,0,12,4,-12,1064,5,-5",
    "[DRUMS]",
    "(DRUM,0,0,0,0,127,0,0,0,0,0,0",
    "NOTE,35,0,36",
});
const Bytes endOfTrack = hex("00 FF 2F 00");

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
std::string nameOf(const char* stem, unsigned number) {
  // Built with append: GCC 12 warns falsely on "s" + std::string here.
  std::string n = stem;
  n += std::to_string(number);
  n += ".mid";
  return n;
}

// A batch of inputs: many small songs, then (in the order of the run) a few
// large ones, whose conversions pass many progress steps.
std::map<std::string, Bytes> batchOfSongs() {
  std::map<std::string, Bytes> songs;
  for (unsigned i = 0; i < 12; ++i) songs[nameOf("s", 10 + i)] = songOf(i, 200 + 197 * i);
  for (unsigned i = 0; i < 2; ++i) songs[nameOf("z", i)] = songOf(100 + i, 60000);
  return songs;
}

void writeBatch(const TempDir& dir, const std::map<std::string, Bytes>& songs) {
  for (const auto& [name, bytes] : songs) writeFile(dir.file(name), bytes);
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
}

// The batch converted in place; with `stopAt`, stopped by `signal` as it
// passes that step.
ProgramRun convertBatch(const TempDir& dir, long stopAt = 0, int signal = SIGKILL,
                        const std::vector<std::string>& extra = {}) {
  RunOptions options;
  options.workDir = dir.path();
  if (stopAt > 0) {
    options.program = e2e::testBuild;
    options.environment.push_back("TONEWARP_TEST_STOP_AT=" + std::to_string(stopAt));
    options.environment.push_back("TONEWARP_TEST_STOP_SIGNAL=" + std::to_string(signal));
  }
  std::vector<std::string> arguments = {"*.mid", "gs2xg.cfg"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return e2e::runProgram(arguments, options);
}

// What one complete run makes of each song.
std::map<std::string, Bytes> convertedOnce(const std::map<std::string, Bytes>& originals) {
  TempDir dir;
  writeBatch(dir, originals);
  const ProgramRun run = convertBatch(dir);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  std::map<std::string, Bytes> once;
  for (const auto& [name, bytes] : originals) {
    once[name] = readFile(dir.file(name));
    EXPECT_NE(once[name], bytes) << name << " is not changed by the conversion";
  }
  return once;
}

// The state of a folder after a run, judged against the originals and their
// conversions: every input holds one or the other; one that holds its
// conversion has its original as backup; a backup beside an unconverted
// input holds the original too (the run stopped between the two steps of
// placing it). Returns the inputs that have a backup.
std::set<std::string> checkFolder(const TempDir& dir, const std::map<std::string, Bytes>& originals,
                                  const std::map<std::string, Bytes>& once,
                                  std::vector<std::string>& temporaries) {
  temporaries.clear();
  for (const std::string& name : e2e::listing(dir.path())) {
    if (isTemporary(name)) {
      temporaries.push_back(name);
      continue;
    }
    const bool known = name == "gs2xg.cfg" || originals.count(name) != 0 ||
                       (name.back() == '_' && originals.count(name.substr(0, name.size() - 1) + "d") != 0);
    EXPECT_TRUE(known) << "unexpected file " << name;
  }
  std::set<std::string> backedUp;
  for (const auto& [name, original] : originals) {
    const Bytes now = readFile(dir.file(name));
    const bool hasBackup = fileExists(dir.file(backupOf(name)));
    if (hasBackup) {
      backedUp.insert(name);
      EXPECT_EQ(readFile(dir.file(backupOf(name))), original) << name;
    }
    if (now != original) {
      EXPECT_EQ(now, once.at(name)) << name << " is neither its original nor its conversion";
      EXPECT_TRUE(hasBackup) << name;
    }
  }
  return backedUp;
}

TEST(FileSafety, KilledBatchKeepsEveryOriginal) {
  const std::map<std::string, Bytes> originals = batchOfSongs();
  const std::map<std::string, Bytes> once = convertedOnce(originals);

  // Every step of the first files (each takes a temporary file made, its
  // conversion written, its backup linked and its result renamed, and the
  // larger ones a progress step or more), then every seventh, through the
  // large files' progress steps, until a run passes its last step.
  bool finished = false;
  bool sawSecondName = false;  // a kill between the link of a backup and the rename
  for (long stopAt = 1; !finished; stopAt += stopAt < 16 ? 1 : 7) {
    SCOPED_TRACE("killed at step " + std::to_string(stopAt));
    ASSERT_LT(stopAt, 5000) << "the run never finished";
    TempDir dir;
    writeBatch(dir, originals);
    const ProgramRun killed = convertBatch(dir, stopAt);
    finished = killed.signal != SIGKILL;
    if (finished) {
      EXPECT_EQ(killed.exitStatus, 0) << killed.out << killed.err;
      EXPECT_GT(stopAt, 16);
    }

    // Right after the kill: originals or complete conversions, nothing half-written.
    std::vector<std::string> temporaries;
    const std::set<std::string> backedUp = checkFolder(dir, originals, once, temporaries);
    EXPECT_LE(temporaries.size(), finished ? 0u : 1u);  // the one being written, if any
    std::map<std::string, Bytes> leftovers, inputs;
    for (const std::string& name : temporaries) leftovers[name] = readFile(dir.file(name));
    for (const auto& [name, original] : originals) inputs[name] = readFile(dir.file(name));

    // A later run leaves the leftovers alone and converts every input
    // without a backup. One placed by the killed run (its backup made and
    // its result in place) it leaves as it is, with a warning; one whose
    // backup was made as a second name just before the kill it converts,
    // keeping that name as the backup, with a note.
    const ProgramRun later = convertBatch(dir);
    bool anyPlaced = false;
    for (const auto& [name, original] : originals) {
      const bool placed = backedUp.count(name) != 0 && inputs.at(name) != original;
      const bool stale = backedUp.count(name) != 0 && inputs.at(name) == original;
      anyPlaced = anyPlaced || placed;
      sawSecondName = sawSecondName || stale;
      EXPECT_EQ(readFile(dir.file(name)), once.at(name)) << name;
      EXPECT_EQ(readFile(dir.file(backupOf(name))), original) << name;
      EXPECT_EQ(contains(later.err, leftAsItWas(name)), placed) << name;
      EXPECT_EQ(contains(later.err, "tonewarp: " + name + ": 注意：バックアップ"), stale) << name;
    }
    EXPECT_EQ(later.exitStatus, anyPlaced ? 2 : 0) << later.out << later.err;
    for (const auto& [name, bytes] : leftovers) EXPECT_EQ(readFile(dir.file(name)), bytes) << name;
    std::vector<std::string> temporariesAfter;
    checkFolder(dir, originals, once, temporariesAfter);
    EXPECT_EQ(temporariesAfter, temporaries);
  }
  EXPECT_TRUE(sawSecondName);
}

TEST(FileSafety, TheReleasedProgramReadsNoTestVariable) {
  // The stops and the injected faults are the test build's alone: the
  // program that ships converts as if they were not there.
  const std::map<std::string, Bytes> originals = batchOfSongs();
  const std::map<std::string, Bytes> once = convertedOnce(originals);
  TempDir dir;
  writeBatch(dir, originals);
  RunOptions options;
  options.workDir = dir.path();
  options.environment.push_back("TONEWARP_TEST_STOP_AT=1");
  options.environment.push_back("TONEWARP_TEST_FAIL=read:1+,write:1+,open:1+");
  const ProgramRun got = e2e::runProgram({"*.mid", "gs2xg.cfg"}, options);
  EXPECT_EQ(got.signal, 0);
  EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
  for (const auto& [name, original] : originals) EXPECT_EQ(readFile(dir.file(name)), once.at(name)) << name;
}

TEST(FileSafety, StoppedBatchLeavesNothingHalfDone) {
  // SIGTERM, SIGINT and SIGHUP end the run with 128 + the signal. The
  // temporary file goes with it, and no input is left between its two steps
  // of placing: those steps hold the signal back until both are done, and
  // with --jobs a step is not begun on one thread while a stop that came on
  // another is under way (which left a backup linked and no result renamed).
  const std::map<std::string, Bytes> originals = batchOfSongs();
  const std::map<std::string, Bytes> once = convertedOnce(originals);
  struct StopCase {
    int signal;
    std::vector<long> steps;
    std::vector<std::string> options;
  };
  const StopCase cases[] = {
      {SIGTERM, {1, 2, 3, 4, 5, 6, 7, 30, 60, 90, 150, 200, 260}, {}},
      {SIGINT, {3, 60}, {}},
      {SIGHUP, {4, 90}, {}},
      {SIGTERM, {2, 5, 9, 14, 20, 30, 45, 60, 90, 120, 150, 200}, {"--jobs", "4"}},
  };
  for (const StopCase& c : cases) {
    for (const long stopAt : c.steps) {
      SCOPED_TRACE("signal " + std::to_string(c.signal) + " at step " + std::to_string(stopAt) +
                   (c.options.empty() ? "" : " with --jobs 4"));
      TempDir dir;
      writeBatch(dir, originals);
      const ProgramRun stopped = convertBatch(dir, stopAt, c.signal, c.options);
      EXPECT_EQ(stopped.exitStatus, 128 + c.signal) << stopped.out << stopped.err;
      std::vector<std::string> temporaries;
      const std::set<std::string> backedUp = checkFolder(dir, originals, once, temporaries);
      EXPECT_EQ(temporaries, std::vector<std::string>{});
      for (const std::string& name : backedUp) EXPECT_EQ(readFile(dir.file(name)), once.at(name)) << name;
    }
  }
}

TEST(FileSafety, RepeatedAndSimultaneousRunsKeepEveryOriginal) {
  std::map<std::string, Bytes> originals;
  for (unsigned i = 0; i < 9; ++i) originals[nameOf("r", i)] = songOf(200 + i, 3000 + 500 * i);
  const std::map<std::string, Bytes> once = convertedOnce(originals);
  const std::string existsText = " が既にあります（";
  {
    SCOPED_TRACE("a second run in place, then one with --replace-backup");
    TempDir dir;
    writeBatch(dir, originals);
    ASSERT_EQ(convertBatch(dir).exitStatus, 0);
    // The converted songs hold XG System On, which gs2xg.cfg refuses before
    // any backup is looked at; --any-source takes them on to the backups.
    const ProgramRun second = convertBatch(dir, 0, 0, {"--any-source"});
    EXPECT_EQ(second.exitStatus, 2);
    for (const auto& [name, original] : originals) {
      EXPECT_TRUE(contains(second.err, japanese(Text::backupExists, {name, backupOf(name)}))) << name;
      EXPECT_EQ(readFile(dir.file(name)), once.at(name)) << name;
      EXPECT_EQ(readFile(dir.file(backupOf(name))), original) << name;
    }
    const ProgramRun replacing = convertBatch(dir, 0, 0, {"--replace-backup", "--any-source"});
    EXPECT_EQ(replacing.exitStatus, 0) << replacing.err;
    for (const auto& [name, original] : originals) {
      EXPECT_EQ(readFile(dir.file(backupOf(name))), once.at(name)) << name;  // as asked: the first result
      EXPECT_NE(readFile(dir.file(name)), once.at(name)) << name;
    }
  }
  {
    SCOPED_TRACE("two runs at once over overlapping lists");
    TempDir dir;
    writeBatch(dir, originals);
    RunOptions options;
    options.workDir = dir.path();
    // A run may read a song the other has converted already: --any-source
    // takes it on to its backup, the link only one of them can make.
    std::vector<std::string> first = {"gs2xg.cfg", "--any-source"}, second = {"gs2xg.cfg", "--any-source"};
    for (unsigned i = 0; i < 6; ++i) first.push_back(nameOf("r", i));
    for (unsigned i = 3; i < 9; ++i) second.push_back(nameOf("r", i));
    e2e::StartedProgram a = e2e::startProgram(first, options);
    e2e::StartedProgram b = e2e::startProgram(second, options);
    const ProgramRun runA = e2e::finishProgram(a);
    const ProgramRun runB = e2e::finishProgram(b);
    // Each file is converted from its original once or twice, never from a
    // result: whichever run links its backup first places it, and the other
    // leaves it with a warning, or, when it finds the backup linked and the
    // result not yet renamed, puts its own conversion of the same original
    // in place beside that backup, with a note.
    for (const auto& [name, original] : originals) {
      EXPECT_EQ(readFile(dir.file(name)), once.at(name)) << name;
      EXPECT_EQ(readFile(dir.file(backupOf(name))), original) << name;
      auto said = [&name](const std::string& err) {
        return (contains(err, leftAsItWas(name)) ? 1 : 0) +
               (contains(err, "tonewarp: " + name + ": 注意：") ? 1 : 0);
      };
      const bool shared = name == nameOf("r", 3) || name == nameOf("r", 4) || name == nameOf("r", 5);
      EXPECT_EQ(said(runA.err) + said(runB.err), shared ? 1 : 0) << name;
    }
    EXPECT_EQ(runA.exitStatus, contains(runA.err, existsText) ? 2 : 0) << runA.err;
    EXPECT_EQ(runB.exitStatus, contains(runB.err, existsText) ? 2 : 0) << runB.err;
    for (const std::string& name : e2e::listing(dir.path())) EXPECT_FALSE(isTemporary(name)) << name;
  }
}

TEST(FileSafety, ConsoleThatGoesAwayEndsTheRunCleanly) {
  // Standard output carries the report asked for, or the JSON report. With
  // SIGPIPE ignored, the failed write of the first file's report ends the
  // run with status 1 before anything more is placed, the temporary file
  // goes, and standard error says why. Without a report nothing is written
  // there, and the run converts every file.
  const std::map<std::string, Bytes> originals = {{"a.mid", songOf(1, 2000)}, {"b.mid", songOf(2, 2000)}};
  const std::map<std::string, Bytes> once = convertedOnce(originals);
  for (const e2e::Console console : {e2e::Console::closedPipe, e2e::Console::full}) {
    const bool pipe = console == e2e::Console::closedPipe;
    SCOPED_TRACE(pipe ? "a closed pipe" : "/dev/full");
    for (const char* report : {"--report", "--report-json=-"}) {
      SCOPED_TRACE(report);
      TempDir dir;
      writeBatch(dir, originals);
      RunOptions options;
      options.workDir = dir.path();
      options.console = console;
      const ProgramRun got = e2e::runProgram({"*.mid", "gs2xg.cfg", report}, options);
      EXPECT_EQ(got.signal, 0);
      EXPECT_EQ(got.exitStatus, 1);
      EXPECT_EQ(got.err,
                japanese(Text::cannotWrite, {"-", pipe ? "Broken pipe" : "No space left on device"}));
      EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"a.mi_", "a.mid", "b.mid", "gs2xg.cfg"}));
      EXPECT_EQ(readFile(dir.file("a.mid")), once.at("a.mid"));
      EXPECT_EQ(readFile(dir.file("b.mid")), originals.at("b.mid"));
    }

    RunOptions options;
    options.console = console;

    TempDir silent;
    writeBatch(silent, originals);
    options.workDir = silent.path();
    const ProgramRun quiet = e2e::runProgram({"*.mid", "gs2xg.cfg"}, options);
    EXPECT_EQ(quiet.exitStatus, 0);
    for (const auto& [name, result] : once) EXPECT_EQ(readFile(silent.file(name)), result) << name;
  }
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
    // The diagnostic names the output as the user knows it, never the hidden
    // temporary file, and gives the reason taken at the write that failed,
    // though the song is larger than the streams' buffers.
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, japanese(Text::cannotWrite, {"song.mid", "File too large"}));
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
    EXPECT_EQ(got.err, japanese(Text::cannotWrite, {"out.mid", "File too large"}));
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
    EXPECT_EQ(got.err, japanese(Text::cannotWrite, {"song.GFC", "File too large"}));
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

TEST_F(Permissions, ReadOnlyDirectory) {
  const std::string dir = makeDir("readonly", 0755, true);
  const Bytes song = songOf(1, 2000);
  makeFile(dir + "/song.mid", song, true);
  makeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg), true);
  chmod(dir.c_str(), 0555);
  const ProgramRun got = runAsScratchUser(dir, {"song.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, japanese(Text::noTemporaryFile, {"song.mid", "Permission denied"}));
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
  EXPECT_EQ(got.err, japanese(Text::backupFailed, {"song.mid", "song.mi_", "Is a directory"}));
  EXPECT_EQ(e2e::listing(dir), (std::vector<std::string>{"gs2xg.cfg", "song.mi_", "song.mid"}));
  EXPECT_EQ(readFile(dir + "/song.mid"), song);
}

bool hardLinksProtected(std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to give files to another user";
    return false;
  }
  std::ifstream protectedHardlinks("/proc/sys/fs/protected_hardlinks");
  int protection = 0;
  protectedHardlinks >> protection;
  if (protection != 1) {
    why = "fs.protected_hardlinks is not 1: the scratch user could link root's file";
    return false;
  }
  return true;
}

TEST_F(Permissions, InputThatCannotBeReplacedAndBackupThatExists) {
  std::string why;
  if (!hardLinksProtected(why)) GTEST_SKIP() << why;

  // A sticky directory, like /tmp: the scratch user may create files but not
  // rename or remove root's. root's song.mid cannot be linked, so a copy is
  // made as its backup, but the result cannot replace it: the copy goes again.
  // root's old.mi_ is an existing backup and stays. The scratch user's own
  // file beside them is converted, and the run goes on.
  const std::string dir = makeDir("sticky", 01777, false);
  const Bytes song = songOf(3, 2000), old = songOf(4, 2000), own = songOf(5, 2000);
  makeFile(dir + "/song.mid", song, false);
  makeFile(dir + "/old.mid", old, true);
  makeFile(dir + "/old.mi_", bytesOf("an earlier backup"), false);
  makeFile(dir + "/own.mid", own, true);
  makeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg), false);
  const ProgramRun got = runAsScratchUser(dir, {"*.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, japanese(Text::backupExists, {"old.mid", "old.mi_"}) +
                         japanese(Text::replaceFailed, {"song.mid", "Operation not permitted"}));
  EXPECT_EQ(e2e::listing(dir),
            (std::vector<std::string>{"gs2xg.cfg", "old.mi_", "old.mid", "own.mi_", "own.mid", "song.mid"}));
  EXPECT_EQ(readFile(dir + "/song.mid"), song);
  EXPECT_EQ(readFile(dir + "/old.mid"), old);
  EXPECT_EQ(readFile(dir + "/old.mi_"), bytesOf("an earlier backup"));
  EXPECT_EQ(readFile(dir + "/own.mi_"), own);
  EXPECT_NE(readFile(dir + "/own.mid"), own);

  // Asked to replace it, the run still cannot remove root's old backup.
  const ProgramRun replacing = runAsScratchUser(dir, {"old.mid", "gs2xg.cfg", "--replace-backup"});
  EXPECT_EQ(replacing.exitStatus, 2);
  EXPECT_EQ(replacing.err, japanese(Text::backupFailed, {"old.mid", "old.mi_", "Operation not permitted"}));
  EXPECT_EQ(readFile(dir + "/old.mi_"), bytesOf("an earlier backup"));
}

TEST_F(Permissions, FileOfAnotherUserInASharedFolderIsBackedUpByACopy) {
  std::string why;
  if (!hardLinksProtected(why)) GTEST_SKIP() << why;
  // A folder the scratch user may write (not sticky) holding root's song: no
  // link to another user's file, so the backup is a copy, complete and on
  // disk before the result takes the song's name.
  const std::string dir = makeDir("shared", 0755, true);
  const Bytes song = songOf(6, 3000);
  makeFile(dir + "/song.mid", song, false);
  chmod((dir + "/song.mid").c_str(), 0644);
  makeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg), true);
  const ProgramRun got = runAsScratchUser(dir, {"song.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
  EXPECT_EQ(e2e::listing(dir), (std::vector<std::string>{"gs2xg.cfg", "song.mi_", "song.mid"}));
  EXPECT_EQ(readFile(dir + "/song.mi_"), song);
  EXPECT_NE(readFile(dir + "/song.mid"), song);
  struct stat st {};
  ASSERT_EQ(stat((dir + "/song.mi_").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, e2e::scratchUid);  // a new file, the scratch user's

  // Run again: the copy is a backup like any other, and stays.
  const ProgramRun again = runAsScratchUser(dir, {"song.mid", "gs2xg.cfg"});
  EXPECT_EQ(again.exitStatus, 2);
  EXPECT_EQ(readFile(dir + "/song.mi_"), song);
}

TEST_F(Permissions, OwnerAndGroupAreKeptInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  struct OwnerCase {
    const char* name;
    bool asScratchUser;
    uid_t owner;
    gid_t group;
    gid_t folderGroup;  // the folder is set-group-ID with this group: new files get it
    uid_t ownerAfter;
    gid_t groupAfter;
    const char* lost;  // what the warning says was not kept; empty: no warning
  };
  const uid_t other = 4321;  // a second user, and a group of its own
  const uid_t me = e2e::scratchUid;
  const gid_t mine = e2e::scratchGid;
  // clang-format off
  const OwnerCase cases[] = {
    {"root keeps another user's owner and group", false, other, other, 0,    other, other, ""},
    {"a user keeps its own group in a folder of another", true, me, mine, 0, me,    mine,  ""},
    {"the group where the owner cannot be given", true, 0,     mine,  0,    me,    mine,  "uid 0"},
    {"neither can be given: the run goes on",     true, 0,     0,     mine, me,    mine,  "uid 0 gid 0"},
  };
  // clang-format on
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir =
        makeDir(std::string("owners") + std::to_string(&c - cases), 0755, c.asScratchUser);
    chmod(dir.c_str(), 02775);
    ASSERT_EQ(chown(dir.c_str(), c.asScratchUser ? me : 0, c.folderGroup), 0);
    const Bytes song = songOf(20, 2000);
    writeFile(dir + "/song.mid", song);
    writeFile(dir + "/gs2xg.cfg", bytesOf(gsToXg));
    ASSERT_EQ(chown((dir + "/song.mid").c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod((dir + "/song.mid").c_str(), 0664), 0);
    ProgramRun got;
    if (c.asScratchUser) {
      got = runAsScratchUser(dir, {"song.mid", "gs2xg.cfg"});
    } else {
      RunOptions options;
      options.program = program_;
      options.workDir = dir;
      got = e2e::runProgram({"song.mid", "gs2xg.cfg"}, options);
    }
    EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
    EXPECT_EQ(got.err, *c.lost == '\0' ? "" : japanese(Text::ownerNotKept, {"song.mid", c.lost}));
    EXPECT_EQ(readFile(dir + "/song.mi_"), song);
    EXPECT_NE(readFile(dir + "/song.mid"), song);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/song.mid").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.ownerAfter);
    EXPECT_EQ(st.st_gid, c.groupAfter);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
}

TEST(FileSafety, TemplatesTheRunDidNotWriteAreLeftAlone) {
  // The template is written under a temporary name and renamed into place
  // with the output: a failed or refused conversion leaves an existing
  // NAME.GFC as it was, and a symbolic link of that name is replaced, never
  // written through.
  const Bytes song = songOf(11, 1500);
  {
    SCOPED_TRACE("a conversion that fails");
    TempDir dir;
    writeFile(dir.file("song.mid"), hex("4D 5A 00 06"));  // no header chunk
    writeFile(dir.file("song.GFC"), bytesOf("mine"));
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    const ProgramRun got = e2e::runIn(dir.path(), {"song.mid", "gs2xg.cfg", "/cfg"});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"gs2xg.cfg", "song.GFC", "song.mid"}));
    EXPECT_EQ(readFile(dir.file("song.GFC")), bytesOf("mine"));
  }
  {
    SCOPED_TRACE("a file left unconverted: its backup exists");
    TempDir dir;
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("song.mi_"), bytesOf("an earlier original"));
    writeFile(dir.file("song.GFC"), bytesOf("mine"));
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    const ProgramRun got = e2e::runIn(dir.path(), {"song.mid", "gs2xg.cfg", "/cfg"});
    EXPECT_EQ(got.exitStatus, 2);
    EXPECT_EQ(e2e::listing(dir.path()),
              (std::vector<std::string>{"gs2xg.cfg", "song.GFC", "song.mi_", "song.mid"}));
    EXPECT_EQ(readFile(dir.file("song.GFC")), bytesOf("mine"));
    EXPECT_EQ(readFile(dir.file("song.mid")), song);
  }
  {
    // The template is written through the descriptor of the file the run
    // made: a temporary name swapped for a link meanwhile (in a folder
    // others may write to) leads the text nowhere but into that file.
    SCOPED_TRACE("a temporary template swapped for a link while the song converts");
    TempDir dir;
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("victim"), bytesOf("the user's own file"));
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    RunOptions options;
    options.program = e2e::testBuild;
    options.workDir = dir.path();
    // Stopped as its second step is passed: the temporary template made
    // here, after the temporary output in out/.
    options.environment.push_back("TONEWARP_TEST_STOP_AT=2");
    options.environment.push_back("TONEWARP_TEST_STOP_SIGNAL=" + std::to_string(SIGSTOP));
    e2e::StartedProgram started =
        e2e::startProgram({"song.mid", "gs2xg.cfg", "/cfg", "-o", "out/new.mid"}, options);
    int status = 0;
    ASSERT_EQ(waitpid(started.pid, &status, WUNTRACED), started.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::vector<std::string> temporaries;
    for (const std::string& name : e2e::listing(dir.path())) {
      if (isTemporary(name)) temporaries.push_back(name);
    }
    ASSERT_EQ(temporaries.size(), 1u);
    const std::string temporary = dir.file(temporaries.front());
    ASSERT_EQ(unlink(temporary.c_str()), 0);
    ASSERT_EQ(symlink("victim", temporary.c_str()), 0);
    kill(started.pid, SIGCONT);
    const ProgramRun got = e2e::finishProgram(started);
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_EQ(readFile(dir.file("victim")), bytesOf("the user's own file"));
  }
  {
    SCOPED_TRACE("a template name that is a symbolic link");
    TempDir dir;
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("target"), bytesOf("not a template"));
    ASSERT_EQ(symlink("target", dir.file("song.GFC").c_str()), 0);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    const ProgramRun got = e2e::runIn(dir.path(), {"song.mid", "gs2xg.cfg", "/cfg"});
    EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
    EXPECT_EQ(readFile(dir.file("target")), bytesOf("not a template"));
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("song.GFC").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(contains(textOf(readFile(dir.file("song.GFC"))), "[SOURCE]"));
    EXPECT_EQ(e2e::listing(dir.path()),
              (std::vector<std::string>{"gs2xg.cfg", "song.GFC", "song.mi_", "song.mid", "target"}));
  }
}

// A template that cannot take its name once the song is in place, or whose
// name an earlier input's template has, is not written; the song stays
// converted, with a warning, and the run ends with status 2. The template
// goes with the song to standard output too.
TEST(FileSafety, ASongIsConvertedWhateverBecomesOfItsTemplate) {
  const Bytes song = songOf(13, 1500), other = songOf(14, 900);
  std::map<std::string, Bytes> alone;  // what a run of a.mid alone writes
  {
    TempDir dir;
    writeFile(dir.file("a.mid"), song);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    ASSERT_EQ(e2e::runIn(dir.path(), {"a.mid", "gs2xg.cfg", "/cfg"}).exitStatus, 0);
    alone = e2e::filesUnder(dir.path());
  }
  struct TemplateCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string fault;  // TONEWARP_TEST_FAIL
    int exitStatus;
    std::string err;
    std::vector<std::string> files;
    bool templateWritten;
  };
  // clang-format off
  const TemplateCase cases[] = {
      {"its rename fails after the song's", {"a.mid", "gs2xg.cfg", "/cfg", "--report-json=r.json"}, "rename:2", 2,
       japanese(Text::templateNotPlaced, {"a.mid", "a.GFC", "Input/output error"}),
       {"a.mi_", "a.mid", "gs2xg.cfg", "r.json"}, false},
      {"an earlier input has its name", {"a.mid", "a.smf", "gs2xg.cfg", "/cfg", "--report-json=r.json"}, "", 2,
       japanese(Text::sameTemplateName, {"a.smf", "a.GFC"}),
       {"a.GFC", "a.mi_", "a.mid", "a.sm_", "a.smf", "gs2xg.cfg", "r.json"}, true},
      {"the song on standard output",   {"a.mid", "gs2xg.cfg", "/cfg", "-o", "-"}, "", 0, "",
       {"a.GFC", "a.mid", "gs2xg.cfg"}, true},
  };
  // clang-format on
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("a.mid"), song);
    writeFile(dir.file("a.smf"), other);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    if (std::find(c.arguments.begin(), c.arguments.end(), "a.smf") == c.arguments.end()) {
      ASSERT_EQ(unlink(dir.file("a.smf").c_str()), 0);
    }
    RunOptions options;
    options.program = e2e::testBuild;
    options.workDir = dir.path();
    if (!c.fault.empty()) options.environment.push_back("TONEWARP_TEST_FAIL=" + c.fault);
    const ProgramRun got = e2e::runProgram(c.arguments, options);
    EXPECT_EQ(got.exitStatus, c.exitStatus) << got.err;
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(e2e::listing(dir.path()), c.files);
    const bool toStandardOutput = c.arguments.back() == "-";
    EXPECT_EQ(toStandardOutput ? bytesOf(got.out) : readFile(dir.file("a.mid")), alone.at("a.mid"));
    if (c.templateWritten) {
      EXPECT_EQ(readFile(dir.file("a.GFC")), alone.at("a.GFC"));  // the first input's
    }
    if (fileExists(dir.file("r.json"))) {
      const std::string report = textOf(readFile(dir.file("r.json")));
      EXPECT_TRUE(contains(report, "{\"input\":\"a.mid\",\"output\":\"a.mid\",\"result\":0,")) << report;
      const std::string late = c.arguments[1] == "a.smf" ? "a.smf" : "a.mid";
      EXPECT_TRUE(contains(report, "{\"input\":\"" + late + "\",\"output\":\"" + late +
                                       "\",\"result\":0,\"code\":\"template_not_written\""))
          << report;
    }
  }
}

// Where the input cannot be linked (the test build's link fails with EPERM,
// as on a file system without hard links), the backup is a copy; a copy
// that fails at any of its steps leaves the input as it was, no backup and
// no hidden file, and the run goes on (status 2).
TEST(FileSafety, ABackupCopyThatFailsLeavesTheInputAsItWas) {
  const Bytes song = songOf(15, 1500);
  struct CopyCase {
    const char* name;
    std::string fault;  // after the link's
    std::string err;
  };
  // clang-format off
  const CopyCase cases[] = {
      {"the original cannot be opened to copy", "open@song.mid:2:EACCES",
       japanese(Text::backupFailed, {"song.mid", "song.mi_", "Permission denied"})},
      {"the copy cannot be put on disk",        "fsync:1:EIO",
       japanese(Text::backupFailed, {"song.mid", "song.mi_", "Input/output error"})},
      {"the copy cannot take the backup name",  "rename:1:EACCES",
       japanese(Text::backupFailed, {"song.mid", "song.mi_", "Permission denied"})},
      {"the result cannot take the input's name after the copy", "rename:2:EACCES",
       japanese(Text::replaceFailed, {"song.mid", "Permission denied"})},
  };
  // clang-format on
  // The song converted in place in `dir` by the test build, under `faults`.
  auto convertUnder = [&](const TempDir& dir, const std::string& faults) {
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    RunOptions options;
    options.program = e2e::testBuild;
    options.workDir = dir.path();
    options.environment.push_back("TONEWARP_TEST_FAIL=" + faults);
    return e2e::runProgram({"song.mid", "gs2xg.cfg"}, options);
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const ProgramRun got = convertUnder(dir, "link:1:EPERM," + c.fault);
    EXPECT_EQ(got.exitStatus, 2) << got.err;
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"gs2xg.cfg", "song.mid"}));
    EXPECT_EQ(readFile(dir.file("song.mid")), song);
  }
  // With no fault but the link's, the copy is the backup.
  TempDir dir;
  const ProgramRun got = convertUnder(dir, "link:1:EPERM");
  EXPECT_EQ(got.exitStatus, 0) << got.err;
  EXPECT_EQ(readFile(dir.file("song.mi_")), song);
  EXPECT_NE(readFile(dir.file("song.mid")), song);
}

TEST(FileSafety, BackupOfThisRunIsNeverOverwritten) {
  // a.miD and a.mid share the backup name a.mi_: the second would overwrite the
  // first one's original, so it stays as it is.
  TempDir dir;
  const Bytes upper = songOf(9, 1000), lower = songOf(10, 1000);
  writeFile(dir.file("a.miD"), upper);
  writeFile(dir.file("a.mid"), lower);
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
  const ProgramRun got = e2e::runIn(dir.path(), {"*.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 2) << got.out << got.err;
  EXPECT_EQ(got.err, japanese(Text::backupMadeThisRun, {"a.mid", "a.mi_"}));
  EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"a.miD", "a.mi_", "a.mid", "gs2xg.cfg"}));
  EXPECT_EQ(readFile(dir.file("a.mi_")), upper);
  EXPECT_NE(readFile(dir.file("a.miD")), upper);
  EXPECT_EQ(readFile(dir.file("a.mid")), lower);
}

TEST(FileSafety, ABackupThatIsASecondNameOfTheInputIsKept) {
  // A run killed between linking song.mi_ and renaming its result over
  // song.mid leaves two names of the original. The next run converts the
  // song, keeps song.mi_ as its backup and says so; a dry run says what the
  // run would do.
  const Bytes song = songOf(12, 1500);
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "--dry-run" : "a run");
    TempDir dir;
    writeFile(dir.file("song.mid"), song);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    ASSERT_EQ(link(dir.file("song.mid").c_str(), dir.file("song.mi_").c_str()), 0);
    std::vector<std::string> arguments = {"song.mid", "gs2xg.cfg"};
    if (dryRun) arguments.push_back("--dry-run");
    const ProgramRun got = e2e::runIn(dir.path(), arguments);
    EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
    EXPECT_EQ(got.err, japanese(Text::staleBackup, {"song.mid", "song.mi_"}));
    EXPECT_EQ(readFile(dir.file("song.mi_")), song);
    EXPECT_EQ(readFile(dir.file("song.mid")) == song, dryRun);
    EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"gs2xg.cfg", "song.mi_", "song.mid"}));
  }
}

TEST(FileSafety, HiddenLeftoversAreIgnored) {
  TempDir dir;
  const Bytes song = songOf(6, 1000);
  writeFile(dir.file("song.mid"), song);
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
  writeFile(dir.file(".tonewarp-Ab12Cd"), bytesOf("half a file"));
  writeFile(dir.file(".hidden.mid"), bytesOf("not a song"));
  const ProgramRun got = e2e::runIn(dir.path(), {"*.mid", "gs2xg.cfg"});
  EXPECT_EQ(got.exitStatus, 0) << got.out << got.err;
  EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{".hidden.mid", ".tonewarp-Ab12Cd",
                                                                "gs2xg.cfg", "song.mi_", "song.mid"}));
  EXPECT_EQ(readFile(dir.file(".tonewarp-Ab12Cd")), bytesOf("half a file"));
  EXPECT_EQ(readFile(dir.file(".hidden.mid")), bytesOf("not a song"));
  EXPECT_EQ(readFile(dir.file("song.mi_")), song);
}

}  // namespace

}  // namespace tonewarp
