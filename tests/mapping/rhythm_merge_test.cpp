// tests/mapping/rhythm_merge_test.cpp
// The rhythm merge: a General MIDI destination merges rhythm parts into
// channel 10 without being asked (/jv asks for it anywhere, --no-merge-rhythm
// keeps them apart); a merged part's notes and key pressure go to channel 10
// through its own kit, and its channel-wide messages are left out.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// Channel number 14 (MIDI channel 15) becomes a rhythm part (GS part 1E, map 1).
const Bytes channel15Rhythm = hex("00 F0 0A 41 10 42 12 40 1E 15 01 0C F7");

// GS to General MIDI; the Standard set plays High Q (27) as 37, the
// Electronic set (program 24) as 39, so a note tells which kit mapped it.
const std::string gsToGm = settingsText({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,126,0",
    "[DRUMS]",
    "(DRUM Standard,0,0,0,0,0,0,0,0,0,0,0",
    "NOTE,27,0,37",
    "(DRUM Electronic,0,0,24,0,0,0,0,0,0,0,0",
    "NOTE,27,0,39",
});
const std::string xgToGs = settingsText({"[SOURCE]", "MIDI,43,0", "[DESTINATION]", "MIDI,41,0"});
// XG to General MIDI, with and without a line for program 5.
const std::string xgToGm = settingsText({"[SOURCE]", "MIDI,43,0", "[DESTINATION]", "MIDI,126,0"});
const std::string xgToGmTone5 = settingsText(
    {"[SOURCE]", "MIDI,43,0", "[DESTINATION]", "MIDI,126,0", "[ADJUST]", "TONE,0,0,5,0,0,0,5,0,0,0,0"});
// A file that names no destination converts as it did before the merge came
// for General MIDI destinations: its rhythm parts stay apart unless /jv.
const std::string gsNoDestination = settingsText(
    {"[SOURCE]", "MIDI,41,0", "[DRUMS]", "(DRUM Standard,0,0,0,0,0,0,0,0,0,0,0", "NOTE,27,0,37"});
// Channel 15 a normal part again (GS part 1E, map 0).
const Bytes channel15Normal = hex("00 F0 0A 41 10 42 12 40 1E 15 00 0D F7");
// General MIDI level 2 plays a rhythm part on any channel: as a destination it
// merges nothing; as a source its rhythm parts (bank MSB 120) are merged for a
// General MIDI destination.
const std::string gsToGm2 = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,126,2", "[DRUMS]",
                                          "(DRUM Standard,0,0,0,0,120,0,0,0,0,0,0"});
const std::string gm2ToGm = settingsText({"[SOURCE]", "MIDI,126,2", "[DESTINATION]", "MIDI,126,0", "[DRUMS]",
                                          "(DRUM Analog,120,0,25,0,0,0,0,0,0,0,0", "NOTE,27,0,37"});

struct MergeCase {
  const char* name;
  std::string settings;
  ConvertOptions options;
  Bytes events;    // one track, without its end-of-track event
  Bytes expected;  // the converted track, without its end-of-track event
};

ConvertOptions keptApart() { return withOption(&ConvertOptions::keepRhythmApart); }
ConvertOptions merged() { return withOption(&ConvertOptions::mergeRhythmToCh10); }

