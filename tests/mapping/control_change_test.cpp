/*
 * Feeds short MIDI tracks through the conversion and checks how controller events come out and
 * what the channel state remembers of them. Most tests pass settings text and event bytes to
 * convertBytes() or expectTracks() and compare the bytes written. The two on part adjustments call
 * handleControlChange() through a HandlerRig instead, because they need a selected entry without a
 * program change. In the hex strings an event is delta time, status, controller and value, and one
 * without a status byte is in running status.
 */
#include "mapping/control_change.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mapping/handler_rig.h"
#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// The first event's delta time stands at offset 22. With one-byte delta times and a status byte in
// each event, the first value byte is at 22 + 3 = 25 and the second at 22 + 7 = 29.
constexpr std::int64_t firstEventPos = 14 + 8;  // after the header chunk and the track header

std::string settings(std::initializer_list<const char*> lines) { return settingsText(lines); }

// The four part values belong to controllers 7, 10, 91 and 93, in that order. The other three in
// the track (1, 74 and 64) are copied without a place in either array.
TEST(ControlChange, CopiedWithoutRulesAndRecordsPartValues) {
  const Bytes events =
      hex("00 B0 07 64  00 B0 0A 30  00 B0 5B 28  00 B0 5D 00  00 B0 01 7F  00 B0 4A 40  00 B0 40 7F");
  const Converted got = convertBytes(smfFile({events + endOfTrack}));
  EXPECT_EQ(hexOf(got.output), hexOf(smfFile({events + endOfTrack})));
  const std::array<std::uint8_t, 4> expected = {0x64, 0x30, 0x28, 0x00};
  EXPECT_EQ(got.mapping.channels[0].partSource, expected);
  EXPECT_EQ(got.mapping.channels[0].partSent, expected);
}

// A rule gives controller, rate in percent, offset and curve, and the result is limited to 0..127.
// Rate 80 makes 100 into 80 (50 hex); offset -80 makes 64 into -16, written as 0. Rate 32767 with
// offset 1 makes 127 into 41615, which would turn negative in 16 bits, so the limit must be
// applied to a wider number. Curve 7 mirrors the value: 0 becomes 127 and 127 becomes 0.
TEST(ControlChange, CcChangeRules) {
  // clang-format off
  const TrackCase cases[] = {
    {"rate 80 on volume", settings({"[CC CHANGE]", "CC#  7,  7, 80,  0,0"}),
     hex("00 B0 07 64"), hex("00 B0 07 50")},
    {"the largest rate stops at 127 and does not wrap", settings({"[CC CHANGE]", "CC#,1,32767,1,0"}),
     hex("00 B0 01 00  00 B0 01 7F"), hex("00 B0 01 01  00 B0 01 7F")},
    {"a negative result stops at 0", settings({"[CC CHANGE]", "CC#,11,100,-80,0"}),
     hex("00 B0 0B 40"), hex("00 B0 0B 00")},
    {"curve 7 reverses", settings({"[CC CHANGE]", "CC#,11,100,0,7"}),
     hex("00 B0 0B 00  00 B0 0B 7F"), hex("00 B0 0B 7F  00 B0 0B 00")},
    {"the first rule of a controller wins", settings({"[CC CHANGE]", "CC#,11,50,0,0", "CC#,11,200,0,0"}),
     hex("00 B0 0B 40"), hex("00 B0 0B 20")},
    {"a rule for another controller changes nothing", settings({"[CC CHANGE]", "CC#,11,50,0,0"}),
     hex("00 B0 01 40"), hex("00 B0 01 40")},
    {"every channel", settings({"[CC CHANGE]", "CC#,1,50,0,0"}),
     hex("00 BF 01 40"), hex("00 BF 01 20")},
  };
  // clang-format on
  expectTracks(cases);
}

