// tests/rewriter/shared_channels_test.cpp
// The warning for a channel that several tracks share: given only where the
// converter, which reads the tracks one after the other, can have converted
// a track's notes under another selection than a player's, who hears them
// at once: a later track changes the channel's selection at or before a
// note of an earlier track, or an earlier track changes it after a note of
// a later one. Ticks: 96 per quarter note, so bar 20 of 4/4
// begins at 7296 (delta B9 00) and bar 30 at 11136 (delta D7 00).
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

const Bytes endOfTrack = hex("00 FF 2F 00");
const Bytes conductor = hex("00 FF 51 03 07 A1 20") + endOfTrack;
// Channel 1 plays from the start to bar 21.
const Bytes playsChannel1 = hex("00 90 3C 40  60 80 3C 00  B9 00 90 3E 40  60 80 3E 00") + endOfTrack;

struct RiskCase {
  const char* name;
  std::vector<Bytes> tracks;
  bool warned;
  int channel = 0;         // from 0
  int selectingTrack = 0;  // from 0
  std::uint64_t tick = 0;
  int playingTrack = 0;
};

TEST(SharedChannels, WarnedOnlyWhereASelectionChangesUnderAnotherTrack) {
  // clang-format off
  const RiskCase cases[] = {
      {"a set-up track selects every channel at the start",
       {hex("00 B0 00 08  00 C0 05  00 C1 06  00 F0 0A 41 10 42 12 40 11 15 02 0F F7") + endOfTrack,
        playsChannel1, hex("00 91 3C 40  60 81 3C 00") + endOfTrack}, false},
      {"... in the first bar, before the first note",
       {hex("60 C0 05") + endOfTrack, hex("83 00 90 3C 40  60 80 3C 00") + endOfTrack}, false},
      {"a set-up track after the tracks it sets up: their notes were converted before it",
       {conductor, hex("00 9A 24 40  60 8A 24 00") + endOfTrack,
        hex("00 F0 0A 41 10 42 12 40 1A 15 02 0F F7  00 CA 00") + endOfTrack}, true, 10, 2, 0, 1},
      {"a program change in track 3 at bar 20 on a channel track 2 plays",
       {conductor, playsChannel1, hex("B9 00 C0 07") + endOfTrack}, true, 0, 2, 7296, 1},
      {"a bank select is a selection too",
       {conductor, playsChannel1, hex("B9 00 B0 00 08") + endOfTrack}, true, 0, 2, 7296, 1},
      {"so is a GS rhythm part message",
       {conductor, playsChannel1, hex("B9 00 F0 0A 41 10 42 12 40 11 15 02 0F F7") + endOfTrack},
       true, 0, 2, 7296, 1},
      {"... wherever it stands in the exclusive message, as the converter finds it",
       {conductor, playsChannel1, hex("B9 00 F0 0C 00 00 41 10 42 12 40 11 15 02 0F F7") + endOfTrack},
       true, 0, 2, 7296, 1},
      {"... but not for another device, which the converter does not take",
       {conductor, playsChannel1, hex("B9 00 F0 0A 41 11 42 12 40 11 15 02 0F F7") + endOfTrack}, false},
      {"the track that changes the selection comes first",
       {conductor, hex("B9 00 C0 07") + endOfTrack, playsChannel1}, true, 0, 1, 7296, 2},
      {"a program sent again at bar 20 changes nothing",
       {conductor, hex("00 C0 07  B9 00 C0 07") + endOfTrack, hex("00 C0 05") + playsChannel1}, false},
      {"... nor a bank select of the same value",
       {conductor, hex("00 B0 00 08  B9 00 B0 00 08") + endOfTrack, playsChannel1}, false},
      {"... but another program does",
       {conductor, hex("00 C0 07  B9 00 C0 08") + endOfTrack, playsChannel1}, true, 0, 1, 7296, 2},
      {"two tracks that select the same program at the start (one hand each)",
       {conductor, hex("00 C0 05") + playsChannel1, hex("00 C0 05  00 90 30 40  60 80 30 00") + endOfTrack},
       false},
      {"a later track's other program at the start holds for the earlier track's notes",
       {conductor, hex("00 C0 05") + playsChannel1, hex("00 C0 07  B9 00 C0 07") + endOfTrack},
       true, 0, 2, 0, 1},
      {"a later track's change before the channel's first note: the notes were converted before it",
       {conductor, hex("D7 00 90 3C 40  60 80 3C 00") + endOfTrack, hex("B9 00 C0 07") + endOfTrack},
       true, 0, 2, 7296, 1},
      {"an earlier track's change before the channel's first note",
       {conductor, hex("B9 00 C0 07") + endOfTrack, hex("D7 00 90 3C 40  60 80 3C 00") + endOfTrack}, false},
      {"a later track's change after the earlier track's last note",
       {conductor, hex("00 90 3C 40  60 80 3C 00") + endOfTrack, hex("B9 00 C0 07") + endOfTrack}, false},
      {"one track plays its channel and changes its tone",
       {conductor, playsChannel1, hex("00 91 3C 40  B9 00 C1 07  60 81 3C 00") + endOfTrack}, false},
      {"part controllers play the channel",
       {conductor, hex("00 90 3C 40  60 80 3C 00  B9 00 C0 07  00 90 3C 40  60 80 3C 00") + endOfTrack,
        hex("00 B0 07 64") + endOfTrack},
       true, 0, 1, 7296 + 96, 2},
      {"other controllers do not play it",
       {conductor, hex("00 90 3C 40  60 80 3C 00  B9 00 C0 07") + endOfTrack,
        hex("00 B0 01 40") + endOfTrack}, false},
      {"a late change on a channel no track plays",
       {conductor, playsChannel1, hex("00 91 3C 40  00 B1 07 40") + endOfTrack,
        hex("B9 00 C2 07") + endOfTrack}, false},
      {"running status after a meta event carries the channel",
       {conductor, playsChannel1, hex("00 B0 07 64  B9 00 FF 01 00  00 20 01") + endOfTrack},
       true, 0, 2, 7296, 1},
      {"the lowest channel at risk is named, not the first found",
       {conductor, hex("B9 00 C3 07") + endOfTrack,
        hex("00 93 3C 40  00 90 3C 40  D7 00 83 3C 00  00 80 3C 00") + endOfTrack,
        hex("B9 00 C0 07") + endOfTrack}, true, 0, 3, 7296, 2},
  };
  // clang-format on
  for (const RiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool plainPath : {true, false}) {
      ConvertSetup setup;
      setup.plainPath = plainPath;
      const Converted got = convertBytes(smfFile(c.tracks), setup);
      EXPECT_EQ(got.result.code, c.warned ? ResultCode::convertedSharedChannel : ResultCode::converted);
      const ChannelRisk& risk = got.result.channelRisk;
      EXPECT_EQ(risk.found, c.warned);
      if (!c.warned) continue;
      EXPECT_EQ(risk.channel, c.channel);
      EXPECT_EQ(risk.selectingTrack, c.selectingTrack);
      EXPECT_EQ(risk.tick, c.tick);
      EXPECT_EQ(risk.playingTrack, c.playingTrack);
    }
  }
}

// Behind a MacBinary header and inside an RMID envelope the song is read from
// its own header chunk.
TEST(SharedChannels, ReadFromTheSongsHeaderChunk) {
  const Bytes song = smfFile({conductor, playsChannel1, hex("B9 00 C0 07") + endOfTrack});
  for (const Bytes& input : {Bytes(128, 0x00) + song, riff("RMID", riffChunk("data", song))}) {
    EXPECT_EQ(convertBytes(input).result.code, ResultCode::convertedSharedChannel);
  }
}

}  // namespace

}  // namespace tonewarp
