// tests/driver/report_test.cpp
// --dry-run, --report and --report-json through the program.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/bytes.h"

namespace {

const std::string settings = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0", "[ADJUST]",
                                           "TONE,0,0,5,0,8,0,20,0,0,0,0"});
const Bytes song = smfFile({hex("00 C0 05  00 90 3C 40  60 3C 00  00 FF 2F 00")});

e2e::ProgramRun runIn(const TempDir& dir, std::vector<std::string> arguments) {
  e2e::RunOptions options;
  options.workDir = dir.path();
  options.environment = {"LANG=en_US.UTF-8", "PATH=/usr/bin:/bin", "TONEWARP_SETTINGS_DIR=/nonexistent"};
  return e2e::runProgram(arguments, options);
}

// Every file of a folder and of its "out" folder, by name.
std::map<std::string, Bytes> snapshot(const TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : e2e::listing(dir.path())) {
    if (name != "out") files[name] = readFile(dir.file(name));
  }
  for (const std::string& name : e2e::listing(dir.file("out"))) files["out/" + name] = readFile(dir.file("out/" + name));
  return files;
}

void fill(const TempDir& dir) {
  writeFile(dir.file("set.cfg"), settings);
  writeFile(dir.file("a.mid"), song);
  writeFile(dir.file("b.mid"), song);
  writeFile(dir.file("b.mi_"), bytesOf("an earlier backup"));
  writeFile(dir.file("c.mid"), bytesOf("not a song"));
}

TEST(DryRun, PlacesNothingAndEndsAsTheRealRunWould) {
  struct {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"in place, with a template", {"--template", "-k"}},
      {"into a folder", {"-k", "-d", "out"}},
      {"replacing backups", {"-k", "--replace-backup"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dry, real;
    for (const TempDir* d : {&dry, &real}) {
      fill(*d);
      ::mkdir(d->file("out").c_str(), 0755);
    }
    std::vector<std::string> arguments = {"*.mid", "set.cfg"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const std::map<std::string, Bytes> before = snapshot(dry);
    std::vector<std::string> dryArguments = arguments;
    dryArguments.push_back("--dry-run");
    const e2e::ProgramRun dryRun = runIn(dry, dryArguments);
    const e2e::ProgramRun realRun = runIn(real, arguments);
    EXPECT_EQ(snapshot(dry), before) << "the folder is left byte for byte";
    EXPECT_TRUE(e2e::listing(dry.file("out")).empty());
    EXPECT_EQ(dryRun.exitStatus, realRun.exitStatus);
    EXPECT_EQ(dryRun.out, realRun.out);
    EXPECT_EQ(dryRun.err, realRun.err);
    EXPECT_NE(snapshot(real), before) << "the real run did convert";
  }
}

}  // namespace