// The channel state keeps, next to the two bank values, the file offsets at which their value
// bytes stand.
TEST(ControlChange, BankSelectRecordsValuesAndPositions) {
  {
    SCOPED_TRACE("a rule for controller 0 changes the MSB written and looked up");
    const Bytes events = hex("00 B0 00 01  00 B0 20 02");
    const Converted got =
        convertBytes(smfFile({events + endOfTrack}), {settings({"[CC CHANGE]", "CC#,0,100,5,0"}), {}});
    // The rule's offset turns MSB 1 into 6, in the output and in the state alike; the LSB has no
    // rule and stays 2.
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({hex("00 B0 00 06  00 B0 20 02") + endOfTrack})));
    EXPECT_EQ(got.mapping.channels[0].bankMsb, 6);
    EXPECT_EQ(got.mapping.channels[0].bankLsb, 2);
    EXPECT_EQ(got.mapping.channels[0].bankMsbPos, firstEventPos + 3);
    EXPECT_EQ(got.mapping.channels[0].bankLsbPos, firstEventPos + 7);
  }
  struct ExceptionCase {
    const char* name;
    ConvertOptions options;
    Bytes events;
    int bankMsb, bankLsb;
  };
  // clang-format off
  const ExceptionCase cases[] = {
    {"/b: an LSB before the MSB is exchanged with it", withOption(&ConvertOptions::bankSelectException),
     hex("00 B0 20 05  00 B0 00 03"), 5, 3},
    {"/b: MSB first is taken as it is", withOption(&ConvertOptions::bankSelectException),
     hex("00 B0 00 03  00 B0 20 05"), 3, 5},
    {"without /b an LSB first is taken as it is", {},
     hex("00 B0 20 05  00 B0 00 03"), 3, 5},
  };
  // clang-format on
  for (const ExceptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(smfFile({c.events + endOfTrack}), {"", c.options});
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.events + endOfTrack})));  // the bytes stay
    EXPECT_EQ(got.mapping.channels[0].bankMsb, c.bankMsb);
    EXPECT_EQ(got.mapping.channels[0].bankLsb, c.bankLsb);
    // The positions still point at the bytes of controllers 0 and 32.
    const bool lsbFirst = c.events[2] == 0x20;
    // events[2] is the controller number of the first event. In the exchanged case bankMsb is 5,
    // the value of controller 32, yet bankMsbPos is 22 + 7 = 29, where controller 0's value 3
    // stands: the values change places, the positions do not.
    EXPECT_EQ(got.mapping.channels[0].bankLsbPos, firstEventPos + (lsbFirst ? 3 : 7));
    EXPECT_EQ(got.mapping.channels[0].bankMsbPos, firstEventPos + (lsbFirst ? 7 : 3));
  }
}

// Data entry (controller 6) takes its rule from the parameter selected before it: 65 and 64 hex
// select an RPN, 63 and 62 an NRPN, MSB first. A [CC CHANGE] rule for controller 6 hands its
// result on to that rule, so 2 doubles to 4 and then to 8. A selector of one kind clears only the
// same half of the other kind, which is enough to stop a rule from matching.
TEST(ControlChange, DataEntryRules) {
  const char* rpnDouble = "RPN,0,0,200,0,0";
  // clang-format off
  const TrackCase cases[] = {
    {"RPN rule", settings({"[RPN CHANGE]", rpnDouble}),
     hex("00 B0 65 00  00 B0 64 00  00 B0 06 02"), hex("00 B0 65 00  00 B0 64 00  00 B0 06 04")},
    {"no matching rule: copied", settings({"[RPN CHANGE]", "RPN,0,1,200,0,0"}),
     hex("00 B0 65 00  00 B0 64 00  00 B0 06 02"), hex("00 B0 65 00  00 B0 64 00  00 B0 06 02")},
    {"the [CC CHANGE] rule of controller 6 comes first",
     settings({"[CC CHANGE]", "CC#,6,200,0,0", "[RPN CHANGE]", rpnDouble}),
     hex("00 B0 65 00  00 B0 64 00  00 B0 06 02"), hex("00 B0 65 00  00 B0 64 00  00 B0 06 08")},
    {"the result stops at 127", settings({"[RPN CHANGE]", rpnDouble}),
     hex("00 B0 65 00  00 B0 64 00  00 B0 06 50"), hex("00 B0 65 00  00 B0 64 00  00 B0 06 7F")},
    {"NRPN rule", settings({"[NRPN CHANGE]", "NRPN,1,8,50,0,0"}),
     hex("00 B0 63 01  00 B0 62 08  00 B0 06 40"), hex("00 B0 63 01  00 B0 62 08  00 B0 06 20")},
    {"an NRPN selector clears the RPN one at its position", settings({"[RPN CHANGE]", rpnDouble}),
     hex("00 B0 65 00  00 B0 64 00  00 B0 62 05  00 B0 06 02"),
     hex("00 B0 65 00  00 B0 64 00  00 B0 62 05  00 B0 06 02")},
    {"an RPN selector clears the NRPN one: a rule for (1, 20) no longer matches",
     settings({"[NRPN CHANGE]", "NRPN,1,32,200,0,0"}),
     hex("00 B0 63 01  00 B0 62 20  00 B0 64 00  00 B0 06 20"),
     hex("00 B0 63 01  00 B0 62 20  00 B0 64 00  00 B0 06 20")},
  };
  // clang-format on
  expectTracks(cases);

  SCOPED_TRACE("selector state after 63 01, 62 20, 64 00");
  // The selectors are followed even with no rule in the settings. The final RPN LSB unsets the
  // NRPN LSB alone: the NRPN MSB keeps its 1, and the RPN MSB was never given.
  const Converted got = convertBytes(smfFile({hex("00 B0 63 01  00 B0 62 20  00 B0 64 00") + endOfTrack}));
  EXPECT_EQ(got.mapping.channels[0].nrpnMsb, 1);
  EXPECT_EQ(got.mapping.channels[0].nrpnLsb, unset);
  EXPECT_EQ(got.mapping.channels[0].rpnMsb, unset);
  EXPECT_EQ(got.mapping.channels[0].rpnLsb, 0);
}

