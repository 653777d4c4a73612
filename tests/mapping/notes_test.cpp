/*
 * Checks which note number and velocity are written for note and key pressure events, and which
 * note-offs are kept back while the pedal is down. Whole tracks with settings text go through
 * convertBytes() or expectTracks(); where a test needs one exact table entry or channel state, it
 * sets up a HandlerRig and calls handleNote() once. A kit's note map is applied before its key
 * shift, and a tone's key shift before the octave fold, so the expected numbers depend on that
 * order.
 */
#include "mapping/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapping/control_change.h"
#include "mapping/handler_rig.h"
#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// The rule is rate in percent, offset and curve. A note-on's result is limited to 1..127, because
// velocity 0 would make it a note-off: 1 at rate 50 gives 0 and is written as 1, while 127 gives
// 63. An incoming velocity of 0 is left out of the rule for the same reason: with offset 40 it
// stays 0, while 16 becomes 56 (38 hex).
TEST(Notes, VelocityAndNoteOffs) {
  const std::string rate50 = settingsText({"[VELOCITY]", "VELOCITY,50,0,0"});
  // clang-format off
  const TrackCase cases[] = {
    {"no entry and default velocity: copied", "",
     hex("00 90 3C 64  00 3E 40"), hex("00 90 3C 64  00 3E 40")},
    {"note 0 with no mapping stays 0", "",
     hex("00 90 00 40"), hex("00 90 00 40")},
    {"a note-off loses its release velocity", "",
     hex("00 80 3C 40"), hex("00 80 3C 00")},
    {"rate 50: 1 is raised to the floor of 1, 127 becomes 63", rate50,
     hex("00 90 3C 01  00 3E 7F"), hex("00 90 3C 01  00 3E 3F")},
    {"a note-on with velocity 0 stays a note-off", settingsText({"[VELOCITY]", "VELOCITY,100,40,0"}),
     hex("00 90 3C 00  00 3C 10"), hex("00 90 3C 00  00 3C 38")},
    {"a negative offset stops at velocity 1", settingsText({"[VELOCITY]", "VELOCITY,100,-100,0"}),
     hex("00 90 3C 64"), hex("00 90 3C 01")},
    {"the largest rate stops at 127 and does not wrap", settingsText({"[VELOCITY]", "VELOCITY,32767,1,0"}),
     hex("00 90 3C 7F  00 3E 01"), hex("00 90 3C 7F  00 3E 7F")},
    {"curve 7 turns 127 into 0, written as 1", settingsText({"[VELOCITY]", "VELOCITY,100,0,7"}),
     hex("00 90 3C 7F  00 3C 00"), hex("00 90 3C 01  00 3C 00")},
  };
  // clang-format on
  expectTracks(cases);
}

// Key shift of the selected tone; `note` 60 unless given.
struct KeyShiftCase {
  const char* name;
  std::int16_t keyShift;
  int note;
  int expected;
};

// Sends one event through handleNote() and returns it with its head. The note number is an
// argument, so only the velocity is left in the input. The status may be a note-off too. This uses
// up the rig's one call.
Bytes noteOn(HandlerRig& rig, int status, int note, int velocity) {
  return rig.call(Bytes{0x00, static_cast<std::uint8_t>(status)}, 1,
                  Bytes{static_cast<std::uint8_t>(velocity)},
                  [&](ConversionRun& run) { handleNote(run, status, note); });
}

