// tests/mapping/program_change_test.cpp
#include "mapping/program_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// Columns of a TONE or (DRUM line: source MSB, LSB, program, volume, destination
// MSB, LSB, program, key shift, pan, reverb, chorus.

TEST(ProgramChange, WorkedExample) {
  // The inserted bank select takes over the delta time 10 and what follows it gets 0, so the
  // program change keeps its place in time. The LSB goes out in running status, 00 20 00 without a
  // second B0, and the program change then needs its C0 byte. Program 20 is 14 in hex.
  expectTrack({"default bank patched to the entry's, program 5 becomes 20",
               settingsText({"[ADJUST]", "TONE,0,0,5,0,8,0,20,0,0,0,0"}), hex("10 C0 05"),
               hex("10 B0 00 08 00 20 00 00 C0 14")});
}

// A program change without a bank select after an entry was selected gets that entry's source
// bank, not its destination bank: in the second case 3/1 and not 8/0. The inserted controllers end
// the running status of the input, so C0 has to be written even where the input left it out. Value
// bytes are patched in place when both halves of the bank were given; with one half missing, a
// full pair is inserted and the original stays.
TEST(ProgramChange, BankSelect) {
  // Program 5 is listed under two banks, so the program written tells which bank was used for the
  // search: 0A means 0/0 and 14 means 3/1. Bank 9/9 matches neither line exactly and falls back to
  // the first line with program 5.
  const std::string twoTones = settingsText({
      "[ADJUST]",
      "TONE,0,0,5,0,1,0,10,0,0,0,0",
      "TONE,3,1,5,0,8,2,20,0,0,0,0",
  });
  // One line needs MSB 3 with LSB 0, the other MSB 0 with LSB 1. A lone MSB or LSB finds its line
  // exactly once the missing half has been filled in with 0.
  const std::string msbOrLsb = settingsText({
      "[ADJUST]",
      "TONE,0,0,5,0,1,0,10,0,0,0,0",
      "TONE,3,0,5,0,8,0,20,0,0,0,0",
      "TONE,0,1,5,0,8,2,20,0,0,0,0",
  });
  // clang-format off
  const TrackCase cases[] = {
    {"no bank select ever: every program change gets Bn 00 M 00 20 L 00 in front",
     twoTones,
     hex("00 C0 06  10 C0 05  10 C0 06"),
     hex("00 B0 00 00 00 20 00 00 C0 06"
         "  10 B0 00 01 00 20 00 00 C0 0A"
         "  10 B0 00 00 00 20 00 00 C0 06")},
    {"a second program change in running status gets the first entry's source bank and its status byte",
     settingsText({"[ADJUST]", "TONE,3,1,5,0,8,0,20,0,0,0,0"}),
     hex("00 C0 05  10 06"),
     hex("00 B0 00 08 00 20 00 00 C0 14  10 B0 00 03 00 20 01 00 C0 06")},
    {"both bank selects given: their value bytes are patched in place",
     twoTones,
     hex("00 B0 00 03  00 B0 20 01  00 C0 05"),
     hex("00 B0 00 08  00 B0 20 02  00 C0 14")},
    {"only MSB given: the LSB is defaulted, both are written again, the source MSB stays unpatched",
     msbOrLsb,
     hex("00 B0 00 03  00 C0 05"),
     hex("00 B0 00 03  00 B0 00 08 00 20 00 00 C0 14")},
    {"only LSB given: the MSB is defaulted, the source LSB stays unpatched",
     msbOrLsb,
     hex("00 B0 20 01  00 C0 05"),
     hex("00 B0 20 01  00 B0 00 08 00 20 02 00 C0 14")},
    {"a bank select on another channel is not used",
     twoTones,
     hex("00 B1 00 03  00 B1 20 01  00 C0 05"),
     hex("00 B1 00 03  00 B1 20 01  00 B0 00 01 00 20 00 00 C0 0A")},
    {"a bank select applies to the next program change only",
     twoTones,
     hex("00 B0 00 09  00 B0 20 09  00 C0 05  00 C0 07"),
     hex("00 B0 00 01  00 B0 20 00  00 C0 0A  00 B0 00 00 00 20 00 00 C0 07")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

TEST(ProgramChange, BankSelectPatchedAcrossTrackBoundary) {
  const std::string settings = settingsText({"[ADJUST]", "TONE,3,1,5,0,8,2,20,0,0,0,0"});
  // The bank select ends the first track and the program change opens the second, so the places of
  // the two value bytes have to be remembered beyond the end of a track. Patching changes values
  // and not sizes, so the length of the earlier track stays right.
  const Bytes input = smfFile({hex("00 B0 00 03  00 B0 20 01") + endOfTrack, hex("00 C0 05") + endOfTrack});
  const Converted got = convertBytes(input, withSettings(settings));
  // Channel 1 in both tracks, selected before any note: no warning.
  EXPECT_EQ(got.result.code, ResultCode::converted);
  EXPECT_EQ(hexOf(got.output),
            hexOf(smfFile({hex("00 B0 00 08  00 B0 20 02") + endOfTrack, hex("00 C0 14") + endOfTrack})));
}

// No case sends a bank select, so the inserted one is the default for the source and the kind of
// part; channel 10 (C9) starts as a rhythm part. In hex the defaults read 38 for 56, 3E for 62, 79
// for 121 and 78 for 120. In the last case program 6 matches no entry and gets the source bank
// 10/3 of the entry selected before it, written as 0A and 03 without another pass through [CC
// CHANGE].
TEST(ProgramChange, DefaultBankBySourceMaker) {
  // A GS destination shows every change of part kind as a GS message, so a
  // default that switched the part would be seen.
  auto withSource = [](const char* source) {
    return settingsText({"[SOURCE]", source, "[DESTINATION]", "MIDI,41,0"});
  };
  // clang-format off
  const TrackCase cases[] = {
    {"maker 126, normal part: 0/0",
     settingsText({}), hex("00 C0 05"), hex("00 B0 00 00 00 20 00 00 C0 05")},
    {"maker 42, normal part: MSB 56, stays normal",
     withSource("MIDI,42,0"), hex("00 C0 05"), hex("00 B0 00 38 00 20 00 00 C0 05")},
    {"maker 42, rhythm part: MSB 62, stays rhythm",
     withSource("MIDI,42,0"), hex("00 C9 05"), hex("00 B9 00 3E 00 20 00 00 C9 05")},
    {"maker 43, normal part: MSB 0",
     withSource("MIDI,43,0"), hex("00 C0 05"), hex("00 B0 00 00 00 20 00 00 C0 05")},
    {"maker 43, rhythm part: MSB 127, stays rhythm",
     withSource("MIDI,43,0"), hex("00 C9 05"), hex("00 B9 00 7F 00 20 00 00 C9 05")},
    {"maker 41, rhythm part: MSB 0, and a GS source never switches parts",
     withSource("MIDI,41,0"), hex("00 C9 05"), hex("00 B9 00 00 00 20 00 00 C9 05")},
    {"GM2, normal part: MSB 121, stays normal",
     withSource("MIDI,126,2"), hex("00 C0 05"), hex("00 B0 00 79 00 20 00 00 C0 05")},
    {"GM2, rhythm part: MSB 120, stays rhythm",
     withSource("MIDI,126,2"), hex("00 C9 05"), hex("00 B9 00 78 00 20 00 00 C9 05")},
    {"maker 126 of another model is plain GM: 0/0",
     withSource("MIDI,126,3"), hex("00 C9 05"), hex("00 B9 00 00 00 20 00 00 C9 05")},
    {"defaults go through [CC CHANGE]; an entry's source bank does not",
     settingsText({"[CC CHANGE]", "CC#,0,100,10,0", "CC#,32,100,3,0",
                   "[ADJUST]", "TONE,10,3,5,0,1,0,7,0,0,0,0"}),
     hex("00 C0 05  00 C0 06"),
     hex("00 B0 00 01 00 20 00 00 C0 07  00 B0 00 0A 00 20 03 00 C0 06")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

// The search goes in stages over the whole table, and the lowest index counts just within a stage:
// first bank and program, then a looser match. For normal parts of maker 43 model 0 the looser
// match still needs the bank LSB; the other sources here, and rhythm parts, settle for the
// program. In the drum case the default bank 127/0 with program 7 would fit the TONE line exactly,
// yet the kit 1/2/7 is taken and gives program 30 (1E), because a rhythm part does not look at the
// tones.
TEST(ProgramChange, EntrySearch) {
  const std::string xgModel0 = settingsText({"[SOURCE]", "MIDI,43,0"});
  // clang-format off
  const TrackCase cases[] = {
    {"several entries with the same key: the lowest index wins",
     settingsText({"[ADJUST]", "TONE,0,0,5,0,1,0,10,0,0,0,0", "TONE,0,0,5,0,2,0,20,0,0,0,0"}),
     hex("00 C0 05"), hex("00 B0 00 01 00 20 00 00 C0 0A")},
    {"an exact match wins over an earlier program-only match",
     settingsText({"[ADJUST]", "TONE,9,9,5,0,1,0,10,0,0,0,0", "TONE,0,0,5,0,2,0,20,0,0,0,0"}),
     hex("00 C0 05"), hex("00 B0 00 02 00 20 00 00 C0 14")},
    {"maker 126: a program-only match is taken",
     settingsText({"[ADJUST]", "TONE,5,3,7,0,8,0,20,0,0,0,0"}),
     hex("00 C0 07"), hex("00 B0 00 08 00 20 00 00 C0 14")},
    {"maker 43 model 0: bank LSB and program match although the MSB differs",
     xgModel0 + settingsText({"[ADJUST]", "TONE,5,0,7,0,8,0,20,0,0,0,0"}),
     hex("00 C0 07"), hex("00 B0 00 08 00 20 00 00 C0 14")},
    {"maker 43 model 0: an LSB+program match comes before an earlier program-only one",
     xgModel0 + settingsText({"[ADJUST]", "TONE,5,3,7,0,1,0,10,0,0,0,0", "TONE,5,0,7,0,8,0,20,0,0,0,0"}),
     hex("00 C0 07"), hex("00 B0 00 08 00 20 00 00 C0 14")},
    {"maker 43 model 0: a program-only match is not taken",
     xgModel0 + settingsText({"[ADJUST]", "TONE,5,3,7,0,8,0,20,0,0,0,0"}),
     hex("00 C0 07"), hex("00 B0 00 00 00 20 00 00 C0 07")},
    {"maker 43 model 1: a program-only match is taken",
     settingsText({"[SOURCE]", "MIDI,43,1", "[ADJUST]", "TONE,5,3,7,0,8,0,20,0,0,0,0"}),
     hex("00 C0 07"), hex("00 B0 00 08 00 20 00 00 C0 14")},
    {"a rhythm part searches the drum kits, with a program-only fallback for maker 43 model 0 too",
     xgModel0 + settingsText({"[ADJUST]", "TONE,127,0,7,0,1,0,10,0,0,0,0",
                              "[DRUMS]", "(DRUM,1,2,7,0,127,0,30,0,0,0,0"}),
     hex("00 C9 07"), hex("00 B9 00 7F 00 20 00 00 C9 1E")},
    {"no matching entry: the program passes through and the bank stays as written",
     settingsText({"[ADJUST]", "TONE,0,0,5,0,8,0,20,0,0,0,0"}),
     hex("00 C0 07"), hex("00 B0 00 00 00 20 00 00 C0 07")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

TEST(ProgramChange, CatchAllLines) {
  // A source program of -1 matches any program once the exact and the looser
  // searches have found nothing; the first such line in file order wins.
  const std::string listedThenCatchAll = settingsText({
      "[ADJUST]",
      "TONE,0,0,5,0,1,0,10,0,0,0,0",
      "TONE,9,9,-1,0,2,0,20,0,0,0,0",
      "TONE,0,0,-1,0,3,0,30,0,0,0,0",
  });
  // The catch-all stands first in the file, yet bank LSB 4 with program 5 finds the second line.
  // With the default LSB 0 that line fits by program alone, which maker 43 model 0 does not accept
  // for a normal part, so the catch-all gives program 20 (14).
  const std::string catchAllAmongListed = settingsText({
      "[SOURCE]",
      "MIDI,43,0",
      "[ADJUST]",
      "TONE,0,0,-1,0,2,0,20,0,0,0,0",
      "TONE,0,4,5,0,1,0,10,0,0,0,0",
  });
  // Program 114 (72) is not listed, so the -1 line turns it into kit 0 and sets MSB 127. That
  // keeps the bank a rhythm bank for the destination.
  const std::string kits = settingsText({
      "[SOURCE]",
      "MIDI,43,1",
      "[DRUMS]",
      "(DRUM,127,0,0,0,127,0,0,0,0,0,0",
      "(DRUM,0,0,-1,0,127,0,0,0,0,0,0",
  });
  // clang-format off
  const TrackCase cases[] = {
    {"a listed program keeps its own line",
     listedThenCatchAll, hex("00 C0 05"), hex("00 B0 00 01 00 20 00 00 C0 0A")},
    {"an unlisted program takes the first catch-all, whatever its bank",
     listedThenCatchAll, hex("00 C0 07"), hex("00 B0 00 02 00 20 00 00 C0 14")},
    {"maker 43 model 0: the LSB+program line wins over an earlier catch-all",
     catchAllAmongListed, hex("00 B0 20 04  00 C0 05"), hex("00 B0 20 04  00 B0 00 01 00 20 00 00 C0 0A")},
    {"maker 43 model 0: without a looser match the catch-all is taken",
     catchAllAmongListed, hex("00 C0 05"), hex("00 B0 00 02 00 20 00 00 C0 14")},
    {"an unlisted kit stays a drum kit of the destination",
     kits, hex("00 B9 00 7F  00 C9 72"), hex("00 B9 00 7F  00 B9 00 7F 00 20 00 00 C9 00")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

TEST(ProgramChange, XgRhythmPartByBankMsb127AndBack) {
  // Source and destination of the same maker: no part messages, so the part
  // kind shows in which table the entry comes from.
  const std::string settings = settingsText({
      "[SOURCE]",
      "MIDI,43,0",
      "[DESTINATION]",
      "MIDI,43,0",
      "[ADJUST]",
      "TONE,0,0,0,0,0,0,1,0,0,0,0",
      "[DRUMS]",
      "(DRUM,127,0,0,0,127,0,25,0,0,0,0",
  });
  // The second program change has no bank select and gets the kit's source bank 127/0 in front,
  // which is why the part stays rhythm. A plain default of 0 would have made it normal. Kit 25
  // appears as 19 and tone 1 as 01.
  const Bytes input = smfFile({hex("00 B0 00 7F  00 C0 00"     // MSB 127: a rhythm part, kit 25
                                   "  00 C0 00"                // the kit's bank again: stays rhythm
                                   "  00 B0 00 00  00 C0 00")  // MSB 0: normal again
                               + endOfTrack});
  const Converted got = convertBytes(input, withSettings(settings));
  EXPECT_EQ(hexOf(got.output), hexOf(smfFile({hex("00 B0 00 7F  00 B0 00 7F 00 20 00 00 C0 19"
                                                  "  00 B0 00 7F 00 20 00 00 C0 19"
                                                  "  00 B0 00 00  00 B0 00 00 00 20 00 00 C0 01") +
                                              endOfTrack})));
  // Each table has a single entry, so index 0 could mean the tone or the kit. The index says
  // something only together with the part kind, and both are checked.
  EXPECT_EQ(got.mapping.channels[0].partKind, PartKind::melodic);
  EXPECT_EQ(got.mapping.channels[0].entryIndex, 0);
}

// A GS rhythm-part message changes the part's kind: the entry selected
// before is of the other table and is not read as one of this table. A
// merged part looks for its kit at once; another part keeps no entry until
// its next program change. The tone of program 5 and the kit of program 0
// hold index 0 in their tables; the kit moves note 40 to 50, the tone
// shifts by an octave.
TEST(ProgramChange, RhythmPartMessageForgetsTheEntryOfTheOtherKind) {
  // Each wrong lookup would show in the note. In the first two cases note 40 (28) would become 50
  // (32) if the tone's index 0 were used for the kit. In the third, note 60 (3C) would become 72
  // (48) if the kit's index were used for the tone. The first case also moves the note from
  // channel 11 to channel 10, 9A to 99, because the part is merged.
  auto settings = [](const char* destination) {
    return settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", destination, "[ADJUST]",
                         "TONE,0,0,5,0,0,0,5,12,0,0,0", "[DRUMS]", "(DRUM,0,0,0,0,0,0,0,0,0,0,0",
                         "NOTE,40,0,50"});
  };
  const Bytes rhythm11 = hex("00 F0 0A 41 10 42 12 40 1A 15 01 10 F7");  // channel 11 to rhythm map 1
  const Bytes normal11 = hex("00 F0 0A 41 10 42 12 40 1A 15 00 11 F7");  // and back
  // clang-format off
  const TrackCase cases[] = {
    {"merged for a General MIDI destination: no kit for program 5, so the note stays",
     settings("MIDI,126,0"), hex("00 CA 05") + rhythm11 + hex("00 9A 28 64"),
     hex("00 BA 00 00 00 20 00 00 CA 05") + rhythm11 + hex("00 99 28 64")},
    {"a GS destination: the tone's index is not read as the kit's",
     settings("MIDI,41,0"), hex("00 CA 05") + rhythm11 + hex("00 9A 28 64"),
     hex("00 BA 00 00 00 20 00 00 CA 05") + rhythm11 + hex("00 9A 28 64")},
    {"a GS destination: the kit's index is not read as the tone's",
     settings("MIDI,41,0"), rhythm11 + hex("00 CA 00") + normal11 + hex("00 9A 3C 64"),
     rhythm11 + hex("00 BA 00 00 00 20 00 00 CA 00") + normal11 + hex("00 9A 3C 64")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

// Only the MSB and the program vary; the events send no LSB. The kind is read from the channel
// state after the conversion, not from the bytes written.
struct DetectionCase {
  const char* name;
  const char* source;
  int channel;  // 9 starts as a rhythm part, 0 as a normal one
  int bankMsb, program;
  PartKind partKind;  // afterwards
};

// Most cases start from the kind opposite to the one expected, so that a missing switch fails; the
// cases that must not switch start from the kind they have to keep. For maker 42 the MSB is not
// enough and the ranges depend on the model: with MSB 0, program 69 is rhythm for model 128 and
// normal for model 2, and for model 0 program 9 is rhythm while 10 is normal.
TEST(ProgramChange, RhythmDetectionBySourceModel) {
  // clang-format off
  const DetectionCase cases[] = {
    {"42/0, MSB 0, program 9",           "MIDI,42,0",   0, 0,   9,   PartKind::rhythm},
    {"42/0, MSB 0, program 10",          "MIDI,42,0",   9, 0,   10,  PartKind::melodic},
    {"42/1, MSB 62, any program",        "MIDI,42,1",   0, 62,  100, PartKind::rhythm},
    {"42/128 counts as model 0 or 1",    "MIDI,42,128", 0, 0,   69,  PartKind::rhythm},
    {"42/2, MSB 0, program 59",          "MIDI,42,2",   0, 0,   59,  PartKind::rhythm},
    {"42/2, MSB 0, program 69",          "MIDI,42,2",   9, 0,   69,  PartKind::melodic},
    {"42/4, MSB 81, program 127",        "MIDI,42,4",   0, 81,  127, PartKind::rhythm},
    {"42/4, MSB 89, program 9",          "MIDI,42,4",   9, 89,  9,   PartKind::melodic},
    {"42/4, MSB 120, any program",       "MIDI,42,4",   0, 120, 3,   PartKind::rhythm},
    {"42/40, MSB 3, program 90",         "MIDI,42,40",  0, 3,   90,  PartKind::rhythm},
    {"42/40, MSB 1, program 120",        "MIDI,42,40",  9, 1,   120, PartKind::melodic},
    {"42/3 never switches to rhythm",    "MIDI,42,3",   0, 62,  9,   PartKind::melodic},
    {"42/3 never switches to normal",    "MIDI,42,3",   9, 0,   10,  PartKind::rhythm},
    {"43, MSB 127",                      "MIDI,43,5",   0, 127, 0,   PartKind::rhythm},
    {"41 never switches",                "MIDI,41,0",   0, 127, 0,   PartKind::melodic},
    {"GM2, MSB 120 on channel 1",        "MIDI,126,2",  0, 120, 25,  PartKind::rhythm},
    {"GM2, MSB 121 on channel 10",       "MIDI,126,2",  9, 121, 0,   PartKind::melodic},
    {"GM2, MSB 0 keeps a rhythm part",   "MIDI,126,2",  9, 0,   0,   PartKind::rhythm},
    {"GM2, MSB 127 keeps a normal part", "MIDI,126,2",  0, 127, 0,   PartKind::melodic},
    {"GM2, MSB 126 is not a rhythm bank","MIDI,126,2",  0, 126, 0,   PartKind::melodic},
    {"126/0 never switches",             "MIDI,126,0",  0, 120, 0,   PartKind::melodic},
  };
  // clang-format on
  for (const DetectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<std::uint8_t>(c.channel);
    // The status byte is the event type with the channel in its low four bits: B0 with channel 9
    // gives B9. The casts are needed because the OR yields an int, and a braced list of bytes does
    // not accept narrowing.
    const Bytes events = Bytes{0x00,
                               static_cast<std::uint8_t>(0xB0 | n),
                               0x00,
                               static_cast<std::uint8_t>(c.bankMsb),
                               0x00,
                               static_cast<std::uint8_t>(0xC0 | n),
                               static_cast<std::uint8_t>(c.program)};
    const Converted got =
        convertBytes(smfFile({events + endOfTrack}), withSettings(settingsText({"[SOURCE]", c.source})));
    EXPECT_EQ(got.mapping.channels[c.channel].partKind, c.partKind);
  }
}

// Values from 1000 up are absolute, so 1050 means 50 (32); smaller ones are added to the source's
// last value. Volume counts as 100 and pan as 64 before the track sets them, so 1100 writes
// nothing and -100 ends at 0. For 1300 the limit has to come before the cast: 300 becomes 127,
// while a byte would keep 44. In the relative pan case 32+10 gives 42 (2A) both times, so the
// second program change writes nothing; counting from the written 42 would give 52.
TEST(ProgramChange, PartAdjustments) {
  auto tone = [](const char* line) { return settingsText({"[ADJUST]", line}); };
  // The adjustments are written after the program change with delta time 0, so each expectation
  // appends them to these bytes.
  const Bytes bank = hex("00 B0 00 00 00 20 00 00 C0 05");  // what 00 C0 05 becomes before the adjustments
  // clang-format off
  const TrackCase cases[] = {
    {"absolute 1000 volume writes volume 0",
     tone("TONE,0,0,5,1000,0,0,5,0,0,0,0"), hex("00 C0 05"), bank + hex("00 B0 07 00")},
    {"the same value again writes nothing",
     tone("TONE,0,0,5,1000,0,0,5,0,0,0,0"), hex("00 C0 05  00 C0 05"), bank + hex("00 B0 07 00") + bank},
    {"absolute 1100 equals the volume last written: nothing",
     tone("TONE,0,0,5,1100,0,0,5,0,0,0,0"), hex("00 C0 05"), bank},
    {"relative pan -100 from 64 is clamped to 0",
     tone("TONE,0,0,5,0,0,0,5,0,-100,0,0"), hex("00 C0 05"), bank + hex("00 B0 0A 00")},
    {"relative 999 is clamped to 127",
     tone("TONE,0,0,5,999,0,0,5,0,0,0,0"), hex("00 C0 05"), bank + hex("00 B0 07 7F")},
    {"absolute 1300 is clamped before it is narrowed",
     tone("TONE,0,0,5,1300,0,0,5,0,0,0,0"), hex("00 C0 05"), bank + hex("00 B0 07 7F")},
    {"all four, in the order volume, pan, reverb, chorus",
     tone("TONE,0,0,5,1050,0,0,5,0,1010,1020,1030"), hex("00 C0 05"),
     bank + hex("00 B0 07 32  00 B0 0A 0A  00 B0 5B 14  00 B0 5D 1E")},
    {"a relative adjustment applies to the source's last value, not the last written",
     tone("TONE,0,0,5,0,0,0,5,0,10,0,0"), hex("00 B0 0A 20  00 C0 05  00 C0 05"),
     hex("00 B0 0A 20") + bank + hex("00 B0 0A 2A") + bank},
    {"a kit's adjustments on a rhythm part",
     settingsText({"[SOURCE]", "MIDI,41,0", "[DRUMS]", "(DRUM,0,0,5,0,0,0,5,0,0,1040,0"}),
     hex("00 C9 05"), hex("00 B9 00 00 00 20 00 00 C9 05  00 B9 5B 28")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

TEST(ProgramChange, UsedEntriesInOrderOfFirstSelection) {
  const std::string settings = settingsText({
      "[SOURCE]",
      "MIDI,41,0",
      "[ADJUST]",
      "TONE,0,0,1,0,0,0,1,0,0,0,0",
      "TONE,0,0,2,0,0,0,2,0,0,0,0",
      "TONE,0,0,3,0,0,0,3,0,0,0,0",
      "[DRUMS]",
      "(DRUM,0,0,0,0,0,0,0,0,0,0,0",
      "(DRUM,0,0,16,0,0,0,16,0,0,0,0",
  });
  // Programs 3, 1 and 3 again on channel 1 give tone indexes 2 and 0, and the repeat adds nothing;
  // program 2 on channel 2 adds index 1. Channel 10 selects kit 16 (10 in hex), kit 0 and kit 16
  // again, which gives 1 and 0. One list serves all channels, with tones and kits kept apart.
  const Bytes events =
      hex("00 C0 03  00 C0 01  00 C0 03  00 C1 02  00 C0 09"  // 9: no entry
          "  00 C9 10  00 C9 00  00 C9 10");
  const Converted got = convertBytes(smfFile({events + endOfTrack}), withSettings(settings));
  EXPECT_EQ(got.mapping.used.toneEntries, (std::vector<std::int16_t>{2, 0, 1}));
  EXPECT_EQ(got.mapping.used.drumKits, (std::vector<std::int16_t>{1, 0}));
  // A program without an entry clears the index left by the selection before it, while the program
  // number itself is still recorded.
  EXPECT_EQ(got.mapping.channels[0].entryIndex, noEntry);
  EXPECT_EQ(got.mapping.channels[0].program, 9);
  EXPECT_EQ(got.mapping.channels[1].entryIndex, 1);
  EXPECT_EQ(got.mapping.channels[9].entryIndex, 1);
}

TEST(ProgramChange, UsedEntriesHaveNoCap) {
  // 300 different tones, selected from the last to the first.
  constexpr int tones = 300;
  std::string settings = "[ADJUST]\r\n";
  Bytes events;
  for (int i = 0; i < tones; ++i) {
    // The index is split into bank MSB and program because a program goes up to 127: tone 299 has
    // MSB 2 and program 43. This keeps all 300 source keys different.
    settings += "TONE," + std::to_string(i / 128) + ",0," + std::to_string(i % 128) + ",0,0,0,0,0,0,0,0\r\n";
  }
  for (int i = tones - 1; i >= 0; --i) {
    // Each program change needs its own bank select, since a bank select counts for one program
    // change. Program 43 belongs to tones 43, 171 and 299, and a match by program alone would find
    // the lowest of them.
    events = events + Bytes{0x00,
                            0xB0,
                            0x00,
                            static_cast<std::uint8_t>(i / 128),
                            0x00,
                            0xC0,
                            static_cast<std::uint8_t>(i % 128)};
  }
  const Converted got = convertBytes(smfFile({events + endOfTrack}), withSettings(settings));
  std::vector<std::int16_t> expected;
  // Selection runs from last to first, so a list kept in table order, or one cut short, would not
  // match.
  for (int i = tones - 1; i >= 0; --i) expected.push_back(static_cast<std::int16_t>(i));
  EXPECT_EQ(got.mapping.used.toneEntries, expected);
}

}  // namespace

}  // namespace tonewarp
