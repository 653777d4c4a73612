// tests/rewriter/exclusive_test.cpp
// System exclusive rewriting through the whole event loop: each fixture is one
// track of events and a settings file, and the converted track is compared
// byte for byte.
#include "rewriter/exclusive.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// Runs exclusive messages through the converter under settings that give the source, the
// destination, [EXCLUSIVE] rules or voice reserve values. A rule pairs a pattern line, opened by a
// parenthesis, with a replacement line; its cells are hex bytes or codes from 100 up that capture
// or compute a byte. Apart from the rules, the converter recognises resets, voice reserve messages
// and rhythm part messages, and the cases fix which of these wins. Tables that need just the
// output go through expectTracks, while the tests of channel flags and captures hold a
// ConverterState of their own to look at it or use it twice.
const char* const gsSource = "[SOURCE]\r\nMIDI,41,0";
// The numbers in [SOURCE] and [DESTINATION] agree with the first data byte of the messages
// involved: 41 in the GS reset and 43 in XG System On.
const std::string gsToXg = settingsText({gsSource, "[DESTINATION]", "MIDI,43,0"});
// Names no source. GM System On and XG System On are still turned into a GS reset under settings
// of this kind.
const std::string toGs = settingsText({"[DESTINATION]", "MIDI,41,0"});
// Ten values for a message with sixteen data bytes; the other six are written as 00. The checksum
// 15 brings address and data to a multiple of 128: 40 + 01 + 10 is 81, the values add 26, and 107
// + 21 is 128.
const char* const voiceReserveLines = "[VOICE RESERVE]\r\nVOICE RESERVE,2,2,2,2,2,2,2,2,2,8";
// What emitVoiceReserve and the voice reserve recogniser write for those values.
const Bytes settingsVoiceReserve =
    hex("F0 19 41 10 42 12 40 01 10  02 02 02 02 02 02 02 02 02 08 00 00 00 00 00 00  15 F7");