// From a maker-41 source to destination 43 or 126, data entry for NRPN 1/20, 1/21, 1/63 and 1/66
// (hex) turns into controller 74, 71, 73 and 72, provided that an NRPN rule matches. Rules are in
// decimal, so 1,99 is 1/63 hex. The rule also scales the value: 64 at rate 50 goes out as 32. The
// selector events stay in the output.
TEST(ControlChange, GsSoundControllerNrpnsBecomeControllers) {
  auto makers = [](const char* source, const char* destination, const char* rule) {
    return settings({"[SOURCE]", source, "[DESTINATION]", destination, "[NRPN CHANGE]", rule});
  };
  const Bytes selectAndEnter = hex("00 B0 63 01  00 B0 62 20  00 B0 06 40");
  // clang-format off
  const TrackCase cases[] = {
    {"maker 41 to 43 with a rule: controller 74",
     makers("MIDI,41,0", "MIDI,43,0", "NRPN,1,32,100,0,0"),
     selectAndEnter, hex("00 B0 63 01  00 B0 62 20  00 B0 4A 40")},
    {"the value follows the rule", makers("MIDI,41,0", "MIDI,43,0", "NRPN,1,32,50,0,0"),
     selectAndEnter, hex("00 B0 63 01  00 B0 62 20  00 B0 4A 20")},
    {"21 gives 71", makers("MIDI,41,0", "MIDI,126,0", "NRPN,1,33,100,0,0"),
     hex("00 B0 63 01  00 B0 62 21  00 B0 06 40"), hex("00 B0 63 01  00 B0 62 21  00 B0 47 40")},
    {"63 gives 73", makers("MIDI,41,0", "MIDI,43,0", "NRPN,1,99,100,0,0"),
     hex("00 B0 63 01  00 B0 62 63  00 B0 06 40"), hex("00 B0 63 01  00 B0 62 63  00 B0 49 40")},
    // Release time is 1/66 (attack 1/63, decay 1/64); 1/65 is no parameter of its own.
    {"66 gives 72", makers("MIDI,41,0", "MIDI,43,0", "NRPN,1,102,100,0,0"),
     hex("00 B0 63 01  00 B0 62 66  00 B0 06 40"), hex("00 B0 63 01  00 B0 62 66  00 B0 48 40")},
    {"65 is no sound controller", makers("MIDI,41,0", "MIDI,43,0", "NRPN,1,101,100,0,0"),
     hex("00 B0 63 01  00 B0 62 65  00 B0 06 40"), hex("00 B0 63 01  00 B0 62 65  00 B0 06 40")},
    {"no rule: data entry stays", makers("MIDI,41,0", "MIDI,43,0", "NRPN,1,33,100,0,0"),
     selectAndEnter, selectAndEnter},
    {"a maker-41 destination keeps the NRPN", makers("MIDI,41,0", "MIDI,41,0", "NRPN,1,32,100,0,0"),
     selectAndEnter, selectAndEnter},
    {"a maker-43 source keeps the NRPN", makers("MIDI,43,0", "MIDI,126,0", "NRPN,1,32,100,0,0"),
     selectAndEnter, selectAndEnter},
  };
  // clang-format on
  expectTracks(cases);
}