// A shifted note counts only within 1..127; outside it the source note is written, not the nearest
// limit. So 120 + 12 = 132 falls back to 120 and 60 - 60 = 0 to 60, while 60 - 59 = 1 is taken. A
// shift of 1000 + n sets note n and obeys the same range: 1200 asks for note 200, so 30 stays 30.
TEST(Notes, KeyShiftOfTheSelectedTone) {
  // clang-format off
  const KeyShiftCase cases[] = {
    {"shift 12",                      12,  60,  72},
    {"shifted above 127: source note", 12, 120, 120},
    {"shifted to 127",                 7, 120, 127},
    {"shifted to 0: source note",    -60,  60,  60},
    {"shifted to 1",                 -59,  60,   1},
    {"1060 fixes every note to 60", 1060,  30,  60},
    {"1060 on note 100",            1060, 100,  60},
    {"a fixed note out of range: source note", 1200, 30, 30},
  };
  // clang-format on
  for (const KeyShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    rig.addTone(ToneEntry{.keyShift = c.keyShift});
    rig.select(0, 0);
    EXPECT_EQ(hexOf(noteOn(rig, 0x90, c.note, 0x40)),
              hexOf(Bytes{0x00, 0x90, static_cast<std::uint8_t>(c.expected), 0x40}));
  }
}

// A selected index that is no entry of the channel's table: the note is left
// as it is. Every tone shifts by 12, every kit by 5.
struct NoEntryCase {
  const char* name;
  int tones, kits;  // entries loaded
  PartKind partKind;
  std::int16_t index;  // the entry the channel selected
};

// In the second case index 1 is a valid tone, but the rhythm part looks among the kits, where only
// index 0 is loaded.
TEST(Notes, EntryIndexOutsideTheLoadedEntriesIsNoEntry) {
  // clang-format off
  const NoEntryCase cases[] = {
    {"tone index past toneCount",                        1, 0, PartKind::melodic, 1},
    {"rhythm part whose index is a tone's, not a kit's", 2, 1, PartKind::rhythm,  1},
  };
  // clang-format on
  for (const NoEntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    for (int i = 0; i < c.tones; ++i) rig.addTone(ToneEntry{.keyShift = 12});
    for (int i = 0; i < c.kits; ++i) rig.addKit(DrumKitEntry{.keyShift = 5});
    rig.channel(0).partKind = c.partKind;
    rig.select(0, c.index);
    // The tone would give 48 hex and the kit 41 hex, so 3C proves that neither was used.
    EXPECT_EQ(hexOf(noteOn(rig, 0x90, 60, 0x40)), "00 90 3C 40");
  }
}

