// tests/driver/hostile_inputs_test.cpp
// Broken and hostile inputs, end to end: each case runs the built program on
// song.mid in place, in a directory of its own, and checks the exit status,
// the console message and what is left on disk. A run that stops with a
// message leaves the directory exactly as it was; a converted file keeps its
// original under song.mi_ and nothing else is added.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/messages.h"
#include "driver/run_program.h"
#include "support/conversion.h"
#include "support/var_len_bytes.h"

namespace tonewarp {

namespace {

using e2e::contains;
using e2e::ProgramRun;
using e2e::RunOptions;

// Default settings text for a Scene. BrokenFraming expects many files to come out byte for byte
// under it, so a change here can break cases that never mention settings.
const std::string plainSettings = settingsText({"[DESTINATION]", "MIDI,43,0"});
// Delta time 0, then the end-of-track meta event with length 0. Several cut-short cases expect
// exactly these four bytes as the whole content of the repaired track.
const Bytes endOfTrack = hex("00 FF 2F 00");
// Note on for key 3C at delta 0, then its note off 0x60 (96) ticks later. Both events carry their
// own status byte, so no running status is involved.
const Bytes noteEvents = hex("00 90 3C 40  60 80 3C 00");
// Format 0 with one track. Other cases pass a third argument to set the division.
const Bytes header1 = headerChunk(0, 1);

// The console's texts: Japanese in UTF-8, the locale of the runs here.
std::string japanese(Text text, const std::vector<std::string>& marks) {
  // Expected texts come from the same message table and formatter as declared in
  // driver/messages.h, so rewording a message needs no change here, but its marks must keep their
  // number and order.
  return formatText(consoleText(ConsoleLanguage::japaneseUtf8, text), marks);
}
std::string messageBadMidi(const std::string& name) { return japanese(Text::notMidiFile, {name}); }
std::string messageNoHeader(const std::string& name) { return japanese(Text::noHeaderChunk, {name}); }
// Tracks are numbered from 1 in this message: the single damaged track of a file is reported as
// track 1.
std::string warningCut(int track) {
  return japanese(Text::inputCutShort, {"song.mid", std::to_string(track)});
}
const std::string warningNoHeader = japanese(Text::noWholeHeader, {"song.mid"});
const std::string warningNoTrack = japanese(Text::noTrack, {"song.mid"});

// Chunk lengths are stored high byte first. For example 1 << 20 is 0x00100000 and gives 00 10 00
// 00.
Bytes bigEndian32(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// What a case expects. A status of 0 means converted in place: song.mi_ holds
// the original and song.mid the result (compared when `output` is given). Any
// other status means the input is untouched and the directory as it was (2:
// nothing to convert). Standard error holds the failure's `message`, then
// `error`; standard output, a file, holds nothing.
struct Expected {
  // The default arguments let a case be written as a short brace list: {0, ""} checks the status,
  // the empty console and the kept original, but leaves the converted bytes uncompared. Pass
  // std::nullopt to reach the last argument without giving an output.
  Expected(int status, std::string text, std::optional<Bytes> result = std::nullopt, std::string why = {})
      : exitStatus(status), message(std::move(text)), output(std::move(result)), error(std::move(why)) {}
  int exitStatus;
  std::string message;  // the failure's line on standard error; empty: none
  std::optional<Bytes> output;
  std::string error;  // standard error, all of it
};

// A directory with song.mid and a settings file, and the checks of one run.
class Scene {
 public:
  // An empty settingsName writes no settings file. The input is kept in input_ because a
  // successful run replaces song.mid, and check() needs the original bytes afterwards.
  Scene(const Bytes& input, const std::string& settingsName = "plain.cfg",
        const std::string& settings = plainSettings)
      : input_(input) {
    writeFile(dir_.file("song.mid"), input);
    if (!settingsName.empty()) writeFile(dir_.file(settingsName), settings);
  }
  // Lets a test add directories between construction and run(); they then count as part of the
  // starting state.
  const TempDir& dir() const { return dir_; }

  ProgramRun run(const std::vector<std::string>& arguments, RunOptions options = {}) {
    // The listing is taken here and not in the constructor, so that whatever a test added to the
    // directory meanwhile is expected to be there afterwards too.
    before_ = e2e::listing(dir_.path());
    options.workDir = dir_.path();
    return e2e::runProgram(arguments, options);
  }

  // Needs a preceding run() on the same Scene, which fills before_. Writing check(run(...), ...)
  // is enough, since the argument is evaluated before this body starts.
  void check(const ProgramRun& got, const Expected& expected) const {
    EXPECT_FALSE(got.timedOut);
    EXPECT_EQ(got.exitStatus, expected.exitStatus) << got.out << got.err;
    // The order matters: the failure line comes first, then any further text such as the list of
    // places tried.
    EXPECT_EQ(got.err, expected.message + expected.error);
    EXPECT_EQ(got.out, "");
    const Bytes now = readFile(dir_.file("song.mid"));
    if (expected.exitStatus == 0) {
      std::vector<std::string> after = before_;
      after.push_back("song.mi_");
      // The listing is compared element by element, so the added name has to be sorted into place:
      // {"plain.cfg", "song.mid"} becomes {"plain.cfg", "song.mi_", "song.mid"}.
      std::sort(after.begin(), after.end());
      EXPECT_EQ(e2e::listing(dir_.path()), after);
      EXPECT_EQ(readFile(dir_.file("song.mi_")), input_);
      // Small results are compared as hex so that a failure shows the differing bytes. Above 4096
      // bytes the size and plain equality are checked instead, which keeps a failing 1 MB case
      // from flooding the log.
      if (expected.output && expected.output->size() <= 4096) {
        EXPECT_EQ(hexOf(now), hexOf(*expected.output));
      } else if (expected.output) {
        EXPECT_EQ(now.size(), expected.output->size());
        EXPECT_TRUE(now == *expected.output);
      }
    } else {
      EXPECT_EQ(e2e::listing(dir_.path()), before_);
      EXPECT_EQ(now, input_);
    }
  }

 private:
  TempDir dir_;
  Bytes input_;
  std::vector<std::string> before_;
};

struct InputCase {
  // A borrowed pointer: the text must outlive the case. String literals do; names built at run
  // time need an owner that stays put.
  const char* name;
  Bytes input;
  Expected expected;
};

void runInputCases(const std::vector<InputCase>& cases) {
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so a song.mi_ left by one conversion cannot influence the
    // next.
    Scene scene(c.input);
    scene.check(scene.run({"song.mid", "plain.cfg"}), c.expected);
  }
}

TEST(HostileInputs, ShortAndForeignFiles) {
  const Bytes fullHeader = header1;
  // The first byte decides which message is expected: files that do not start with M are "not a
  // MIDI file", while MTrk gets the message about the missing header chunk. Status 2 marks files
  // with a recognised header but nothing to convert, which give a warning and stay untouched.
  std::vector<InputCase> cases = {
      {"empty file", {}, {1, messageBadMidi("song.mid")}},
      {"MacBinary header followed by junk",
       Bytes(128, 0x00) + bytesOf("junk junk junk"),
       {1, messageBadMidi("song.mid")}},
      {"RIFF envelope of another form",
       bytesOf("RIFF") + hex("22 00 00 00") + bytesOf("WAVEdata") + hex("16 00 00 00") +
           smfFile({noteEvents + endOfTrack}),
       {1, messageBadMidi("song.mid")}},
      {"all bytes FF", Bytes(4096, 0xFF), {1, messageBadMidi("song.mid")}},
      {"M and a wrong chunk name", bytesOf("MTrk") + Bytes(20, 0), {1, messageNoHeader("song.mid")}},
      {"an RMID file whose data chunk holds 10 bytes",
       riff("RMID", riffChunk("data", Bytes(header1.begin(), header1.begin() + 10))),
       {2, "", std::nullopt, warningNoHeader}},
      {"a header chunk and a chunk that is no track",
       header1 + bytesOf("XFIH") + hex("00 00 00 02 01 02"),
       {2, "", std::nullopt, warningNoTrack}},
  };
  // Sized in advance because the cases keep c_str() pointers into these strings. Growing the
  // vector in the loop could move the strings and leave those pointers dangling.
  std::vector<std::string> names(13);
  // A whole header chunk is 14 bytes, so 13 is the longest truncated prefix. The complete header
  // without a track is covered in BrokenFraming.
  for (std::size_t n = 1; n <= 13; ++n) {
    names[n - 1] = std::to_string(n) + (n < 4 ? " bytes" : " bytes, a truncated header");
    const Bytes prefix(fullHeader.begin(), fullHeader.begin() + static_cast<long>(n));
    // "M", "MT" and "MTh" are no header chunk; from "MThd" on the file is
    // one, but there is nothing to convert in it: it is left as it is.
    cases.push_back(
        {names[n - 1].c_str(), prefix,
         n < 4 ? Expected{1, messageNoHeader("song.mid")} : Expected{2, "", std::nullopt, warningNoHeader}});
    // The same lengths filled with zeros do not start with M, so the message stays the same from 1
    // to 13 bytes, unlike the prefixes above.
    cases.push_back({names[n - 1].c_str(), Bytes(n, 0x00), {1, messageBadMidi("song.mid")}});
  }
  runInputCases(cases);
}

TEST(HostileInputs, BrokenFraming) {
  // A well-formed track, used both as input and as the expected repair of a track whose length
  // field is wrong.
  const Bytes track = trackChunk(noteEvents + endOfTrack);
  // Serves as the text of a meta event and as the body of an unknown chunk; both must come through
  // unchanged.
  const Bytes megabyte(1 << 20, 0x41);
  // Header fields are expected to be copied even when they disagree with the file, such as a count
  // of 300 with two tracks. For cut tracks, complete events are kept, the unfinished one is
  // dropped and an end of track is added: a length of 0x20 followed by 00 90 3C leaves just the
  // end of track. The warning depends on an event being cut, not on the length field: 7F FF FF FF
  // with complete events gives a correct track and no warning. In 81 82 both bytes have the
  // continuation bit set, so the delta time never finishes.
  runInputCases({
      {"division 0", headerChunk(0, 1, 0) + track, {0, "", headerChunk(0, 1, 0) + track}},
      {"SMPTE division", headerChunk(0, 1, 0xE728) + track, {0, "", headerChunk(0, 1, 0xE728) + track}},
      {"track count 0", headerChunk(1, 0) + track, {0, "", headerChunk(1, 0) + track}},
      {"track count 300", headerChunk(1, 300) + track + track, {0, "", headerChunk(1, 300) + track + track}},
      {"track count 2, three tracks",
       headerChunk(1, 2) + track + track + track,
       {0, "", headerChunk(1, 2) + track + track + track}},
      {"header only", header1, {2, "", std::nullopt, warningNoTrack}},
      {"a track of length 0", header1 + bytesOf("MTrk") + hex("00 00 00 00") + track, {0, ""}},
      {"truncated track",
       header1 + bytesOf("MTrk") + hex("00 00 00 20 00 90 3C"),
       {0, "", header1 + trackChunk(endOfTrack), warningCut(1)}},
      {"track length far beyond the file",
       header1 + bytesOf("MTrk") + hex("7F FF FF FF") + noteEvents + endOfTrack,
       {0, "", header1 + track}},
      {"delta time runs into the end",
       header1 + bytesOf("MTrk") + hex("00 00 00 10") + noteEvents + hex("81 82"),
       {0, "", header1 + trackChunk(noteEvents + endOfTrack), warningCut(1)}},
      {"meta length runs into the end",
       header1 + bytesOf("MTrk") + hex("00 00 00 10 00 FF 01 85"),
       {0, "", header1 + trackChunk(endOfTrack), warningCut(1)}},
      {"exclusive length runs into the end",
       header1 + bytesOf("MTrk") + hex("00 00 00 10 00 F0 81"),
       {0, "", header1 + trackChunk(endOfTrack), warningCut(1)}},
      {"five-byte delta time", smfFile({hex("FF FF FF FF 7F 90 3C 40") + endOfTrack}), {0, ""}},
      {"exclusive length 0x0FFFFFFF",
       header1 + bytesOf("MTrk") + hex("00 00 00 10 00 F0 FF FF FF 7F 41 10 42"),
       {0, "", header1 + trackChunk(endOfTrack), warningCut(1)}},
      {"meta length 0x0FFFFFFF",
       header1 + bytesOf("MTrk") + hex("00 00 00 10 00 FF 01 FF FF FF 7F 41 42"),
       {0, "", header1 + trackChunk(endOfTrack), warningCut(1)}},
      {"meta event of 1 MB",
       smfFile({hex("00 FF 01") + varLenBytes(1 << 20) + megabyte + endOfTrack}),
       {0, "", smfFile({hex("00 FF 01") + varLenBytes(1 << 20) + megabyte + endOfTrack})}},
      // A chunk that is no track is copied through, wherever it stands.
      {"unknown chunk of 1 MB after the track",
       header1 + track + bytesOf("XFIH") + bigEndian32(1 << 20) + megabyte,
       {0, "", header1 + track + bytesOf("XFIH") + bigEndian32(1 << 20) + megabyte}},
      {"unknown chunk of 1 MB first",
       header1 + bytesOf("XFIH") + bigEndian32(1 << 20) + megabyte + track,
       {0, "", header1 + bytesOf("XFIH") + bigEndian32(1 << 20) + megabyte + track}},
      {"an XFIH chunk, then two tracks",
       headerChunk(1, 2) + bytesOf("XFIH") + hex("00 00 00 01 00") + track + track,
       {0, "", headerChunk(1, 2) + bytesOf("XFIH") + hex("00 00 00 01 00") + track + track}},
      {"a chunk between tracks",
       headerChunk(1, 2) + track + bytesOf("XFKM") + hex("00 00 00 00") + track,
       {0, "", headerChunk(1, 2) + track + bytesOf("XFKM") + hex("00 00 00 00") + track}},
  });
}

TEST(HostileInputs, BrokenEvents) {
  // Cases with {0, ""} settle only that the run succeeds silently and keeps the original. The
  // exclusive messages must come out byte for byte, including the one whose data lacks F7.
  runInputCases({
      {"data bytes of 128 and more",
       smfFile({hex("00 90 80 FF  00 B0 87 90  00 C0 99  00 E0 80 80  00 D0 FF") + endOfTrack}),
       {0, ""}},
      {"status bytes F1 to FE",
       smfFile({hex("00 F1 01 00 F2 01 00 F3 01 00 F4 01 00 F5 01 00 F6 01 00 F8 01 00 F9 01 00 FA 01 "
                    "00 FB 01 00 FC 01 00 FD 01 00 FE 01") +
                noteEvents + endOfTrack}),
       {0, ""}},
      {"exclusive messages of 0, 1 and 2 data bytes, one without F7",
       smfFile({hex("00 F0 00  00 F0 01 F7  00 F0 02 41 F7  00 F0 02 41 42  00 F7 01 41") + endOfTrack}),
       {0, "",
        smfFile({hex("00 F0 00  00 F0 01 F7  00 F0 02 41 F7  00 F0 02 41 42  00 F7 01 41") + endOfTrack})}},
      {"running status at the start of a track: out of step, the events run into the end",
       smfFile({hex("00 3C 40  00 90 3C 40  60 3C 00") + endOfTrack}),
       {0, "", std::nullopt, warningCut(1)}},
  });
}

TEST(HostileInputs, ThousandTracks) {
  std::vector<Bytes> tracks;
  for (int t = 0; t < 1000; ++t) {
    // Channels repeat every 16 tracks: track index 21 uses channel 5, so its events start with 95
    // and 85. Over 1000 tracks, channels 0 to 7 get 63 tracks each and 8 to 15 get 62.
    const auto channel = static_cast<std::uint8_t>(t % 16);
    tracks.push_back(Bytes{0x00, static_cast<std::uint8_t>(0x90 | channel), 0x3C, 0x40, 0x60,
                           static_cast<std::uint8_t>(0x80 | channel), 0x3C, 0x00} +
                     endOfTrack);
  }
  // Each track holds 12 bytes of events plus an 8-byte chunk header, about 20 KB in all, so
  // check() compares it without printing hex.
  const Bytes input = smfFile(tracks);
  // Every channel is used by many tracks, and none changes its tone: converted, without a warning.
  runInputCases({{"1000 tracks", input, {0, "", input}}});
}

TEST(HostileInputs, BrokenSettings) {
  // The track name "Old" makes the effect of a title setting visible: it is either replaced or
  // left as it was.
  const Bytes input = smfFile({hex("00 FF 03 03") + bytesOf("Old") + noteEvents + endOfTrack});
  const Bytes untitled = input;
  // Builds the same song under another name, with the length field following the title: "ab" gives
  // 02, "Song" gives 04.
  auto titled = [](const std::string& title) {
    return smfFile({hex("00 FF 03") + varLenBytes(static_cast<std::uint32_t>(title.size())) + bytesOf(title) +
                    noteEvents + endOfTrack});
  };
  std::string junk;
  // A fixed seed gives the same junk on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps modulo 2^32, and the top byte is used because the low bits of such a
  // generator repeat after short periods.
  std::uint32_t lcg = 12345;
  for (int i = 0; i < 65536; ++i) {
    lcg = lcg * 1103515245u + 12345u;
    junk += static_cast<char>(lcg >> 24);
  }
  // Three long lines of different kinds: plain text, one starting with a semicolon and full of
  // commas, and one inside [TITLE] without a line end.
  const std::string longLines = std::string(100000, 'x') + "\r\n;" + std::string(100000, ',') +
                                "\r\n[TITLE]\r\n" + std::string(100000, '.');
  std::string manyTones = "[ADJUST]\r\n";
  for (int i = 0; i < 10000; ++i) {
    // Program 6 is mapped by line 501; program 5 only by line 10000, past the 960 entries.
    const int program = i == 500 ? 6 : i == 9999 ? 5 : 100;
    manyTones +=
        "TONE,0,0," + std::to_string(program) + ",0,0,0," + std::to_string(program * 10) + ",0,0,0,0\r\n";
  }
  const Bytes twoPrograms = smfFile({hex("00 C0 05  00 C0 06") + endOfTrack});

  struct SettingsCase {
    const char* name;
    std::string settings;
    Bytes input;
    std::optional<Bytes> output;
  };
  // The NUL case passes its length, 18, because a string built from the bare literal would end at
  // the NUL and never contain "cd". Without an output, a case checks the status, the silence and
  // the kept original.
  const SettingsCase cases[] = {
      {"binary junk", junk, input, std::nullopt},
      {"NUL bytes end a line's text", std::string("[TITLE]\r\nT,ab\0cd\r\n", 18), input, titled("ab")},
      {"100,000-byte lines", longLines, input, std::nullopt},
      {"no final line end", "[TITLE]\r\nT,Song", input, titled("Song")},
      {"CR-only line ends make one long header line", "[TITLE]\rT,Song\r", input, untitled},
      {"10,000 TONE lines: 960 are read", manyTones, twoPrograms,
       smfFile({hex("00 B0 00 00 00 20 00 00 C0 05  00 B0 00 00 00 20 00 00 C0 3C") + endOfTrack})},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings go under a name other than the default, so plain.cfg does not exist in these
    // runs.
    Scene scene(c.input, "odd.cfg", c.settings);
    scene.check(scene.run({"song.mid", "odd.cfg"}), {0, "", c.output});
  }
}

TEST(HostileInputs, TrackAssignmentFiles) {
  const Bytes input = smfFile({noteEvents + endOfTrack});
  {
    SCOPED_TRACE("a track file naming itself is read as the settings of track 0");
    Scene scene(input, "self.trk", settingsText({"[TRACK]", "T,self.trk"}));
    scene.check(scene.run({"song.mid", "self.trk"}), {0, "", input});
  }
  {
    SCOPED_TRACE("a track file naming a directory");
    Scene scene(input, "dir.trk", settingsText({"[TRACK]", "T,sub"}));
    // Created before run(), so the directory belongs to the starting listing and must still be
    // there after the failure.
    mkdir(scene.dir().file("sub").c_str(), 0755);
    scene.check(scene.run({"song.mid", "dir.trk"}), {1, japanese(Text::notRegularFile, {"sub"})});
  }
  {
    SCOPED_TRACE("a track file naming a missing file");
    Scene scene(input, "gone.trk", settingsText({"[TRACK]", "T,missing.cfg"}));
    // The expected error has two parts: the reason for the name, then the places tried in order,
    // the name as given before the one under /nonexistent.
    scene.check(scene.run({"song.mid", "gone.trk"}),
                {1, japanese(Text::cannotOpen, {"missing.cfg", "No such file or directory"}), std::nullopt,
                 japanese(Text::placesTried, {"missing.cfg", "missing.cfg, /nonexistent/missing.cfg"})});
  }
  {
    SCOPED_TRACE("a missing track file");
    // The Scene still writes plain.cfg, which shows that the program does not fall back on another
    // settings file lying in the directory.
    Scene scene(input);
    scene.check(scene.run({"song.mid", "none.trk"}),
                {1, japanese(Text::cannotOpen, {"none.trk", "No such file or directory"}), std::nullopt,
                 japanese(Text::placesTried, {"none.trk", "none.trk, /nonexistent/none.trk"})});
  }
  {
    SCOPED_TRACE("a track file that is a directory");
    Scene scene(input);
    mkdir(scene.dir().file("dir.trk").c_str(), 0755);
    scene.check(scene.run({"song.mid", "dir.trk"}), {1, japanese(Text::notRegularFile, {"dir.trk"})});
  }
}

TEST(HostileInputs, InputsThatAreNoFiles) {
  // The same obstacle is reached by its exact name and through a pattern. Named directly it is
  // reported as no regular file; a pattern passes over it and so finds no match.
  for (const std::string pattern : {"song.mid", "*.mid"}) {
    SCOPED_TRACE(pattern);
    const std::string why = pattern == "song.mid" ? japanese(Text::notRegularFile, {"song.mid"})
                                                  : japanese(Text::noMatch, {"*.mid"});
    {
      SCOPED_TRACE("a directory");
      // Scene is not used here because it would create song.mid as a regular file.
      TempDir dir;
      writeFile(dir.file("plain.cfg"), plainSettings);
      mkdir(dir.file("song.mid").c_str(), 0755);
      RunOptions options;
      options.workDir = dir.path();
      const ProgramRun got = e2e::runProgram({pattern, "plain.cfg"}, options);
      EXPECT_EQ(got.exitStatus, 1);
      EXPECT_EQ(got.out, "");
      EXPECT_EQ(got.err, why);
      EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"plain.cfg", "song.mid"}));
    }
    {
      SCOPED_TRACE("a FIFO: never opened, so nothing blocks");
      TempDir dir;
      writeFile(dir.file("plain.cfg"), plainSettings);
      ASSERT_EQ(mkfifo(dir.file("song.mid").c_str(), 0644), 0);
      RunOptions options;
      options.workDir = dir.path();
      // Opening a FIFO for reading normally blocks until a writer appears, and there is none. The
      // limit turns such a hang into a failed expectation on timedOut.
      options.timeout = std::chrono::seconds(20);
      const ProgramRun got = e2e::runProgram({pattern, "plain.cfg"}, options);
      EXPECT_FALSE(got.timedOut);
      EXPECT_EQ(got.exitStatus, 1);
      EXPECT_EQ(got.out, "");
      EXPECT_EQ(got.err, why);
      EXPECT_EQ(e2e::listing(dir.path()), (std::vector<std::string>{"plain.cfg", "song.mid"}));
    }
  }
}