TEST(RhythmMerge, MergedPartsAndWhatIsLeftOut) {
  // clang-format off
  const MergeCase cases[] = {
    {"a GM destination merges channel 15 into channel 10", gsToGm, {},
     channel15Rhythm + hex("00 9E 1B 64  60 8E 1B 40"),
     channel15Rhythm + hex("00 99 25 64  60 89 25 00")},
    {"--no-merge-rhythm keeps it on channel 15, with its program change", gsToGm, keptApart(),
     channel15Rhythm + hex("00 9E 1B 64  60 8E 1B 40"),
     channel15Rhythm + hex("00 BE 00 00 00 20 00 00 CE 00  00 9E 25 64  60 8E 25 00")},
    // Pan, volume, the program change (which still picks the part's kit:
    // Electronic), pitch bend and channel pressure of channel 15 go; their
    // delta times go on to the next event. Channel 10's own pan stays.
    {"channel-wide messages of a merged part are left out", gsToGm, {},
     channel15Rhythm + hex("00 B9 0A 40  00 BE 0A 20  10 BE 07 64  00 CE 18  00 EE 00 50  00 DE 40"
                           "  00 AE 1B 30  08 9E 1B 64  00 99 1B 64  60 8E 1B 40  00 89 1B 40"),
     channel15Rhythm + hex("00 B9 0A 40  10 A9 27 30  08 99 27 64  00 99 25 64  60 89 27 00  00 89 25 00")},
    {"RPN and NRPN data of a merged part are left out", gsToGm, {},
     channel15Rhythm + hex("00 BE 63 1A  00 BE 62 1B  00 BE 06 40  00 BE 65 00  00 BE 64 00  00 BE 06 0C"
                           "  00 9E 1B 64"),
     channel15Rhythm + hex("00 99 25 64")},
    // The running status of the input is the merged part's: its notes keep
    // the part's kit, on channel 10's running status.
    {"a note in running status after a merged note is the part's", gsToGm, {},
     channel15Rhythm + hex("00 CE 18  00 9E 1B 64  10 1B 00  00 99 1B 64  10 1B 00"),
     channel15Rhythm + hex("00 99 27 64  10 27 00  00 99 25 64  10 25 00")},
    // /jv for a GS destination: the program change that makes channel 11 an
    // XG drum part comes before the merge and is kept; the one that makes it
    // normal again is kept too, with its part message, and the part is no
    // longer merged: the volume it got while merged follows it.
    {"/jv: a program change that ends the merge is kept", xgToGs, merged(),
     hex("00 BA 00 7F  00 CA 00  00 BA 07 50  00 9A 24 64  00 BA 00 00  00 CA 05  00 9A 3C 64"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00 00 F0 0A 41 10 42 12 40 1A 15 02 0F F7"
         "  00 F0 0A 41 10 42 12 40 1A 14 01 11 F7  00 CA 00"
         "  00 99 24 64"
         "  00 BA 00 00 00 20 00 00 F0 0A 41 10 42 12 40 1A 15 00 11 F7  00 CA 05  00 BA 07 50"
         "  00 9A 3C 64")},
    {"a GM2 destination keeps channel 15 apart, a rhythm part by bank MSB 120", gsToGm2, {},
     channel15Rhythm + hex("00 9E 1B 64  60 8E 1B 40"),
     channel15Rhythm + hex("00 BE 00 78 00 20 00 00 CE 00  00 9E 1B 64  60 8E 1B 00")},
    // The program change that makes the part a rhythm part comes before the
    // merge and is kept, as for XG drum parts; the notes go to channel 10.
    {"a GM2 rhythm part on channel 11 is merged for a GM destination", gm2ToGm, {},
     hex("00 BA 00 78  00 CA 19  00 9A 1B 64  60 8A 1B 40"),
     hex("00 BA 00 78  00 BA 00 00 00 20 00 00 CA 00  00 99 25 64  60 89 25 00")},
    // A part that leaves the merge gets what its left-out messages said:
    // the part controllers (by the tone's line, or as they came without
    // one), expression, modulation and the pitch bend range.
    {"a part that leaves the merge by a program change keeps its volume and pan", xgToGmTone5, {},
     hex("00 BA 00 7F  00 CA 00  00 BA 07 1E  00 BA 0A 0A  00 9A 24 64  00 BA 00 00  00 CA 05  00 9A 3C 64"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00 00 CA 00  00 99 24 64"
         "  00 BA 00 00 00 20 00 00 CA 05  00 BA 07 1E  00 BA 0A 0A  00 9A 3C 64")},
    {"without a line: its expression, modulation and bend range too", xgToGm, {},
     hex("00 BA 00 7F  00 CA 00  00 BA 07 1E  00 BA 0B 50  00 BA 01 20  00 BA 65 00  00 BA 64 00  00 BA 06 0C"
         "  00 BA 5B 11  00 9A 24 64  00 BA 00 00  00 CA 05  00 9A 3C 64"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00 00 CA 00  00 99 24 64"
         "  00 BA 00 00 00 20 00 00 CA 05  00 BA 07 1E  00 BA 5B 11  00 BA 0B 50  00 BA 01 20"
         "  00 BA 65 00  00 BA 64 00  00 BA 06 0C  00 9A 3C 64")},
    // The RPN the part selected while merged is selected again after the
    // bend range, so that its next data entry lands where the song meant.
    {"the selection made while merged is restored after the bend range", xgToGm, {},
     hex("00 BA 00 7F  00 CA 00  00 BA 65 00  00 BA 64 00  00 BA 06 0C  00 BA 65 7F  00 BA 64 7F"
         "  00 BA 00 00  00 CA 05  00 BA 06 40"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00 00 CA 00"
         "  00 BA 00 00 00 20 00 00 CA 05  00 BA 65 00  00 BA 64 00  00 BA 06 0C  00 BA 65 7F  00 BA 64 7F"
         "  00 BA 06 40")},
    {"a part that leaves the merge by a rhythm-part message keeps its volume and pan", gsToGm, {},
     channel15Rhythm + hex("00 BE 07 30  00 BE 0A 20") + channel15Normal + hex("00 9E 3C 64"),
     channel15Rhythm + channel15Normal +
         hex("00 BE 00 00 00 20 00 00 CE 00  00 BE 07 30  00 BE 0A 20  00 9E 3C 64")},
    {"a file without [DESTINATION] keeps the part apart", gsNoDestination, {},
     channel15Rhythm + hex("00 9E 1B 64  60 8E 1B 40"),
     channel15Rhythm + hex("00 BE 00 00 00 20 00 00 CE 00  00 9E 25 64  60 8E 25 00")},
    {"/jv merges it all the same", gsNoDestination, merged(),
     channel15Rhythm + hex("00 9E 1B 64  60 8E 1B 40"),
     channel15Rhythm + hex("00 99 25 64  60 89 25 00")},
    {"without /jv a GS destination keeps the part apart", xgToGs, {},
     hex("00 BA 00 7F  00 CA 00  00 BA 07 50  00 9A 24 64"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00 00 F0 0A 41 10 42 12 40 1A 15 02 0F F7"
         "  00 F0 0A 41 10 42 12 40 1A 14 01 11 F7  00 CA 00"
         "  00 BA 07 50  00 9A 24 64")},
  };
  // clang-format on
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool plainPath : {true, false}) {
      SCOPED_TRACE(plainPath ? "plain path" : "handlers only");
      ConvertSetup setup = withSettings(c.settings, c.options);
      setup.plainPath = plainPath;
      const Converted got = convertBytes(smfFile({c.events + endOfTrack}), setup);
      EXPECT_EQ(got.result.code, ResultCode::converted);
      EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
    }
  }
}

// The report says which parts were merged and what of them was left out.
TEST(RhythmMerge, ReportTellsWhatWasMergedAndLeftOut) {
  const Bytes events =
      channel15Rhythm +
      hex("00 BE 0A 20  00 BE 07 64  00 CE 18  00 EE 00 50  00 DE 40  00 9E 1B 64  60 8E 1B 40"
          "  00 99 1B 64  60 89 1B 40");
  ConversionReport report;
  ConvertSetup setup = withSettings(gsToGm);
  setup.report = &report;
  ASSERT_EQ(convertBytes(smfFile({events + endOfTrack}), setup).result.code, ResultCode::converted);
  const ConversionReport::MergedPart& part = report.mergedParts[14];
  EXPECT_EQ(part.notes, 1u);
  EXPECT_EQ(part.controlChanges, 2u);
  EXPECT_EQ(part.programChanges, 1u);
  EXPECT_EQ(part.pitchBends, 1u);
  EXPECT_EQ(part.channelPressure, 1u);
  EXPECT_FALSE(report.mergedParts[9].any()) << "channel 10 itself is not merged";
}

}  // namespace

}  // namespace tonewarp