// The first note makes the channel look up program 0 in its current bank, which affects the
// mapping but writes no bank or program event. On channel 10, note 27 (1B hex) becomes 40 by the
// kit of bank 0 and 41 by that of bank 8. Program 10 hex has no kit here, so after that change the
// note stays 1B. On channel 1 the tone's shift of 12 turns 3C into 48.
TEST(Notes, FirstNoteWithoutProgramChangeSelectsSilently) {
  // Channel 10 of a GS-style source is a rhythm part from the start; most songs
  // never send it a program change.
  const std::string kits = settingsText({
      "[SOURCE]",
      "MIDI,41,0",
      "[DRUMS]",
      "(DRUM,0,0,0,0,127,0,0,0,0,0,0",
      "NOTE,27,0,40",
      "(DRUM,8,0,0,0,127,0,1,0,0,0,0",
      "NOTE,27,0,41",
      "[ADJUST]",
      "TONE,0,0,0,0,0,0,0,12,0,0,0",
  });
  // clang-format off
  const TrackCase cases[] = {
    {"the kit of program 0 on the default bank maps the notes; nothing is written",
     kits, hex("00 99 1B 40  00 89 1B 00"), hex("00 99 28 40  00 89 28 00")},
    {"a bank select before the first note is used, and left for the program change",
     kits, hex("00 B9 00 08  00 99 1B 40  00 C9 00"),
     hex("00 B9 00 08  00 99 29 40  00 B9 00 7F 00 20 00 00 C9 01")},
    {"a later program change selects as usual",
     kits, hex("00 99 1B 40  00 C9 10  00 99 1B 40"),
     hex("00 99 28 40  00 B9 00 00 00 20 00 00 C9 10  00 99 1B 40")},
    {"a normal part gets the key shift of program 0",
     kits, hex("00 90 3C 40"), hex("00 90 48 40")},
    {"a program change first: no silent selection",
     kits, hex("00 C0 05  00 90 3C 40"), hex("00 B0 00 00 00 20 00 00 C0 05  00 90 3C 40")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);

  // The kit found by the silent selection must also appear in the template, though no program
  // change in the song names it.
  ConvertSetup setup = withSettings(kits);
  setup.writeTemplate = true;
  const Converted got = convertBytes(smfFile({hex("00 99 1B 40") + endOfTrack}), setup);
  EXPECT_NE(got.templateText.find("(DRUM   ,    0,  0,  0"), std::string::npos) << got.templateText;
}

// Key pressure names a sounding note: it goes through the channel's note
// map as the note did (a kit's NOTE lines, a tone's key shift), on the
// plain path and through the handlers alike, and a channel without a
// program change takes its entry at it as at a note.
TEST(Notes, KeyPressureFollowsItsNote) {
  // Note 27 (1B hex) goes to 15 (0F hex); 24 hex has no NOTE line and keeps its number.
  const std::string kit = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0", "[DRUMS]",
                                        "(DRUM,0,0,-1,0,127,0,0,0,0,0,0", "NOTE,27,0,15"});
  const std::string shifted =
      settingsText({"[SOURCE]", "MIDI,41,0", "[ADJUST]", "TONE,0,0,0,0,0,0,0,12,0,0,0"});
  // clang-format off
  const TrackCase cases[] = {
    {"a kit's NOTE line", kit,
     hex("00 99 1B 64  00 A9 1B 28  00 1B 10  00 A9 24 30"), hex("00 99 0F 64  00 A9 0F 28  00 0F 10  00 24 30")},
    {"before the channel's first note", kit,
     hex("00 A9 1B 28  00 99 1B 64"), hex("00 A9 0F 28  00 99 0F 64")},
    {"a tone's key shift", shifted,
     hex("00 C0 00  00 90 3C 64  00 A0 3C 28"), hex("00 B0 00 00 00 20 00 00 C0 00  00 90 48 64  00 A0 48 28")},
    {"no entry: as read", "",
     hex("00 90 3C 64  00 A0 3C 28"), hex("00 90 3C 64  00 A0 3C 28")},
  };
  // clang-format on
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool plainPath : {true, false}) {
      SCOPED_TRACE(plainPath ? "plain path" : "handlers only");
      ConvertSetup setup = withSettings(c.settings);
      setup.plainPath = plainPath;
      const Converted got = convertBytes(smfFile({c.events + endOfTrack}), setup);
      EXPECT_EQ(got.result.code, ResultCode::converted);
      EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
    }
  }
}

struct DrumCase {
  const char* name;
  std::int16_t kitShift;
  int status, note, velocity;
  Bytes expected;  // note and velocity written
};

// Note 36 maps to 35 and gains 10, so velocity 100 becomes 110 (6E hex). The kit's shift is added
// to the mapped note: 35 + 2 = 37 (25 hex). Unlike a tone's, a kit shift of 1000 is a plain
// offset; 1035 is out of range, so the source note 36 is written, still with velocity 110.
TEST(Notes, DrumNoteMap) {
  // clang-format off
  const DrumCase cases[] = {
    {"first entry wins, with its velocity adjustment", 0, 0x90, 36, 100, hex("23 6E")},
    {"adjusted velocity stops at 127",                 0, 0x90, 36, 120, hex("23 7F")},
    {"a note-off keeps velocity 0",                    0, 0x80, 36,  64, hex("23 00")},
    {"a note-on with velocity 0 is not adjusted",      0, 0x90, 36,   0, hex("23 00")},
    {"a negative adjustment stops at 1",               0, 0x90, 38,   5, hex("2A 01")},
    {"a note not in the map keeps its number",         0, 0x90, 50, 100, hex("32 64")},
    {"kit shift after the map",                        2, 0x90, 36, 100, hex("25 6E")},
    {"kit shift on an unmapped note",                  2, 0x90, 50, 100, hex("34 64")},
    {"kit shift 1000 has no fixed form: source note, adjustment kept",
                                                    1000, 0x90, 36, 100, hex("24 6E")},
  };
  // clang-format on
  for (const DrumCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    rig.addKit(DrumKitEntry{.keyShift = c.kitShift});
    rig.addDrumNote(0, {.srcNote = 36, .velocityAdjust = 10, .dstNote = 35});
    // A second entry for note 36: if it won, the output would be 28 hex with the velocity
    // unchanged.
    rig.addDrumNote(0, {.srcNote = 36, .velocityAdjust = 0, .dstNote = 40});
    rig.addDrumNote(0, {.srcNote = 38, .velocityAdjust = -10, .dstNote = 42});
    rig.channel(9).partKind = PartKind::rhythm;
    rig.select(9, 0);
    // The cases give the status without a channel; 9 makes it channel 10, the one set up above.
    const int status = c.status | 9;
    EXPECT_EQ(hexOf(noteOn(rig, status, c.note, c.velocity)),
              hexOf(Bytes{0x00, static_cast<std::uint8_t>(status)} + c.expected));
  }
}

