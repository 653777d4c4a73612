// tests/rewriter/report_record_test.cpp
// What a conversion records for a report, where its handlers act: a small
// song that touches every field once, with every count known.
#include <gtest/gtest.h>

#include "mapping/conversion_report.h"
#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

const std::string settings = settingsText({
    "[SOURCE]",
    "MIDI,41,0",  // 1, 2
    "[DESTINATION]",
    "MIDI,43,0",                      // 3, 4
    "[ADJUST]",                       // 5
    "TONE,0,0,5,0,8,0,20,0,0,0,0",    // 6
    "[DRUMS]",                        // 7
    "(DRUM,0,0,0,0,127,0,0,0,0,0,0",  // 8
    "NOTE,27,0,40",                   // 9
    "[EXCLUSIVE]",                    // 10
    "(R,F0,7D,100,F7",                // 11
    " R,F0,7D,100,100,F7",            // 12
    "[VOICE RESERVE]",                // 13
    "VOICE RESERVE,2,2,2,2,2,2,2,2,2,8,0,0,0,0,0,0",
    "[TEMPO CHANGE]",
    "TEMPO,110,0",
    "[TITLE]",
    "TITLE,New",
});

Bytes firstTrack() {
  return hex("00 FF 03 03") + bytesOf("Old") +
         hex("00 FF 51 03 07 A1 20 "                    // tempo 500000: changed
             "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7 "  // GS reset: replaced
             "00 F0 03 7D 05 F7 "                       // the rule of line 12
             "00 F0 19 41 10 42 12 40 01 10 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 1D F7 "  // voice
                                                                                                     // reserve
             "00 F0 0A 41 10 42 12 40 1A 15 02 0F F7 "  // channel 11 becomes a rhythm part
             "00 C0 05  00 C0 07 "                      // one tone found, one program without an entry
             "00 99 1B 40  00 89 1B 00 "                // channel 10 at its first note: its kit moves note 27
             "00 B0 40 7F  00 90 3C 40  00 80 3C 00  00 B0 40 00 "  // a note-off held until the pedal is up
             "00 B0 40 7F  00 90 3E 40  00 80 3E 00 "               // and one until the end of the track
             "00 FF 2F 00");
}

// The song of the tests below, converted with /p.
const Bytes smallSong = smfFile({firstTrack(), hex("00 90 3C 40  00 80 3C 00  00 FF 2F 00")}, 1);
const ConvertSetup withPedal = withSettings(settings, withOption(&ConvertOptions::pedalToNotes));

TEST(ReportRecords, EveryFieldOfASmallSong) {
  ConversionReport report;
  ConvertSetup setup = withPedal;
  setup.report = &report;
  ASSERT_EQ(convertBytes(smallSong, setup).result.code, ResultCode::converted);

  using Selections = std::vector<ChannelSelection>;
  auto key = [](int msb, int lsb, int program) {
    return ProgramKey{static_cast<std::uint8_t>(msb), static_cast<std::uint8_t>(lsb),
                      static_cast<std::uint8_t>(program)};
  };
  EXPECT_EQ(report.selections[0], (Selections{{key(0, 0, 5), false, true, key(8, 0, 20), 6, 1},
                                              {key(0, 0, 7), false, false, {}, 0, 1}}));
  EXPECT_EQ(report.selections[9], (Selections{{key(0, 0, 0), true, true, key(127, 0, 0), 8, 1}}));
  EXPECT_EQ(report.selections[10], (Selections{{key(0, 0, 0), true, true, key(127, 0, 0), 8, 1}}));
  EXPECT_EQ(report.channelsUsed, (1u << 0) | (1u << 9) | (1u << 10));
  EXPECT_EQ(report.notesMapped, 1u);
  EXPECT_EQ(report.resetsReplaced, (std::array<std::uint64_t, resetKindCount>{1, 0, 0, 0, 0}));
  EXPECT_EQ(report.rhythmPartMessages, 1u);
  EXPECT_EQ(report.voiceReservesReplaced, 1u);
  ASSERT_EQ(report.exclusiveRules.size(), 1u);
  EXPECT_EQ(report.exclusiveRules.begin()->first.index, 0);
  EXPECT_EQ(report.exclusiveRules.begin()->first.line, 12u);
  EXPECT_EQ(report.exclusiveRules.begin()->second, 1u);
  EXPECT_EQ(report.tempoChanged, 1u);
  EXPECT_TRUE(report.titleReplaced);
  EXPECT_EQ(report.title, "New");
  EXPECT_EQ(report.heldNoteOffsAtRelease, 1u);
  EXPECT_EQ(report.heldNoteOffsAtTrackEnd, 1u);
  ASSERT_EQ(report.sharedChannels.size(), 1u);
  EXPECT_EQ(report.sharedChannels[0].channel, 0);
  EXPECT_EQ(report.sharedChannels[0].firstTrack, 0);
  EXPECT_EQ(report.sharedChannels[0].track, 1);
  EXPECT_EQ(report.cutShortInTrack, -1);
  EXPECT_EQ(report.usedToneLines, (std::vector<std::uint32_t>{6}));
  EXPECT_EQ(report.usedKitLines, (std::vector<std::uint32_t>{8}));
}

TEST(ReportRecords, NothingChangesTheOutput) {
  // With and without a report, and with and without the plain path: the same bytes.
  const Bytes without = convertBytes(smallSong, withPedal).output;
  for (const bool plainPath : {true, false}) {
    ConversionReport report;
    ConvertSetup setup = withPedal;
    setup.report = &report;
    setup.plainPath = plainPath;
    EXPECT_EQ(hexOf(convertBytes(smallSong, setup).output), hexOf(without));
  }
}

TEST(ReportRecords, ACutShortInputNamesItsTrack) {
  ConversionReport report;
  ConvertSetup setup;
  setup.report = &report;
  Bytes song = smfFile({hex("00 90 3C 40  00 FF 2F 00"), hex("00 90 3C 40  00 80 3C 00  00 FF 2F 00")}, 1);
  song.resize(song.size() - 6);  // inside the second track's note-off
  convertBytes(song, setup);
  EXPECT_EQ(report.cutShortInTrack, 1);
}

}  // namespace

}  // namespace tonewarp
