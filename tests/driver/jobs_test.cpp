// tests/driver/jobs_test.cpp
// --jobs through the program: the same files, console lines and exit status
// as a serial run, a failure ending the run where a serial run ends it.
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
  const auto v = static_cast<std::uint8_t>(n & 0x7F);
  Bytes events = {0x00, 0xF0, 0x03, 0x7D, v, 0xF7, 0x00, 0xC0, 0x05};
  for (int i = 0; i < 40 * (n + 1); ++i) {
    events.insert(events.end(), {0x10, 0x90, static_cast<std::uint8_t>(40 + i % 40), 0x40, 0x10, 0x80,
                                 static_cast<std::uint8_t>(40 + i % 40), 0x00});
  }
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  return smfFile({events});
}

struct Folder {
  TempDir dir;
  explicit Folder(const std::vector<std::string>& broken) {
    writeFile(dir.file("set.cfg"), settings);
    for (int i = 0; i < 24; ++i) {
      std::string name = "s";
      name += std::to_string(10 + i);
      name += ".mid";
      writeFile(dir.file(name), songOf(i));
    }
    writeFile(dir.file("s15.mi_"), bytesOf("an earlier backup"));
    for (const std::string& name : broken) writeFile(dir.file(name), bytesOf("no song"));
  }
  std::map<std::string, Bytes> files() const { return e2e::filesUnder(dir.path()); }
  e2e::ProgramRun run(const std::vector<std::string>& arguments) const {
    return e2e::runIn(dir.path(), arguments, e2e::englishEnvironment);
  }
};

TEST(Jobs, SameOutcomeAsASerialRun) {
  struct {
    const char* name;
    std::vector<std::string> broken;
    std::vector<std::string> options;
  } cases[] = {
      {"in place, an old backup and a broken file, going on", {"s20.mid"}, {"-k", "--template"}},
      {"a broken file ends the run where a serial run ends", {"s20.mid"}, {}},
      {"with the JSON report on standard output", {"s12.mid"}, {"-k", "--report-json=-"}},
      {"into a folder", {}, {"-d", "out"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder serial(c.broken), parallel(c.broken);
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

TEST(Jobs, CountsOutsideOneToSixtyFourAreUsageErrors) {
  const Folder folder({});
  for (const char* count : {"0", "65", "x", ""}) {
    SCOPED_TRACE(count);
    const std::map<std::string, Bytes> before = folder.files();
    const e2e::ProgramRun got = folder.run({"*.mid", "set.cfg", std::string("--jobs=") + count});
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_EQ(folder.files(), before);
  }
}

}  // namespace

}  // namespace tonewarp
