// tests/driver/read_errors_test.cpp
// A system call that fails fails the file it concerns, end to end, with a
// message that names the real cause: the test build of the program makes
// the Nth read (or open, or write) of a named file fail with EIO or ENOSPC
// (tests/program/test_hooks.cpp). A read error is never taken for the end of
// a file: a settings file read in part, a track file read in part or an
// input read in part is not converted from, and the folder stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/run_program.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

using e2e::ProgramRun;
using Files = std::map<std::string, Bytes>;

std::string en(Text text, const std::vector<std::string>& marks) {
  return formatText(consoleText(ConsoleLanguage::english, text), marks);
}

const Bytes endOfTrack = hex("00 FF 2F 00");
// A GS reset and notes: the reset becomes XG System On under gs2xg.cfg.
const Bytes song =
    smfFile({hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 90 3C 40  60 80 3C 00") + endOfTrack});
const std::string gsToXg = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0"});

// A song larger than the streams' 256 KiB buffers, so that it is read and
// written in several pieces.
Bytes largeSong() {
  const Bytes note = hex("00 90 3C 40  10 80 3C 00");
  Bytes events;
  while (events.size() < 600 * 1024) events.insert(events.end(), note.begin(), note.end());
  return smfFile({events + endOfTrack});
}

// The settings text behind 200 KiB of comments: read in pieces too.
std::string largeSettings() {
  std::string text;
  while (text.size() < 200 * 1024) text += "; " + std::string(100, 'x') + "\r\n";
  return text + gsToXg;
}

void fill(const TempDir& dir) {
  writeFile(dir.file("song.mid"), song);
  writeFile(dir.file("other.mid"), song);
  writeFile(dir.file("big.mid"), largeSong());
  writeFile(dir.file("gs2xg.cfg"), gsToXg);
  writeFile(dir.file("long.cfg"), largeSettings());
  writeFile(dir.file("tracks.trk"), settingsText({"[TRACK]", "T,gs2xg.cfg"}));
}

TEST(InjectedFaults, EachFailsTheFileItHits) {
  struct FaultCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string fault;  // TONEWARP_TEST_FAIL
    int exitStatus;
    std::string error;  // all of standard error
  };
  const std::string eio = "Input/output error", enospc = "No space left on device";
  // clang-format off
  const FaultCase cases[] = {
    {"the settings file's first read, EIO",  {"song.mid", "gs2xg.cfg"}, "read@gs2xg.cfg:1:EIO", 1,
     en(Text::cannotRead, {"gs2xg.cfg", eio})},
    {"... ENOSPC",                           {"song.mid", "gs2xg.cfg"}, "read@gs2xg.cfg:1:ENOSPC", 1,
     en(Text::cannotRead, {"gs2xg.cfg", enospc})},
    {"a read in the middle of the settings", {"song.mid", "long.cfg"}, "read@long.cfg:2:EIO", 1,
     en(Text::cannotRead, {"long.cfg", eio})},
    {"a settings file a track file names",   {"song.mid", "tracks.trk"}, "read@gs2xg.cfg:1:EIO", 1,
     en(Text::cannotRead, {"gs2xg.cfg", eio})},
    {"the track file",                       {"song.mid", "tracks.trk"}, "read@tracks.trk:1:EIO", 1,
     en(Text::cannotRead, {"tracks.trk", eio})},
    {"the input's open",                     {"song.mid", "gs2xg.cfg"}, "open@song.mid:1:EIO", 1,
     en(Text::cannotRead, {"song.mid", eio})},
    {"the input's first read",               {"song.mid", "gs2xg.cfg"}, "read@song.mid:1:EIO", 1,
     en(Text::cannotRead, {"song.mid", eio})},
    {"a read in the middle of the input",    {"big.mid", "gs2xg.cfg"}, "read@big.mid:2:EIO", 1,
     en(Text::cannotRead, {"big.mid", eio})},
    {"one input of two, going on",           {"song.mid", "other.mid", "gs2xg.cfg", "-k"}, "read@song.mid:1:EIO", 2,
     en(Text::cannotRead, {"song.mid", eio})},
    // Writes: the output of a song larger than the buffers, and the template.
    {"a write of the output, ENOSPC",        {"big.mid", "gs2xg.cfg"}, "write:1:ENOSPC", 1,
     en(Text::cannotWrite, {"big.mid", enospc})},
    {"... into -o",                          {"big.mid", "gs2xg.cfg", "-o", "out.mid"}, "write:1:ENOSPC", 1,
     en(Text::cannotWrite, {"out.mid", enospc})},
    {"a write of the template",              {"song.mid", "gs2xg.cfg", "/cfg"}, "write:2:ENOSPC", 1,
     en(Text::cannotWrite, {"song.GFC", enospc})},
  };
  // clang-format on
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fill(dir);
    const Files before = e2e::filesUnder(dir.path());
    e2e::RunOptions options;
    options.program = e2e::testBuild;
    options.workDir = dir.path();
    options.environment = e2e::withSanitizerOptions(e2e::englishEnvironment);
    options.environment.push_back("TONEWARP_TEST_FAIL=" + c.fault);
    const ProgramRun got = e2e::runProgram(c.arguments, options);
    EXPECT_EQ(got.exitStatus, c.exitStatus) << got.out << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.error);
    Files after = e2e::filesUnder(dir.path());
    EXPECT_EQ(e2e::listing(dir.path()).size(), after.size());  // no hidden file left
    if (c.exitStatus == 2) {                                   // the other input is converted in place
      EXPECT_EQ(after["other.mi_"], song);
      EXPECT_NE(after["other.mid"], song);
      after.erase("other.mi_");
      after["other.mid"] = song;
    }
    EXPECT_EQ(after, before);
  }
}