struct FoldCase {
  const char* name;
  int sourceMaker, destinationModel, bankMsb, program;
  std::int16_t keyShift;
  int note, expected;
};

// For some destination tones, high notes move down by whole octaves until they are low enough.
// With model 2 and program 4 the highest note kept is 65: 66 drops to 54, and 100 takes three
// steps, 88, 76 and 64. The fold looks at the shifted note, so 60 + 12 = 72 comes back to 60. A
// note set by the fixed form, 1080 for 80, is left alone, and a maker-42 source switches the fold
// off.
TEST(Notes, OctaveFoldForSomeMaker42Tones) {
  // clang-format off
  const FoldCase cases[] = {
    {"72 folds to 60",                    43, 2,  0,  4,    0,  72,  60},
    {"66 folds to 54",                    43, 2,  0,  4,    0,  66,  54},
    {"65 stays",                          43, 2,  0,  4,    0,  65,  65},
    {"100 folds to 64",                   43, 2,  0,  4,    0, 100,  64},
    {"the fold follows the shift",        43, 2,  0,  4,   12,  60,  60},
    {"a maker-42 source is not folded",   42, 2,  0,  4,    0,  72,  72},
    {"model 1, program 14",               41, 1,  0, 14,    0,  79,  55},
    {"model 3, program 14",              126, 3,  0, 14,    0,  79,  55},
    {"model 4, bank 82 program 4",        43, 4, 82,  4,    0,  72,  60},
    {"model 4, bank 81 program 14",       43, 4, 81, 14,    0,  72,  60},
    {"model 2 program 14 is not folded",  43, 2,  0, 14,    0,  72,  72},
    {"model 4 bank 0 is not folded",      43, 4,  0,  4,    0,  72,  72},
    {"a fixed note is not folded",        43, 2,  0,  4, 1080,  30,  80},
  };
  // clang-format on
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    rig.tables().source = {static_cast<std::uint8_t>(c.sourceMaker), 0};
    rig.tables().destination = {makerKorg, static_cast<std::uint8_t>(c.destinationModel)};
    // Bank and program here are the destination's. select() leaves the channel's own program at 0,
    // so the fold can learn the 4 or 14 only from this entry.
    rig.addTone(ToneEntry{.dstBankMsb = static_cast<std::uint8_t>(c.bankMsb),
                          .dstProgram = static_cast<std::uint8_t>(c.program),
                          .keyShift = c.keyShift});
    rig.select(0, 0);
    EXPECT_EQ(hexOf(noteOn(rig, 0x90, c.note, 0x40)),
              hexOf(Bytes{0x00, 0x90, static_cast<std::uint8_t>(c.expected), 0x40}));
  }
}