// The opposite direction: for a maker-41 destination, controllers 74, 71, 73 and 72 become an
// NRPN, three messages under one status byte with delta time 0 between them. The selection is
// remembered, so a second 74 needs data entry alone, while 71 selects anew because its LSB is 21
// and not 20. A selection made by the song itself counts too, but 1/65 does not serve for 72,
// which is 1/66.
TEST(ControlChange, SoundControllersBecomeNrpnsForAGsDestination) {
  const std::string gs = settings({"[DESTINATION]", "MIDI,41,0"});
  // clang-format off
  const TrackCase cases[] = {
    {"selector written once, then data entry alone", gs,
     hex("00 B0 4A 40  00 B0 4A 50  00 B0 47 30"),
     hex("00 B0 63 01 00 62 20 00 06 40  00 B0 06 50  00 B0 63 01 00 62 21 00 06 30")},
    {"72 and 73", gs,
     hex("00 B0 48 10  00 B0 49 20"),
     hex("00 B0 63 01 00 62 66 00 06 10  00 B0 63 01 00 62 63 00 06 20")},
    {"in running status", gs,
     hex("00 B0 07 64  00 4A 40"), hex("00 B0 07 64  00 63 01 00 62 20 00 06 40")},
    {"an NRPN selection already in place", gs,
     hex("00 B0 63 01  00 B0 62 66  00 B0 48 30"), hex("00 B0 63 01  00 B0 62 66  00 B0 06 30")},
    {"release time after an NRPN selection of 1/65", gs,
     hex("00 B0 63 01  00 B0 62 65  00 B0 48 30"),
     hex("00 B0 63 01  00 B0 62 65  00 B0 63 01 00 62 66 00 06 30")},
    {"also from a maker-41 source", settings({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,41,0"}),
     hex("00 B1 4A 40"), hex("00 B1 63 01 00 62 20 00 06 40")},
    {"the [CC CHANGE] rule applies, the NRPN rule does not",
     settings({"[DESTINATION]", "MIDI,41,0", "[CC CHANGE]", "CC#,74,50,0,0", "[NRPN CHANGE]", "NRPN,1,32,200,0,0"}),
     hex("00 B0 4A 40"), hex("00 B0 63 01 00 62 20 00 06 20")},
    {"the RPN selection stays", settings({"[DESTINATION]", "MIDI,41,0", "[RPN CHANGE]", "RPN,0,0,200,0,0"}),
     hex("00 B0 65 00  00 B0 64 00  00 B0 4A 40  00 B0 06 02"),
     hex("00 B0 65 00  00 B0 64 00  00 B0 63 01 00 62 20 00 06 40  00 B0 06 04")},
    {"another destination: copied", settings({"[DESTINATION]", "MIDI,43,0"}),
     hex("00 B0 4A 40  00 B0 47 30"), hex("00 B0 4A 40  00 B0 47 30")},
  };
  // clang-format on
  expectTracks(cases);
}

// A GS or XG NRPN of MSB 0x18..0x1F edits one drum instrument, named by its
// LSB; where the rhythm part's kit moves the note, the LSB moves with it.
TEST(ControlChange, DrumInstrumentNrpnsFollowTheNoteMap) {
  // GS to XG: the Standard set's High Q (27, 1B) is XG's 15 (0F); the
  // Electronic set (program 24) keeps its notes.
  const std::string gsToXg =
      settings({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0", "[DRUMS]",
                "(DRUM,0,0,0,0,127,0,0,0,0,0,0", "NOTE,27,0,15", "(DRUM,0,0,24,0,127,0,24,0,0,0,0"});
  // clang-format off
  const TrackCase cases[] = {
    {"the level of High Q goes to the note that plays it", gsToXg,
     hex("00 B9 63 1A  00 B9 62 1B  00 B9 06 40"), hex("00 B9 63 1A  00 B9 62 0F  00 B9 06 40")},
    {"every drum MSB, a note the kit keeps stays", gsToXg,
     hex("00 B9 63 18  00 B9 62 1B  00 B9 63 1F  00 B9 62 24"),
     hex("00 B9 63 18  00 B9 62 0F  00 B9 63 1F  00 B9 62 24")},
    {"an LSB before its MSB is sent again, mapped", gsToXg,
     hex("00 B9 62 1B  00 B9 63 1C  00 B9 06 20"),
     hex("00 B9 62 1B  00 B9 63 1C 00 62 0F  00 B9 06 20")},
    {"back to a plain parameter: the LSB as the source gave it", gsToXg,
     hex("00 B9 63 1C  00 B9 62 1B  00 B9 63 01  00 B9 06 20"),
     hex("00 B9 63 1C  00 B9 62 0F  00 B9 63 01 00 62 1B  00 B9 06 20")},
    {"MSB 17 and 20 are no drum instrument edits", gsToXg,
     hex("00 B9 63 17  00 B9 62 1B  00 B9 63 20  00 B9 62 1B"),
     hex("00 B9 63 17  00 B9 62 1B  00 B9 63 20  00 B9 62 1B")},
    {"a normal part's NRPN is not a drum edit", gsToXg,
     hex("00 B0 63 1A  00 B0 62 1B"), hex("00 B0 63 1A  00 B0 62 1B")},
    {"the kit of the part's program change decides", gsToXg,
     hex("00 C9 18  00 B9 63 1A  00 B9 62 1B"),
     hex("00 B9 00 7F 00 20 00 00 C9 18  00 B9 63 1A  00 B9 62 1B")},
  };
  // clang-format on
  expectTracks(cases);
}

// With the option the pedal is written as 0 whether up or down, and notes released while it is
// down are held back. The pedal-up writes them ahead of itself as note-ons of velocity 0; the
// first carries the dropped delta times as well, 20 + 10 + 10 = 40 hex in the first case. A status
// byte B0 already written must give way to 90; in running status there is none to take back. In
// the last case 127 at rate 40 is 50, below 64, so the pedal counts as up.
TEST(ControlChange, PedalConversion) {
  // clang-format off
  const TrackCase cases[] = {
    {"held note-offs follow the pedal-up", "",
     hex("10 B0 40 7F  20 80 3C 40  10 80 40 40  10 B0 40 00"),
     hex("10 B0 40 00  40 90 3C 00 00 90 40 00 00 B0 40 00")},
    {"pedal-up with nothing held", "",
     hex("00 B0 40 00"), hex("00 B0 40 00")},
    {"63 is up and 64 is down, both written as 0", "",
     hex("00 B0 40 3F  00 B0 40 40  10 80 3C 00  00 B0 40 3F"),
     hex("00 B0 40 00  00 B0 40 00  10 90 3C 00 00 B0 40 00")},
    {"a repeated pedal-down keeps the held notes", "",
     hex("00 B0 40 7F  10 80 3C 00  00 B0 40 7F  10 B0 40 00"),
     hex("00 B0 40 00  10 B0 40 00  10 90 3C 00 00 B0 40 00")},
    {"pedal-up in running status: nothing to step back over", "",
     hex("00 B0 40 7F  00 90 3C 40  10 80 3C 00  00 B0 07 64  10 40 00"),
     hex("00 B0 40 00  00 90 3C 40  10 B0 07 64  10 90 3C 00 00 B0 40 00")},
    {"another channel", "",
     hex("00 B1 40 7F  10 81 3C 00  10 B1 40 00"),
     hex("00 B1 40 00  20 91 3C 00 00 B1 40 00")},
    {"the decision takes the value after [CC CHANGE]", settings({"[CC CHANGE]", "CC#,64,40,0,0"}),
     hex("00 B0 40 7F  10 80 3C 40"), hex("00 B0 40 00  10 80 3C 00")},
  };
  // clang-format on
  expectTracks(cases, withOption(&ConvertOptions::pedalToNotes));

  // The 7F must survive here, which shows that the zeros above come from the option.
  const TrackCase optionOff[] = {
      {"without /p the pedal is copied", "", hex("00 B0 40 7F  00 B0 40 00"),
       hex("00 B0 40 7F  00 B0 40 00")},
  };
  expectTracks(optionOff);
}

struct AdjustCase {
  const char* name;
  int controller;
  std::int16_t adjust;  // partAdjust of the selected tone for that controller
  int value, expected;
};

// For volume, an adjustment of 1000 + n sets n whatever came in: 1100 sets 100 (64 hex), and 1200
// asks for 200 and stops at 127. Smaller numbers are added and the sum is limited to 0..127: pan
// -100 on 64 gives -36, written as 0. Chorus 999 is still added, 0 + 999, and ends at 127.
TEST(ControlChange, PartControllersTakeTheSelectedEntrysAdjustment) {
  // clang-format off
  const AdjustCase cases[] = {
    {"volume 1000 sets 0",                7, 1000, 0x64, 0x00},
    {"volume 1000 sets 0 from 127",       7, 1000, 0x7F, 0x00},
    {"volume 1100 sets 100",              7, 1100, 0x10, 0x64},
    {"volume 1200 stops at 127",          7, 1200, 0x10, 0x7F},
    {"pan -100 on 64 stops at 0",        10, -100, 0x40, 0x00},
    {"pan 50 on 100 stops at 127",       10,   50, 0x64, 0x7F},
    {"reverb +10",                       91,   10, 0x28, 0x32},
    {"chorus 999 adds 999",              93,  999, 0x00, 0x7F},
    {"chorus -10",                       93,  -10, 0x28, 0x1E},
    {"no adjustment",                     7,    0, 0x55, 0x55},
  };
  // clang-format on
  for (const AdjustCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    ToneEntry tone;
    // The place of this controller in partAdjust, partSource and partSent.
    const int k = c.controller == 7 ? 0 : c.controller == 10 ? 1 : c.controller == 91 ? 2 : 3;
    tone.partAdjust[k] = c.adjust;
    rig.addTone(tone);
    rig.select(0, 0);
    // The controller number goes in as an argument, as if the event loop had read it already, so
    // the input holds the value byte alone. The handler has to write both.
    const Bytes written =
        rig.call(hex("00 B0"), 1, Bytes{static_cast<std::uint8_t>(c.value)},
                 [&](ConversionRun& run) { handleControlChange(run, 0, c.controller, rig.statusWritten); });
    EXPECT_EQ(hexOf(written), hexOf(Bytes{0x00, 0xB0, static_cast<std::uint8_t>(c.controller),
                                          static_cast<std::uint8_t>(c.expected)}));
    // partSource keeps the value before the entry's adjustment, partSent the one after it.
    EXPECT_EQ(rig.channel(0).partSource[k], c.value);
    EXPECT_EQ(rig.channel(0).partSent[k], c.expected);
  }
}

// Which entry a part controller takes its adjustment from: one volume event
// of value 0x64 on channel 1.
struct EntryChoiceCase {
  const char* name;
  int tones, kits;                     // entries loaded
  std::int16_t toneAdjust, kitAdjust;  // the volume adjustment of each tone, of each kit
  // The same index can name a tone or a kit; the part kind decides which table it points into.
  PartKind partKind;
  std::int16_t index;     // the entry the channel selected
  std::int16_t ruleRate;  // a [CC CHANGE] rule for volume at this rate; 0: none
  const char* written;
  int source, sent;  // partSource and partSent of volume afterwards
};

// 1010 would set 10 and 1050 sets 50, so the 32 hex of the first case can only come from the kit.
// In the second, index 1 is a valid tone, but the rhythm part has no kits, so 100 goes out
// unchanged. In the third the rule halves 100 to 50 and the tone then adds 10, giving 60 (3C hex).
TEST(ControlChange, PartControllerEntryChoice) {
  // clang-format off
  const EntryChoiceCase cases[] = {
    {"a rhythm part takes the kit's adjustment",
     1, 1, 1010, 1050, PartKind::rhythm,  0,  0, "00 B0 07 32", 0x64, 0x32},
    {"an index outside the loaded kits is no entry",
     2, 0, 1010,    0, PartKind::rhythm,  1,  0, "00 B0 07 64", 0x64, 0x64},
    {"the [CC CHANGE] rule comes first; partSource keeps its result",
     1, 0,   10,    0, PartKind::melodic, 0, 50, "00 B0 07 3C", 0x32, 0x3C},
  };
  // clang-format on
  for (const EntryChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    for (int i = 0; i < c.tones; ++i) rig.addTone(ToneEntry{.partAdjust = {c.toneAdjust, 0, 0, 0}});
    for (int i = 0; i < c.kits; ++i) rig.addKit(DrumKitEntry{.partAdjust = {c.kitAdjust, 0, 0, 0}});
    // The rule goes straight into the table as controller, rate, offset and curve, with the count
    // to match, before call() builds the indexes from the tables.
    if (c.ruleRate != 0) {
      rig.tables().ccRules[0] = {7, c.ruleRate, 0, 0};
      rig.tables().ccRuleCount = 1;
    }
    rig.channel(0).partKind = c.partKind;
    rig.select(0, c.index);
    const Bytes written = rig.call(hex("00 B0"), 1, Bytes{0x64}, [&rig](ConversionRun& run) {
      handleControlChange(run, 0, 7, rig.statusWritten);
    });
    EXPECT_EQ(hexOf(written), c.written);
    EXPECT_EQ(rig.channel(0).partSource[0], c.source);
    EXPECT_EQ(rig.channel(0).partSent[0], c.sent);
  }
}

}  // namespace

}  // namespace tonewarp
