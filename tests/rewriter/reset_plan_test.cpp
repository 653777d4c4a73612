// tests/rewriter/reset_plan_test.cpp
// --add-reset and --reset-gap over small songs for an XG destination, whose
// reset is XG System On. Division 96 and 120 beats per minute unless a row
// says otherwise: 50 ms are 9.6 ticks, so a gap of 50 ms takes 10 (0A); at
// 60 beats per minute (tempo 0F 42 40) 4.8, so 5.
#include "rewriter/reset_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/bytes.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

const std::string toXg = settingsText({"[DESTINATION]", "MIDI,43,0"});
const std::string gm2ToXg = settingsText({"[SOURCE]", "MIDI,126,2", "[DESTINATION]", "MIDI,43,0"});
const char* const xgOn = "F0 08 43 10 4C 00 00 7E 00 F7";
const char* const gmOn = "F0 05 7E 7F 09 01 F7";
const char* const gm2On = "F0 05 7E 7F 09 03 F7";

Bytes events(const std::string& text) {
  std::string expanded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 5, "GM2ON") == 0) {
      expanded += gm2On;
      i += 4;
    } else if (text.compare(i, 4, "XGON") == 0) {
      expanded += xgOn;
      i += 3;
    } else if (text.compare(i, 4, "GMON") == 0) {
      expanded += gmOn;
      i += 3;
    } else {
      expanded += text[i];
    }
  }
  return hex(expanded);
}

struct ResetCase {
  const char* name;
  bool addReset;
  int gapMs;
  std::vector<const char*> tracks;    // each without its end-of-track event
  std::vector<const char*> expected;  // each without its end-of-track event
  int division = 96;
  bool fromGm2 = false;  // the settings' source is General MIDI level 2, so GM2 System On is a reset
};

// The same reset `count` times, each with a delta time of its own.
std::string repeated(const std::string& event, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += event + " ";
  return text;
}