// With the pedal down a note-off is dropped from the output and remembered. Striking the same note
// again writes its release first, with the dropped delta times added on: 20 + 10 = 30 hex, or 20 +
// 10 + 5 = 35 across two dropped events. The new note-on follows under the same status byte. A
// note released twice is remembered twice; a new strike takes out one, and the other waits for the
// pedal-up.
TEST(Notes, PedalHoldsNoteOffs) {
  // clang-format off
  const TrackCase cases[] = {
    {"a held note struck again ends first, with the carried delta", "",
     hex("00 B0 40 7F  20 80 3C 40  10 90 3C 64"),
     hex("00 B0 40 00  30 90 3C 00 00 3C 64")},
    {"a note-off in running status is taken back too", "",
     hex("00 B0 40 7F  00 90 3E 64  20 80 3C 40  10 3E 40  05 90 3C 64  00 B0 40 00"),
     hex("00 B0 40 00  00 90 3E 64  35 90 3C 00 00 3C 64  00 90 3E 00 00 B0 40 00")},
    {"a note-on with velocity 0 is a note-off and is held", "",
     hex("00 B0 40 7F  10 90 3C 00  10 B0 40 00"),
     hex("00 B0 40 00  20 90 3C 00 00 B0 40 00")},
    {"a note released twice stands twice; a note-on removes the first", "",
     hex("00 B0 40 7F  10 80 3C 00  10 80 3C 00  10 90 3C 64  10 B0 40 00"),
     hex("00 B0 40 00  30 90 3C 00 00 3C 64  10 90 3C 00 00 B0 40 00")},
    {"a note-on for a note that is not held is written as it is", "",
     hex("00 B0 40 7F  10 80 3C 00  10 90 3E 64  10 B0 40 00"),
     hex("00 B0 40 00  20 90 3E 64  10 90 3C 00 00 B0 40 00")},
    {"the pedal of another channel holds nothing here", "",
     hex("00 B1 40 7F  10 80 3C 40"),
     hex("00 B1 40 00  10 80 3C 00")},
    {"after the pedal-up note-offs pass again", "",
     hex("00 B0 40 7F  00 B0 40 00  10 80 3C 40"),
     hex("00 B0 40 00  00 B0 40 00  10 80 3C 00")},
  };
  // clang-format on
  expectTracks(cases, withOption(&ConvertOptions::pedalToNotes));

  const TrackCase optionOff[] = {
      {"without /p nothing is held", "", hex("00 B0 40 7F  20 80 3C 40  10 90 3C 64"),
       hex("00 B0 40 7F  20 80 3C 00  10 90 3C 64")},
  };
  expectTracks(optionOff);
}

TEST(Notes, DroppedEventLeavesNoBytes) {
  // The input ends right after a held note-off: nothing of it stays where it
  // was; the track is closed with the note-off held, at delta time 0.
  const Converted got = convertBytes(smfFile({hex("00 B0 40 7F  20 80 3C 40")}),
                                     {"", withOption(&ConvertOptions::pedalToNotes)});
  // The input has no end event; the converter adds FF 2F 00 after the release of the held note.
  EXPECT_EQ(hexOf(got.output),
            hexOf(headerChunk() + trackChunk(hex("00 B0 40 00  00 90 3C 00  00 FF 2F 00"))));
}

TEST(Notes, HeldNoteOffRecordsTheMappedNote) {
  HandlerRig rig(withOption(&ConvertOptions::pedalToNotes));
  rig.addTone(ToneEntry{.keyShift = 12});
  rig.select(0, 0);
  // A count of 0 means pedal down with nothing held, unlike the released state in which the rig
  // starts; the note-off is held only because of it.
  rig.run.held[0].count = 0;
  EventEnd end = EventEnd::written;
  // 81 01 is one delta time of two bytes (129), hence the length 2; the 80 after it is the status
  // byte.
  const Bytes written = rig.call(hex("81 01 80"), 2, hex("40"),
                                 [&end](ConversionRun& run) { end = handleNote(run, 0x80, 0x3C); });
  // Nothing after the head: the event loop takes the event back.
  EXPECT_EQ(end, EventEnd::dropped);
  EXPECT_EQ(hexOf(written), "81 01 80");
  EXPECT_EQ(rig.run.held[0].count, 1);
  // 3C plus 12 is 48 hex. The mapped note is stored, so the later release names the note that was
  // written.
  EXPECT_EQ(rig.run.held[0].notes[0], 0x48);
}