TEST(Exclusive, RulesAndResets) {
  // Code 100 captures a byte in the pattern and writes it in the replacement; 10F writes the
  // checksum. With 40 captured, 40 + 01 + 33 + 40 is 180, which leaves 52 modulo 128, so the
  // checksum is 128 - 52 = 76, or 4C. The length byte is recomputed too, from 08 to 0A.
  const std::string captureRule = settingsText({
      "[EXCLUSIVE]",
      "(No.0,F0,43,10,4C,02,01,0C,100,F7",
      " No.0,F0,41,10,42,12,40,01,33,100,10F,F7",
  });
  // The pattern spells out the complete GS reset. Without the rule these settings would turn the
  // same message into XG System On, so the output tells which of the two acted.
  const std::string ruleOverReset = settingsText({
      gsSource,
      "[DESTINATION]",
      "MIDI,43,0",
      "[EXCLUSIVE]",
      "(No.0,F0,41,10,42,12,40,00,7F,00,41,F7",
      " No.0,F0,7D,01,F7",
  });
  // Both patterns are the same and the replacements differ in one byte, so 0A or 0B in the output
  // identifies the rule that was used.
  const std::string twoRules = settingsText({
      "[EXCLUSIVE]",
      "(No.0,F0,7D,01,F7",
      " No.0,F0,7D,0A,F7",
      "(No.1,F0,7D,01,F7",
      " No.1,F0,7D,0B,F7",
  });
  // The captured 64 leaves the [EXC VALUE] step above 7F, and a data byte must stay below 80. The
  // checksum has to use the clamped byte: 40 + 00 + 01 + 7F is 192, which leaves 64 and gives 40.
  const std::string clampedCapture = settingsText({
      "[EXCLUSIVE]",
      "(No.0,F0,7D,100,F7",
      " No.0,F0,41,10,42,12,40,00,01,100,10F,F7",
      "[EXC VALUE]",
      "EXC VALUE,100,200,0,0",
  });
  // One message becomes three here. The GS reset is followed by a second message that also appears
  // without voice reserve settings, and then by the voice reserve message, each with a delta time
  // of 0.
  const std::string gmToGs = settingsText({"[DESTINATION]", "MIDI,41,0", voiceReserveLines});
  // clang-format off
  const TrackCase cases[] = {
    {"a rule captures a byte and writes the GS checksum", captureRule,
     hex("00 F0 08 43 10 4C 02 01 0C 40 F7"),
     hex("00 F0 0A 41 10 42 12 40 01 33 40 4C F7")},
    {"a GS reset becomes XG System On and keeps its delta", gsToXg,
     hex("83 00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"),
     hex("83 00 F0 08 43 10 4C 00 00 7E 00 F7")},
    {"GM System On becomes a GS reset with its voice reserve", gmToGs,
     hex("00 F0 05 7E 7F 09 01 F7"),
     hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 F0 0A 41 10 42 12 40 00 14 01 2B F7  00") +
         settingsVoiceReserve},
    {"a rule takes precedence over the reset recogniser", ruleOverReset,
     hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"),
     hex("00 F0 03 7D 01 F7")},
    {"of two matching rules the earlier one is applied", twoRules,
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 03 7D 0A F7")},
    {"a different first data byte never matches", twoRules,
     hex("00 F0 04 00 7D 01 F7"),
     hex("00 F0 04 00 7D 01 F7")},
    {"a transformed capture is clamped to 7F and 127 enters the checksum", clampedCapture,
     hex("00 F0 03 7D 64 F7"),
     hex("00 F0 0A 41 10 42 12 40 00 01 7F 40 F7")},
    {"a message of length 0 is only its length byte", gsToXg,
     hex("00 F0 00  00 FF 01 01 41"),
     hex("00 F0 00  00 FF 01 01 41")},
  };
  // clang-format on
  expectTracks(cases);
}

TEST(Exclusive, RuleEngineEdges) {
  const std::string sharedCaptures = settingsText({
      "[EXCLUSIVE]", "(No.0,F0,7D,100,02,F7", " No.0,F0,7D,02,F7",  // captures, then may fail
      "(No.1,F0,7D,33,01,F7", " No.1,F0,7E,100,F7",                 // writes rule 0's capture
      "(No.2,F0,7C,F7", " No.2,F0,7C,100,F7",                       // writes the last capture of any message
  });
  // At the F7 that completes rule 1, rule 0 (before it) captures the F7 for
  // code 101, rule 2 (after it) is not looked at and leaves 102 alone.
  const std::string capturesBeforeTheWinner = settingsText({
      "[EXCLUSIVE]",
      "(No.0,F0,7D,101,F7",
      " No.0,F0,7B,F7",
      "(No.1,F0,7D,F7",
      " No.1,F0,7D,0A,F7",
      "(No.2,F0,7D,102,F7",
      " No.2,F0,7B,F7",
      "(No.3,F0,7C,F7",
      " No.3,F0,7C,101,102,F7",
  });
  const auto replacedBy = [](const char* replacement) {
    return settingsText({"[EXCLUSIVE]", "(No.0,F0,7D,01,F7", replacement});
  };
  const auto patternOf = [](const char* pattern) {
    return settingsText({"[EXCLUSIVE]", pattern, " No.0,F0,7E,F7"});
  };
  const std::string gsResetWithReserve = settingsText({
      "[EXCLUSIVE]",
      "(No.0,F0,7D,01,F7",
      " No.0,F0,41,10,42,12,40,00,7F,00,41,F7",
      voiceReserveLines,
  });
  // clang-format off
  const TrackCase cases[] = {
    {"captures are shared across rules and messages", sharedCaptures,
     hex("00 F0 04 7D 33 01 F7  00 F0 02 7C F7  00 F0 04 7D 45 02 F7  00 F0 02 7C F7"),
     hex("00 F0 03 7E 33 F7     00 F0 03 7C 33 F7  00 F0 03 7D 02 F7  00 F0 03 7C 45 F7")},
    {"only the rules before the winner capture its F7", capturesBeforeTheWinner,
     hex("00 F0 02 7D F7     00 F0 02 7C F7"),
     hex("00 F0 03 7D 0A F7  00 F0 04 7C 7F 00 F7")},
    {"cells after the first F7 are written as track data", replacedBy(" No.0,F0,7E,7F,09,01,F7,00,B0,07,64"),
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 05 7E 7F 09 01 F7  00 B0 07 64")},
    {"a replacement that is a GS reset brings the voice reserve", gsResetWithReserve,
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00") + settingsVoiceReserve},
    {"a replacement without F7 counts the cells it writes", replacedBy(" No.0,F0,7E,01"),
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 02 7E 01")},
    {"an empty replacement leaves a message of length 0", replacedBy(" No.0,"),
     hex("00 F0 03 7D 01 F7  00 FF 01 01 41"),
     hex("00 F0 00           00 FF 01 01 41")},
    {"a code above 271 in a replacement writes 00", replacedBy(" No.0,F0,7D,110,F7"),
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 03 7D 00 F7")},
    {"a code above 271 in a pattern never matches", patternOf("(No.0,F0,7D,110,F7"),
     hex("00 F0 03 7D 55 F7"),
     hex("00 F0 03 7D 55 F7")},
    {"a pattern without F7 never matches", patternOf("(No.0,F0,7D,01"),
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 03 7D 01 F7")},
    {"a message shorter than the pattern does not match", patternOf("(No.0,F0,7D,01,02,F7"),
     hex("00 F0 03 7D 01 F7"),
     hex("00 F0 03 7D 01 F7")},
    {"an F7 taken by a code does not complete the rule", patternOf("(No.0,F0,7D,100,F7"),
     hex("00 F0 02 7D F7"),
     hex("00 F0 02 7D F7")},
    {"an F7 status event is rewritten like F0", replacedBy(" No.0,F7,7D,0A,F7"),
     hex("00 F7 03 7D 01 F7"),
     hex("00 F7 03 7D 0A F7")},
  };
  // clang-format on
  expectTracks(cases);
}

// Long messages take two length bytes; a replacement steps back over both, and
// the declared bytes after an early F7 are dropped so that the next event is
// read from the right place.
TEST(Exclusive, LengthsAndEarlyEnd) {
  // 81 48 is a length of 1 * 128 + 72 = 200: three bytes up to the F7 and 197 fillers. If the
  // fillers were not skipped, the first 11 would be read as the delta time of the next event.
  const std::string rule = settingsText({"[EXCLUSIVE]", "(No.0,F0,7D,01,F7", " No.0,F0,7D,0A,F7"});
  // Has no reset rule or destination; the section alone makes the converter overwrite voice
  // reserve messages found in the source. The event's own delta time, 60 in the case, is kept.
  const std::string withReserve = settingsText({voiceReserveLines});
  // 81 02 is 130: the 7D, 128 zeros and the F7. With nothing to replace it, the two length bytes
  // must come out as they went in.
  const Bytes longCopied = hex("00 F0 81 02 7D") + Bytes(128, 0x00) + hex("F7");
  // clang-format off
  const TrackCase cases[] = {
    {"a rule replaces a message of 200 declared bytes", rule,
     hex("00 F0 81 48 7D 01 F7") + Bytes(197, 0x11) + hex("00 FF 01 01 41"),
     hex("00 F0 03 7D 0A F7  00 FF 01 01 41")},
    {"a message of 130 bytes that nothing matches is copied", rule, longCopied, longCopied},
    {"a reset with a two-byte length is replaced whole", gsToXg,
     hex("00 F0 80 0A 41 10 42 12 40 00 7F 00 41 F7"),
     hex("00 F0 08 43 10 4C 00 00 7E 00 F7")},
    {"a reset whose F7 comes early drops the rest", gsToXg,
     hex("00 F0 0C 41 10 42 12 40 00 7F 00 41 F7 55 66  00 FF 01 01 41"),
     hex("00 F0 08 43 10 4C 00 00 7E 00 F7              00 FF 01 01 41")},
    {"a rule whose F7 comes early drops the rest", rule,
     hex("00 F0 05 7D 01 F7 55 66  00 FF 01 01 41"),
     hex("00 F0 03 7D 0A F7        00 FF 01 01 41")},
    {"a source voice reserve message takes the settings' values", withReserve,
     hex("60 F0 19 41 10 42 12 40 01 10  04 04 04 04 04 04 04 04 04 04 04 04 04 04 04 04  6F F7"),
     hex("60") + settingsVoiceReserve},
  };
  // clang-format on
  expectTracks(cases);
}

// A reset counts only when it starts at the first data byte and its F7 lies within the declared
// length. One extra 00 in front, or a length of 09 that ends before the F7, leaves the message as
// it was.
TEST(Exclusive, ResetRecognisers) {
  // Without a [DESTINATION] section the result of a GS reset is GM System On.
  const std::string toGm = settingsText({gsSource});
  const std::string withReserve = settingsText({voiceReserveLines});
  // Serves as input and as expected output in the case with empty settings, so even the checksum
  // 6F must be left alone.
  const Bytes sourceReserve =
      hex("00 F0 19 41 10 42 12 40 01 10  04 04 04 04 04 04 04 04 04 04 04 04 04 04 04 04  6F F7");
  // clang-format off
  const TrackCase cases[] = {
    {"the GS model 1 reset is recognised", gsToXg,
     hex("00 F0 0A 41 10 42 12 00 00 7F 00 01 F7"),
     hex("00 F0 08 43 10 4C 00 00 7E 00 F7")},
    {"XG System On is recognised", toGs,
     hex("00 F0 08 43 10 4C 00 00 7E 00 F7"),
     hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 F0 0A 41 10 42 12 40 00 14 01 2B F7")},
    {"a GS reset becomes GM System On for a GM destination", toGm,
     hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"),
     hex("00 F0 05 7E 7F 09 01 F7")},
    {"a reset is recognised in an F7 event too", gsToXg,
     hex("00 F7 0A 41 10 42 12 40 00 7F 00 41 F7"),
     hex("00 F7 08 43 10 4C 00 00 7E 00 F7")},
    {"a reset after other data bytes is left alone", gsToXg,
     hex("00 F0 0B 00 41 10 42 12 40 00 7F 00 41 F7"),
     hex("00 F0 0B 00 41 10 42 12 40 00 7F 00 41 F7")},
    {"a voice reserve message stays without [VOICE RESERVE]", "", sourceReserve, sourceReserve},
    {"a voice reserve message after other data bytes is left alone", withReserve,
     hex("00 F0 1A 00 41 10 42 12 40 01 10  04 04 04 04 04 04 04 04 04 04 04 04 04 04 04 04  6F F7"),
     hex("00 F0 1A 00 41 10 42 12 40 01 10  04 04 04 04 04 04 04 04 04 04 04 04 04 04 04 04  6F F7")},
    {"a reset cut short by its length is not replaced", gsToXg,
     hex("00 F0 09 41 10 42 12 40 00 7F 00 41  00 FF 01 01 41"),
     hex("00 F0 09 41 10 42 12 40 00 7F 00 41  00 FF 01 01 41")},
  };
  // clang-format on
  expectTracks(cases);
}

// GM2 System On is a reset only where General MIDI level 2 is the source or
// the destination; between the other families it is copied, as it always was.
TEST(Exclusive, Gm2SystemOn) {
  const Bytes gm2On = hex("00 F0 05 7E 7F 09 03 F7");
  const Bytes xgOn = hex("00 F0 08 43 10 4C 00 00 7E 00 F7");
  const std::string gm2ToXg = settingsText({"[SOURCE]", "MIDI,126,2", "[DESTINATION]", "MIDI,43,0"});
  const std::string gsToGm2 = settingsText({gsSource, "[DESTINATION]", "MIDI,126,2"});
  // clang-format off
  const TrackCase cases[] = {
    {"GM2 source: GM2 System On becomes XG System On", gm2ToXg, gm2On, xgOn},
    {"GM2 destination: a GS reset becomes GM2 System On", gsToGm2,
     hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"), gm2On},
    {"GM2 destination: GM System On becomes GM2 System On", gsToGm2, hex("00 F0 05 7E 7F 09 01 F7"), gm2On},
    {"GM2 destination: its own reset is written again", gsToGm2, hex("30 F0 05 7E 7F 09 03 F7"),
     hex("30 F0 05 7E 7F 09 03 F7")},
    {"GM2 to plain GM: GM System On", settingsText({"[SOURCE]", "MIDI,126,2", "[DESTINATION]", "MIDI,126,0"}),
     gm2On, hex("00 F0 05 7E 7F 09 01 F7")},
    {"GS to XG: GM2 System On is copied", gsToXg, gm2On, gm2On},
    {"GM to GS: GM2 System On is copied", toGs, gm2On, gm2On},
    {"GM2 System On cut short is copied", gm2ToXg, hex("00 F0 04 7E 7F 09 03  00 FF 01 01 41"),
     hex("00 F0 04 7E 7F 09 03  00 FF 01 01 41")},
  };
  // clang-format on
  expectTracks(cases);
}

struct RhythmCase {
  const char* name;
  std::string settings;
  Bytes events;    // without the end-of-track event
  Bytes expected;  // without the end-of-track event
  int channel;
  PartKind partKind;  // of `channel` afterwards
};

// 41 10 42 12 40 1A 15 v s: part 1A is channel number 10.
TEST(Exclusive, RhythmPartMessages) {
  const Bytes toRhythm = hex("00 F0 0A 41 10 42 12 40 1A 15 02 0F F7");
  const Bytes channel9Normal = hex("00 F0 0A 41 10 42 12 40 10 15 00 1B F7");
  const std::string gsToKorg = settingsText({gsSource, "[DESTINATION]", "MIDI,42,0"});
  const std::string gsToGmWithKit =
      settingsText({gsSource, "[DESTINATION]", "MIDI,126,0", "[DRUMS]", "(DRUM,0,0,0,0,127,0,25,0,0,0,0"});
  const std::string gsToGs = settingsText({gsSource, "[DESTINATION]", "MIDI,41,0"});
  const std::string gsToGsWithRule = settingsText({
      gsSource,
      "[DESTINATION]",
      "MIDI,41,0",
      "[EXCLUSIVE]",
      "(No.0,F0,41,10,42,12,40,1A,15,02,0F,F7",
      " No.0,F0,7D,01,F7",
  });
  // clang-format off
  const RhythmCase cases[] = {
    {"XG destination: the part becomes a drum part", gsToXg, toRhythm,
     toRhythm + hex("00 F0 08 43 10 4C 08 0A 07 01 F7  00 BA 00 00 00 20 00 00 CA 00"), 10, PartKind::rhythm},
    {"XG destination, map 0: the part becomes normal without an XG message", gsToXg, channel9Normal,
     channel9Normal + hex("00 B9 00 00 00 20 00 00 C9 00"), 9, PartKind::melodic},
    {"the maker 42 destination gets its own part messages", gsToKorg, toRhythm,
     toRhythm + hex("00 F0 07 42 30 36 4E 04 00 F7"
                    "  00 F0 09 42 30 36 41 2A 00 1F 00 F7  00 F0 09 42 30 36 41 3A 00 1F 00 F7"
                    "  00 BA 5B 30  00 BA 00 00 00 20 00 00 CA 00"), 10, PartKind::rhythm},
    // A General MIDI destination merges the part into channel 10: its kit is
    // chosen without a program change of its own.
    {"GM destination: the part is merged, its kit chosen silently", gsToGmWithKit, toRhythm,
     toRhythm, 10, PartKind::rhythm},
    {"GS destination: only the flag changes", gsToGs, toRhythm, toRhythm, 10, PartKind::rhythm},
    {"GS destination: the F7 goes on to the rules", gsToGsWithRule, toRhythm, hex("00 F0 03 7D 01 F7"), 10, PartKind::rhythm},
    {"an early F7: the rest is copied before the program change", gsToXg,
     hex("00 F0 0C 41 10 42 12 40 1A 15 02 0F F7 55 66"),
     hex("00 F0 0C 41 10 42 12 40 1A 15 02 0F F7 55 66"
         "  00 F0 08 43 10 4C 08 0A 07 01 F7  00 BA 00 00 00 20 00 00 CA 00"), 10, PartKind::rhythm},
    {"the message is followed after other data bytes", gsToGs,
     hex("00 F0 0B 00 41 10 42 12 40 1A 15 02 0F F7"),
     hex("00 F0 0B 00 41 10 42 12 40 1A 15 02 0F F7"), 10, PartKind::rhythm},
    {"a broken sequence is not followed", gsToGs,
     hex("00 F0 0B 41 41 10 42 12 40 1A 15 02 0F F7"),
     hex("00 F0 0B 41 41 10 42 12 40 1A 15 02 0F F7"), 10, PartKind::melodic},
  };
  // clang-format on
  for (const RhythmCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(smfFile({c.events + endOfTrack}), withSettings(c.settings));
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
    EXPECT_EQ(got.mapping.channels[c.channel].partKind, c.partKind);
  }
}

// The appended program change counts as a use of the part's channel by the
// track, so a later track on that channel makes the channel shared.
TEST(Exclusive, AppendedProgramChangeUsesTheChannel) {
  const Bytes first = hex("00 F0 0A 41 10 42 12 40 1A 15 02 0F F7") + endOfTrack;
  const Bytes second = hex("00 DA 10") + endOfTrack;  // channel pressure on channel number 10
  EXPECT_TRUE(sharesAChannel(smfFile({first, second}), withSettings(gsToXg)));
  EXPECT_FALSE(sharesAChannel(smfFile({first, second}), withSettings(toGs)));
}

TEST(Exclusive, CapturesLastTheWholeRun) {
  const std::string settings = settingsText({
      "[EXCLUSIVE]",
      "(No.0,F0,7D,100,F7",
      " No.0,F0,7D,F7",
      "(No.1,F0,7C,F7",
      " No.1,F0,7C,100,F7",
  });
  // Must be the same object in both conversions, because it carries the captured byte from one to
  // the other.
  ConverterState state;
  // Run for its side effect: rule 0 stores 2A under code 100 without writing it. Rule 1 has no
  // capture cell, so the 2A in the second output can come from nowhere else.
  convertBytes(state, smfFile({hex("00 F0 03 7D 2A F7") + endOfTrack}), withSettings(settings));
  // A new file and a new settings load: the capture of the first file is still there.
  const Converted got =
      convertBytes(state, smfFile({hex("00 F0 02 7C F7") + endOfTrack}), withSettings(settings));
  EXPECT_EQ(hexOf(got.output), hexOf(smfFile({hex("00 F0 03 7C 2A F7") + endOfTrack})));
}

// The input ends inside the message: what was read is copied and the output is
// finished normally (the unfinished track keeps the length it had).
TEST(Exclusive, InputEndingInsideAMessage) {
  // clang-format off
  const Bytes cases[] = {
    hex("00 F0 0A 41 10 42 12 40 00 7F 00 41"),
    hex("00 F0 0C 41 10 42 12 40 1A 15 02 0F F7 55"),
    hex("00 F0 81"),
    hex("00 F0"),
  };
  // clang-format on
  // The unfinished message goes, whatever it had written, and the track is closed.
  for (const Bytes& events : cases) {
    SCOPED_TRACE(hexOf(events));
    // No end-of-track event is added here, so the data stops within the message. The first case is
    // one F7 short of a GS reset that these settings would convert, and the last two stop inside
    // or before the length.
    const Converted got = convertBytes(smfFile({events}), withSettings(gsToXg));
    EXPECT_EQ(got.result.code, ResultCode::converted);
    // Tracks are counted from 0, so this names the file's single track as the one that was cut.
    EXPECT_EQ(got.result.cutTrack, 0);
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({hex("00 FF 2F 00")})));
  }
}

// A rhythm-part message whose program change finds the channel as an
// earlier one found it writes that one's bytes again instead of making them:
// the bytes must be those a set-up made anew writes. With a report, every
// set-up is made anew (each selection is recorded), so a song of repeated
// messages converts alike with and without one. The messages switch two
// parts between their kinds and repeat, among program changes, bank selects,
// part controllers and notes, under tones and kits that adjust the parts.
TEST(Exclusive, RepeatedRhythmPartMessagesWriteWhatASetUpMadeAnewWrites) {
  const std::string tables =
      "[ADJUST]\r\nTONE,0,0,0,0,0,0,0,10,-5,0,0\r\nTONE,0,0,5,0,0,9,0,0,0,0,0\r\nTONE,0,0,9,0,0,3,0,0,0,0,"
      "0\r\nTONE,8,0,5,1,0,5,0,0,0,0,"
      "0\r\n"
      "[DRUMS]\r\n(DRUM,0,0,0,127,0,0,0,0,0,0,0\r\n(DRUM,0,0,16,127,0,16,0,1100,0,0,0\r\nNOTE,36,0,38";
  const std::string settings[] = {
      settingsText({gsSource, "[DESTINATION]", "MIDI,43,0", tables.c_str()}),
      settingsText({gsSource, "[DESTINATION]", "MIDI,42,0", tables.c_str()}),
      settingsText({gsSource, "[DESTINATION]", "MIDI,43,0"}),
  };
  const Bytes rhythm10 = hex("00 F0 0A 41 10 42 12 40 1A 15 02 0F F7");
  const Bytes normal10 = hex("00 F0 0A 41 10 42 12 40 1A 15 00 11 F7");
  const Bytes rhythm9 = hex("00 F0 0A 41 10 42 12 40 10 15 01 1A F7");
  const Bytes normal9 = hex("00 F0 0A 41 10 42 12 40 10 15 00 1B F7");
  // clang-format off
  const Bytes between[] = {
      hex("00 9A 24 40  10 8A 24 00"),
      hex("00 CA 05"),
      hex("00 BA 00 08  00 BA 20 00  00 CA 05"),
      hex("00 BA 07 50  00 BA 0A 20"),
      hex("00 C9 10"),
      hex("00 99 24 40  10 89 24 00"),
  };
  // clang-format on
  std::mt19937 rng(5);
  const Bytes* const messages[] = {&rhythm10, &normal10, &rhythm9, &normal9};
  Bytes events;
  for (int i = 0; i < 400; ++i) {
    const Bytes& m = *messages[rng() % 8 < 6 ? (i / 7) % 4 : rng() % 4];  // runs of one message, and changes
    events = events + m;
    if (rng() % 3 == 0) events = events + between[rng() % 6];
  }
  const Bytes song = smfFile({events + endOfTrack});
  for (const std::string& text : settings) {
    SCOPED_TRACE(text);
    const Converted kept = convertBytes(song, withSettings(text));
    ConversionReport report;
    ConvertSetup recorded = withSettings(text);
    recorded.report = &report;
    const Converted madeAnew = convertBytes(song, recorded);
    EXPECT_EQ(kept.result.code, ResultCode::converted);
    EXPECT_TRUE(kept.output == madeAnew.output) << hexOf(kept.output) << "\n" << hexOf(madeAnew.output);
    EXPECT_GT(report.rhythmPartMessages, 300);
  }
}

// A message longer than the input buffer is watched a buffer's worth at a
// time as it is read from a file, and in one block in memory: the same bytes
// must come out either way. The rhythm-part recogniser is the one watcher
// that follows a message past its first block (the others have decided
// within the first 47 bytes), so its messages are put across the place where
// the first 64 KiB of the file end, at every byte of theirs: a part made a
// rhythm part and a drum note that shows it, a completion by a second F7, and
// a sequence broken by a repeated 41 that must stay broken.
TEST(Exclusive, MessagesReadInPiecesAsInOneBlock) {
  // The body of the song's first event begins at byte 27 of the file: 14 of
  // the header, 8 of the track's, the delta time, F0 and three length bytes.
  constexpr std::size_t firstBlock = 65536 - 27;
  const Bytes watched[] = {
      hex("41 10 42 12 40 1A 15 02 0F F7"),
      hex("41 10 42 12 40 1A 15 00 11 F7 F7"),
      hex("41 41 10 42 12 40 1A 15 02 0F F7"),
  };
  const std::string kit = "[DRUMS]\r\n(DRUM,0,0,0,0,0,0,0,0,0,0,0\r\nNOTE,36,0,38";
  const std::string settings[] = {
      gsToXg,
      settingsText({gsSource, "[DESTINATION]", "MIDI,41,0", kit.c_str()}),
  };
  TempDir dir;
  for (const Bytes& message : watched) {
    for (std::size_t before = firstBlock - message.size() - 1; before <= firstBlock + 1; ++before) {
      Bytes body(before, 0x00);
      body.insert(body.end(), message.begin(), message.end());
      body.resize(70000, 0x00);
      const Bytes song =
          smfFile({hex("00 F0 84 A2 70") + body + hex("00 9A 24 40  10 9A 24 00") + endOfTrack});
      const std::string songFile = dir.file("long.mid");
      writeFile(songFile, song);
      for (const std::string& text : settings) {
        SCOPED_TRACE(hexOf(message) + " from byte " + std::to_string(before) + " under " + text);
        const Converted inMemory = convertBytes(song, withSettings(text));
        ASSERT_EQ(inMemory.result.code, ResultCode::converted);
        std::map<std::string, std::string, std::less<>> texts = {{"set.cfg", text}};
        ConvertRequest request;
        request.inputName = songFile;
        request.settings.oneFile = "set.cfg";
        request.settings.texts = &texts;
        Bytes fromFile;
        request.outputBytes = &fromFile;
        ConverterState state;
        EXPECT_EQ(convertFile(state, request).code, ResultCode::converted);
        EXPECT_TRUE(fromFile == inMemory.output);  // not printed: 70 KB
      }
    }
  }
}

}  // namespace

}  // namespace tonewarp