// A song above the 8 MiB that are read into memory is converted from its
// name, and a channel in two tracks has it read once more, for the
// shared-channel judgement, through the same system calls: a song of the
// same size whose tracks keep to channels of their own makes fewer reads,
// and a read that fails after those fails the file like any other.
TEST(InjectedFaults, TheSharedChannelReadOfALargeSong) {
  auto songOf = [](int secondChannel) {
    const Bytes first = hex("00 90 3C 40  10 80 3C 00");
    const Bytes second = {0x00, static_cast<std::uint8_t>(0x90 | secondChannel), 0x3E, 0x40,
                          0x10, static_cast<std::uint8_t>(0x80 | secondChannel), 0x3E, 0x00};
    Bytes a, b;
    while (a.size() < std::size_t{9} << 19) {
      a.insert(a.end(), first.begin(), first.end());
      b.insert(b.end(), second.begin(), second.end());
    }
    return smfFile({a + endOfTrack, b + endOfTrack});
  };
  const Bytes shared = songOf(0), apart = songOf(1);
  ASSERT_EQ(shared.size(), apart.size());
  TempDir dir;
  auto run = [&dir](const Bytes& song, long failFrom) {
    writeFile(dir.file("big.mid"), song);
    writeFile(dir.file("gs2xg.cfg"), gsToXg);
    e2e::RunOptions options;
    options.program = e2e::testBuild;
    options.workDir = dir.path();
    options.environment = e2e::withSanitizerOptions(e2e::englishEnvironment);
    options.environment.push_back("TONEWARP_TEST_FAIL=read@big.mid:" + std::to_string(failFrom) + "+");
    return e2e::runProgram({"-q", "big.mid", "gs2xg.cfg", "-o", "out.mid"}, options);
  };
  // The reads the song of channels apart makes: the last N at which a fault
  // from the Nth read on still fails it.
  long low = 1, high = 4096;  // low fails, high does not
  ASSERT_EQ(run(apart, low).exitStatus, 1);
  ASSERT_EQ(run(apart, high).exitStatus, 0);
  while (high - low > 1) {
    const long middle = (low + high) / 2;
    (run(apart, middle).exitStatus == 0 ? high : low) = middle;
  }
  std::filesystem::remove(dir.file("out.mid"));
  const ProgramRun got = run(shared, high);
  EXPECT_EQ(got.exitStatus, 1) << got.err;
  EXPECT_EQ(got.err, en(Text::cannotRead, {"big.mid", "Input/output error"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.mid")));
}

}  // namespace

}  // namespace tonewarp