TEST(ResetPlan, AddedResetsAndGaps) {
  // clang-format off
  const ResetCase cases[] = {
    {"a song without a reset gets one at tick 0", true, 0,
     {"00 90 3C 64  60 80 3C 40"}, {"00 XGON  00 90 3C 64  60 80 3C 00"}},
    {"a song whose reset comes first gets none (its own is replaced)", true, 0,
     {"00 GMON  00 90 3C 64"}, {"00 XGON  00 90 3C 64"}},
    {"a reset after the first channel message does not count", true, 0,
     {"00 90 3C 64  10 GMON"}, {"00 XGON  00 90 3C 64  10 XGON"}},
    {"a song of meta events only gets none", true, 0,
     {"00 FF 51 03 07 A1 20"}, {"00 FF 51 03 07 A1 20"}},
    {"the added reset goes into the first track, before the tempo", true, 0,
     {"00 FF 51 03 07 A1 20", "00 90 3C 64"}, {"00 XGON  00 FF 51 03 07 A1 20", "00 90 3C 64"}},
    {"a reset kept, the next event 10 ticks later", false, 50,
     {"00 XGON  00 90 3C 64  60 80 3C 40"}, {"00 XGON  0A 90 3C 64  60 80 3C 00"}},
    {"4 ticks after it: 6 more", false, 50,
     {"00 XGON  04 90 3C 64"}, {"00 XGON  0A 90 3C 64"}},
    {"20 ticks after it already: nothing moves", false, 50,
     {"00 XGON  14 90 3C 64"}, {"00 XGON  14 90 3C 64"}},
    {"at twice the tempo, 20 ticks", false, 50,
     {"00 FF 51 03 03 D0 90  00 XGON  00 90 3C 64"}, {"00 FF 51 03 03 D0 90  00 XGON  14 90 3C 64"}},
    {"the added reset makes room too", true, 50,
     {"00 90 3C 64  60 80 3C 40"}, {"00 XGON  0A 90 3C 64  60 80 3C 00"}},
    {"every track moves by the same ticks; a meta event at the reset's tick stays", false, 50,
     {"00 XGON  00 FF 51 03 07 A1 20", "00 90 3C 64  60 80 3C 40", "30 91 3C 64"},
     {"00 XGON  00 FF 51 03 07 A1 20", "0A 90 3C 64  60 80 3C 00", "3A 91 3C 64"}},
    {"a tempo in another track at the reset's tick stays, and the gap is taken at it", false, 50,
     {"00 FF 51 03 0F 42 40", "00 XGON  00 90 3C 64"}, {"00 FF 51 03 0F 42 40", "00 XGON  05 90 3C 64"}},
    {"... as is one after it in its own track", false, 50,
     {"00 XGON  00 FF 51 03 0F 42 40  00 90 3C 64"}, {"00 XGON  00 FF 51 03 0F 42 40  05 90 3C 64"}},
    {"a meta event after the reset's tick is the song going on", false, 50,
     {"00 XGON  04 FF 01 00  00 90 3C 64"}, {"00 XGON  0A FF 01 00  00 90 3C 64"}},
    {"a track's events before the reset's tick stay", false, 50,
     {"10 XGON  00 90 3C 64", "00 91 3C 64  20 81 3C 40"},
     {"10 XGON  0A 90 3C 64", "00 91 3C 64  2A 81 3C 00"}},
    {"GM System On then XG System On: room after each", false, 50,
     {"00 GMON  00 XGON  00 90 3C 64"}, {"00 XGON  0A XGON  0A 90 3C 64"}},
    {"a division of 25 frames of 40 ticks: 50 ticks", false, 50,
     {"00 XGON  00 90 3C 64"}, {"00 XGON  32 90 3C 64"}, 0xE728},
    {"both off: nothing added, nothing moved", false, 0,
     {"00 90 3C 64  00 XGON  00 90 3E 64"}, {"00 90 3C 64  00 XGON  00 90 3E 64"}},
    {"GM2 System On is a reset where the source is GM2: none is added", true, 0,
     {"00 GM2ON  00 90 3C 64"}, {"00 XGON  00 90 3C 64"}, 96, true},
    {"... and it gets its gap", false, 50,
     {"00 GM2ON  00 90 3C 64"}, {"00 XGON  0A 90 3C 64"}, 96, true},
    {"... but nowhere else: it stays, and a reset is added", true, 50,
     {"00 GM2ON  00 90 3C 64"}, {"00 XGON  0A GM2ON  00 90 3C 64"}},
  };
  // clang-format on
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = [&c](const std::vector<const char*>& tracks) {
      const int format = tracks.size() > 1 ? 1 : 0;
      Bytes bytes = headerChunk(format, static_cast<int>(tracks.size()), c.division);
      for (const char* track : tracks) bytes = bytes + trackChunk(events(track) + endOfTrack);
      return bytes;
    };
    ConvertOptions options;
    if (c.addReset) options.addReset = true;
    options.resetGapMs = static_cast<std::int16_t>(c.gapMs);
    for (const bool plainPath : {true, false}) {
      ConvertSetup setup = withSettings(c.fromGm2 ? gm2ToXg : toXg, options);
      setup.plainPath = plainPath;
      const Converted got = convertBytes(file(c.tracks), setup);
      EXPECT_EQ(got.result.code, ResultCode::converted);
      EXPECT_EQ(hexOf(got.output), hexOf(file(c.expected)));
    }
  }
}