TEST(HostileInputs, UnreadableInput) {
  TempDir outer;
  // The scratch user must be able to pass through this directory to reach both the program copy
  // and the work directory.
  chmod(outer.path().c_str(), 0755);
  const std::string program = e2e::programCopyIn(outer.path());
  std::string why;
  // Root ignores the permission bits on reading, so the run is only meaningful without privileges.
  // Where they cannot be dropped, the test is skipped with the reason.
  if (!e2e::canDropPrivileges(program, why)) GTEST_SKIP() << why;

  // The scratch user's own directory, holding an input nobody may read.
  const std::string dir = outer.file("work");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  const Bytes input = smfFile({noteEvents + endOfTrack});
  writeFile(dir + "/song.mid", input);
  writeFile(dir + "/plain.cfg", plainSettings);
  // Only root has to hand the files over; otherwise they already belong to the user running the
  // test. The empty name in the list stands for the directory itself.
  if (geteuid() == 0) {
    for (const char* name : {"", "/song.mid", "/plain.cfg"}) {
      ASSERT_EQ(chown((dir + name).c_str(), e2e::scratchUid, e2e::scratchGid), 0);
    }
  }
  // Done after writing and chown. Mode 0000 denies reading even to the owner, as long as that
  // owner is not root.
  chmod((dir + "/song.mid").c_str(), 0000);

  RunOptions options;
  options.program = program;
  options.workDir = dir;
  options.unprivileged = true;
  const ProgramRun got = e2e::runProgram({"song.mid", "plain.cfg"}, options);
  EXPECT_EQ(got.exitStatus, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, japanese(Text::cannotRead, {"song.mid", "Permission denied"}));
  EXPECT_EQ(e2e::listing(dir), (std::vector<std::string>{"plain.cfg", "song.mid"}));
  // Restores read permission so that the comparison below also works when the test itself does not
  // run as root.
  chmod((dir + "/song.mid").c_str(), 0644);
  EXPECT_EQ(readFile(dir + "/song.mid"), input);
}

}  // namespace

}  // namespace tonewarp
