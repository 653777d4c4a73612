// tests/driver/jobs_test.cpp
// --jobs through the program: the same files, console lines and exit status
// as a serial run; a failure ending the run at its file, with the later files
// already in place listed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

const std::string settings =
    settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0", "[ADJUST]",
                  "TONE,0,0,5,0,8,0,20,0,0,0,0", "[EXCLUSIVE]", "(R,F0,7D,100,F7", " R,F0,7D,100,100,F7"});

// A song whose exclusive message is rewritten with the value the rule captures.
Bytes songOf(int n) {
  // Data bytes in a MIDI message must stay below 0x80, hence the mask.
  const auto v = static_cast<std::uint8_t>(n & 0x7F);
  Bytes events = {0x00, 0xF0, 0x03, 0x7D, v, 0xF7, 0x00, 0xC0, 0x05};
  // The length grows with n: song 0 has 40 notes and song 23 has 960, so files handled side by
  // side take unequal time and could finish out of order.
  for (int i = 0; i < 40 * (n + 1); ++i) {
    events.insert(events.end(), {0x10, 0x90, static_cast<std::uint8_t>(40 + i % 40), 0x40, 0x10, 0x80,
                                 static_cast<std::uint8_t>(40 + i % 40), 0x00});
  }
  // The end-of-track event has to come last in the track.
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  return smfFile({events});
}

struct Folder {
  TempDir dir;
  explicit Folder(const std::vector<std::string>& broken, const std::map<std::string, Bytes>& extra = {}) {
    writeFile(dir.file("set.cfg"), settings);
    for (int i = 0; i < 24; ++i) {
      std::string name = "s";
      name += std::to_string(10 + i);
      name += ".mid";
      writeFile(dir.file(name), songOf(i));
    }
    writeFile(dir.file("s15.mi_"), bytesOf("an earlier backup"));
    for (const std::string& name : broken) writeFile(dir.file(name), bytesOf("no song"));
    for (const auto& [name, bytes] : extra) writeFile(dir.file(name), bytes);
  }
  std::map<std::string, Bytes> files() const { return e2e::filesUnder(dir.path()); }
  e2e::ProgramRun run(const std::vector<std::string>& arguments) const {
    return e2e::runIn(dir.path(), arguments, e2e::englishEnvironment);
  }
};