// A song of many resets has a gap made after each of the first
// ResetPlan::capacity of them, and after none of the rest: what the plan
// keeps does not grow with the song.
TEST(ResetPlan, ManyResets) {
  ConvertOptions options;
  options.resetGapMs = 50;
  const int count = 4 * ResetPlan::capacity;
  const Bytes song = smfFile({events(repeated("00 XGON", count) + "00 90 3C 64") + endOfTrack});
  const Bytes expected =
      smfFile({events("00 XGON " + repeated("0A XGON", ResetPlan::capacity) +
                      repeated("00 XGON", count - 1 - ResetPlan::capacity) + "00 90 3C 64") +
               endOfTrack});
  ConversionReport report;
  ConvertSetup setup = withSettings(toXg, options);
  setup.report = &report;
  const Converted got = convertBytes(song, setup);
  EXPECT_EQ(got.result.code, ResultCode::converted);
  EXPECT_EQ(hexOf(got.output), hexOf(expected));
  EXPECT_EQ(report.resetGaps, static_cast<std::uint64_t>(ResetPlan::capacity));
}

// The read of the tracks before the conversion starts inside an RMID file's
// data chunk, and the conversion then reads the song from its start again.
TEST(ResetPlan, InsideAnRmidFile) {
  ConvertOptions options;
  options.addReset = true;
  options.resetGapMs = 50;
  const Bytes song = smfFile({hex("00 90 3C 64  60 80 3C 40") + endOfTrack});
  const Bytes expected = smfFile({events("00 XGON  0A 90 3C 64  60 80 3C 00") + endOfTrack});
  const Converted got = convertBytes(riff("RMID", riffChunk("data", song)), withSettings(toXg, options));
  EXPECT_EQ(got.result.code, ResultCode::converted);
  EXPECT_EQ(hexOf(got.output), hexOf(riff("RMID", riffChunk("data", expected))));
}

// Chunks that are no track are passed over by the read as the conversion
// copies them through: the tracks after them are planned too.
TEST(ResetPlan, PastChunksThatAreNoTrack) {
  ConvertOptions options;
  options.addReset = true;
  options.resetGapMs = 50;
  const Bytes xfih = bytesOf("XFIH") + hex("00 00 00 02 01 02");
  const Bytes song = headerChunk(1, 2, 96) + xfih + trackChunk(hex("00 FF 51 03 07 A1 20") + endOfTrack) +
                     xfih + trackChunk(hex("00 90 3C 64  60 80 3C 40") + endOfTrack);
  const Bytes expected = headerChunk(1, 2, 96) + xfih +
                         trackChunk(events("00 XGON  00 FF 51 03 07 A1 20") + endOfTrack) + xfih +
                         trackChunk(events("0A 90 3C 64  60 80 3C 00") + endOfTrack);
  const Converted got = convertBytes(song, withSettings(toXg, options));
  EXPECT_EQ(got.result.code, ResultCode::converted);
  EXPECT_EQ(hexOf(got.output), hexOf(expected));
}

TEST(ResetPlan, ReportSaysWhenTheOptionsActed) {
  ConvertOptions options;
  options.addReset = true;
  options.resetGapMs = 50;
  ConversionReport report;
  ConvertSetup setup = withSettings(toXg, options);
  setup.report = &report;
  const Bytes song = headerChunk(1, 2, 96) + trackChunk(hex("00 FF 51 03 07 A1 20") + endOfTrack) +
                     trackChunk(hex("00 90 3C 64  60 80 3C 40") + endOfTrack);
  ASSERT_EQ(convertBytes(song, setup).result.code, ResultCode::converted);
  EXPECT_TRUE(report.resetAdded);
  EXPECT_EQ(report.resetGaps, 1u) << "the note's delta time; the tempo at the reset's tick stays";
  EXPECT_EQ(report.resetGapTicks, 10u);

  ConversionReport none;
  setup.report = &none;
  const Bytes withReset = smfFile({events("00 GMON  40 90 3C 64") + endOfTrack});
  ASSERT_EQ(convertBytes(withReset, setup).result.code, ResultCode::converted);
  EXPECT_FALSE(none.resetAdded);
  EXPECT_EQ(none.resetGaps, 0u);
}

}  // namespace

}  // namespace tonewarp