// Held note-offs at the end of a track, with /p.
struct HeldAtEndCase {
  const char* name;
  std::vector<Bytes> tracks, expected;  // the events of each track
  ResultCode result;
};

// The end event's delta time goes to the first release, 10 + 20 = 30 hex, and the end follows at
// 0. Channel 1 comes before channel 2 although channel 2 pressed its pedal first. In the last case
// the first track never lets its pedal go, yet the second track's note-off is written at once: the
// held state does not cross tracks.
TEST(Notes, HeldNotesAreWrittenAtTrackEnd) {
  // clang-format off
  const HeldAtEndCase cases[] = {
    {"every channel in order, each in the order held, with the end's delta time",
     {hex("00 B1 40 7F  00 B0 40 7F  00 91 43 64  00 90 3C 64  00 90 40 64 "
          "10 80 3C 00  00 81 43 00  00 80 40 00  20 FF 2F 00")},
     {hex("00 B1 40 00  00 B0 40 00  00 91 43 64  00 90 3C 64  00 40 64 "
          "30 90 3C 00  00 90 40 00  00 91 43 00  00 FF 2F 00")},
     ResultCode::converted},
    {"the pedal down with nothing held leaves the end alone",
     {hex("00 B0 40 7F  10 90 3C 64  10 80 3C 00  00 90 3C 64  20 FF 2F 00")},
     {hex("00 B0 40 00  10 90 3C 64  10 90 3C 00 00 3C 64  20 FF 2F 00")},
     ResultCode::converted},
    {"the next track starts with the pedal up",
     {hex("00 B0 40 7F  10 80 3C 00  00 FF 2F 00"), hex("00 90 3C 64  10 80 3C 00  00 FF 2F 00")},
     {hex("00 B0 40 00  10 90 3C 00 00 FF 2F 00"), hex("00 90 3C 64  10 80 3C 00  00 FF 2F 00")},
     ResultCode::converted},  // channel 1 in both tracks, selected by neither
  };
  // clang-format on
  for (const HeldAtEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(smfFile(c.tracks), {"", withOption(&ConvertOptions::pedalToNotes)});
    EXPECT_EQ(got.result.code, c.result);
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile(c.expected)));
  }
}

TEST(Notes, AChannelHoldsAtMost127Notes) {
  Bytes events = hex("00 B0 40 7F  00 80");
  Bytes released = hex("00 90 01 00");
  for (int note = 1; note <= 127; ++note) {
    // Note 1 has its delta time above already, before the status byte 80; the others follow in
    // running status.
    if (note > 1) events = events + Bytes{0x00};
    events = events + Bytes{static_cast<std::uint8_t>(note), 0x40};
    // Each held release comes out with its own status byte 90.
    if (note > 1) released = released + Bytes{0x00, 0x90, static_cast<std::uint8_t>(note), 0x00};
  }
  // The 128th note-off is written through, as with the pedal up; the status
  // byte comes back since the event before it was taken back.
  events = events + hex("00 3C 40  00 B0 40 00");
  // Note 3C passes ahead of the 127 held releases and is then released once more from among them.
  const Bytes expected = hex("00 B0 40 00  00 80 3C 00") + released + hex("00 B0 40 00");
  const Converted got =
      convertBytes(smfFile({events + endOfTrack}), {"", withOption(&ConvertOptions::pedalToNotes)});
  EXPECT_EQ(hexOf(got.output), hexOf(smfFile({expected + endOfTrack})));
}

}  // namespace

}  // namespace tonewarp