TEST(Jobs, SameOutcomeAsASerialRun) {
  // s10.miD comes before s10.mid and shares its backup name s10.mi_, which
  // the first to be placed takes: a long song, so that the short one after
  // it is converted first.
  const std::map<std::string, Bytes> sharedBackup = {{"s10.miD", songOf(4000)}};
  struct {
    const char* name;
    std::vector<std::string> broken;
    std::vector<std::string> options;
    std::map<std::string, Bytes> extra;
  } cases[] = {
      {"in place, an old backup and a broken file, going on", {"s20.mid"}, {"-k", "--template"}, {}},
      {"with the JSON report on standard output", {"s12.mid"}, {"-k", "--report-json=-"}, {}},
      {"into a folder", {}, {"-d", "out"}, {}},
      {"two inputs of one backup name, the later one quicker", {}, {"--report"}, sharedBackup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder serial(c.broken, c.extra), parallel(c.broken, c.extra);
    for (const Folder* f : {&serial, &parallel}) ::mkdir(f->dir.file("out").c_str(), 0755);
    std::vector<std::string> arguments = {"*.mid", "set.cfg"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    std::vector<std::string> withJobs = arguments;
    withJobs.insert(withJobs.end(), {"--jobs", "4"});
    const e2e::ProgramRun one = serial.run(arguments);
    const e2e::ProgramRun four = parallel.run(withJobs);
    EXPECT_EQ(four.exitStatus, one.exitStatus);
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.err, one.err);
    EXPECT_EQ(parallel.files(), serial.files());
  }
}

// With several jobs a file is put in place as soon as it is converted, so a
// failure that ends the run may find later files in place already: no file
// is started after it, and those in place are listed after its message, in
// order, each with its report and its JSON record; every other later file is
// left as it was. Which files get that far
// is the threads' business, so the test holds for any of them: a broken
// file found at once, and a long song whose second read fails (the test
// build's hooks) while the short ones after it are converted.
TEST(Jobs, AFailureEndsTheRunAndWhatIsInPlaceAlreadyIsListed) {
  struct {
    const char* name;
    std::vector<std::string> broken;
    std::string fault;  // TONEWARP_TEST_FAIL
    std::string failing;
  } cases[] = {
      {"a broken file", {"s20.mid"}, "", "s20.mid"},
      {"a read that fails late in the first file", {}, "read@s10.mid:2:EIO", "s10.mid"},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"4", "14"}) {
      std::string trace = c.name;
      trace += ", --jobs ";
      trace += jobs;
      SCOPED_TRACE(trace);
      const Folder folder(c.broken);
      // The first song long enough to be read in two pieces.
      Bytes longSong = songOf(0);
      while (longSong.size() < 400000)
        longSong = smfFile({hex("00 C0 05") + Bytes(400000, 0x00) + hex("00 FF 2F 00")});
      if (!c.fault.empty()) writeFile(folder.dir.file("s10.mid"), longSong);
      const std::map<std::string, Bytes> before = folder.files();
      e2e::RunOptions options;
      options.program = e2e::testBuild;
      options.workDir = folder.dir.path();
      options.environment = e2e::withSanitizerOptions(e2e::englishEnvironment);
      if (!c.fault.empty()) {
        std::string fault = "TONEWARP_TEST_FAIL=";
        fault += c.fault;
        options.environment.push_back(fault);
      }
      const e2e::ProgramRun got = e2e::runProgram(
          {"*.mid", "set.cfg", "-q", "--jobs", jobs, "--report", "--report-json=r.json"}, options);
      const std::string records = e2e::readText(folder.dir.file("r.json"));
      EXPECT_EQ(got.exitStatus, 1) << got.err;
      const std::map<std::string, Bytes> after = folder.files();
      // The lines after the failure's: one note per later file in place.
      std::string failureStart = "tonewarp: ";
      failureStart += c.failing;
      failureStart += ": ";
      const std::size_t failureAt = got.err.find(failureStart);
      ASSERT_NE(failureAt, std::string::npos) << got.err;
      const std::string afterFailure = got.err.substr(got.err.find('\n', failureAt) + 1);
      std::string expectedNotes;
      for (int i = 0; i < 24; ++i) {
        std::string stem = "s";
        stem += std::to_string(10 + i);
        const std::string name = stem + ".mid", backup = stem + ".mi_";
        const bool later = name > c.failing;
        const bool placed = after.at(name) != before.at(name);
        // s15.mid has a backup of an earlier run already: it stays as it is.
        if (name == "s15.mid") {
          EXPECT_FALSE(placed);
          continue;
        }
        // A file in place has its report and its record, as the one that failed has.
        const std::string record = "{\"input\":\"" + name + "\",\"output\":\"" + name + "\",\"result\":0,";
        EXPECT_EQ(e2e::contains(records, record), placed) << name;
        EXPECT_EQ(e2e::contains(got.out, name + ": done\n"), placed) << name;
        if (name == c.failing) {
          EXPECT_TRUE(e2e::contains(records, "{\"input\":\"" + name + "\",\"output\":null,\"result\":1,"))
              << records;
        }
        if (name == c.failing || !later) {
          EXPECT_EQ(placed, name < c.failing) << name;  // the files before it, and not itself
          continue;
        }
        if (placed) {
          EXPECT_EQ(after.count(backup), 1u) << name;
          if (after.count(backup) != 0) {
            EXPECT_EQ(after.at(backup), before.at(name)) << name;
          }
          expectedNotes += "tonewarp: ";
          expectedNotes += name;
          expectedNotes += ": note: converted before the run stopped; the result is ";
          expectedNotes += name;
          expectedNotes += "\n";
        } else {
          EXPECT_EQ(after.count(backup), 0u) << name;
        }
      }
      EXPECT_EQ(afterFailure, expectedNotes);
    }
  }
}

TEST(Jobs, CountsOutsideOneToSixtyFourAreUsageErrors) {
  const Folder folder({});
  for (const char* count : {"0", "65", "x", ""}) {
    SCOPED_TRACE(count);
    const std::map<std::string, Bytes> before = folder.files();
    // The joined form is used so that the empty count still reaches the program as a value of
    // --jobs.
    const e2e::ProgramRun got = folder.run({"*.mid", "set.cfg", std::string("--jobs=") + count});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(folder.files(), before);
  }
}

}  // namespace

}  // namespace tonewarp
