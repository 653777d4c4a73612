// tests/rewriter/module_detection_test.cpp
// The detection of the family a song was made for: a table of small songs,
// one per kind of evidence and per conflict, each with the family and the
// evidence that decided; the framings the converter accepts and files cut
// short; evidence times by the tempo map; and what a detection means for the
// settings library: the shipped table chosen per destination, the list of
// tables against cfg/, and the refusal of a table the song contradicts.
#include "rewriter/module_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/module_family.h"
#include "rewriter/module_messages.h"
#include "rewriter/table_choice.h"
#include "settings/settings_cache.h"
#include "support/bytes.h"
#include "support/track_case.h"

namespace tonewarp {

// Families show as their codes in test failures.
inline void PrintTo(ModuleFamily family, std::ostream* os) { *os << familyCode(family); }

namespace {

// Events with delta time 0, one message each.
const Bytes gsReset = hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7");
// The device byte lies outside the checksummed bytes, so the checksum 41 of gsReset still holds
// here: 40+00+7F+00+41 is 100h, whose low seven bits are zero.
const Bytes gsReset11 = hex("00 F0 0A 41 11 42 12 40 00 7F 00 41 F7");  // device 17
// With 40 in the checksum's place the sum is FFh, whose low seven bits are not zero. Address and
// value are those of gsReset, so a case that uses this message tests the checksum byte alone.
const Bytes gsReset41 = hex("00 F0 0A 41 10 42 12 40 00 7F 00 40 F7");  // another checksum
const Bytes gsModeSet = hex("00 F0 0A 41 10 42 12 00 00 7F 00 01 F7");
const Bytes gsModeSet2 = hex("00 F0 0A 41 10 42 12 00 00 7F 01 00 F7");  // mode 2
// Part 1A is channel number 10 counted from 0, the channel 11 of the name. A bank select meant for
// the same part must therefore be written bankMsb(10, ...).
const Bytes gsRhythmCh11 = hex("00 F0 0A 41 10 42 12 40 1A 15 02 0F F7");
const Bytes xgOn = hex("00 F0 08 43 10 4C 00 00 7E 00 F7");
const Bytes xgOn1 = hex("00 F0 08 43 11 4C 00 00 7E 00 F7");  // device 1
const Bytes xgReset = hex("00 F0 08 43 10 4C 00 00 7F 00 F7");
const Bytes xgPartMode = hex("00 F0 08 43 10 4C 08 0A 07 01 F7");  // part 10 (channel 11) a drum part
const Bytes xgDrumSetup = hex("00 F0 08 43 10 4C 30 24 0C 40 F7");
const Bytes gmOn = hex("00 F0 05 7E 7F 09 01 F7");
const Bytes gmOn0 = hex("00 F0 05 7E 00 09 01 F7");  // device 0
const Bytes gm2On = hex("00 F0 05 7E 7F 09 03 F7");
const Bytes gm2On10 = hex("00 F0 05 7E 10 09 03 F7");  // device 10
const Bytes korgMode = hex("00 F0 07 42 30 36 4E 04 00 F7");
const Bytes model16 = hex("00 F0 0A 41 10 16 12 7F 00 00 01 00 F7");
// Writes controller 0 alone, with no bank LSB and no program change. The channel counts from 0, so
// bankMsb(2, 127) gives 00 B2 00 7F, which the case names call channel 3. Nothing is
// range-checked: channel 16 would vanish in the OR with B0 and come out as channel 0.
Bytes bankMsb(int channel, int msb) {
  return Bytes{0x00, static_cast<std::uint8_t>(0xB0 | channel), 0x00, static_cast<std::uint8_t>(msb)};
}
// One note held for 60h = 96 ticks. It is evidence of no family, which the case with no other
// events depends on. Both events carry their own status byte, so running status left over from the
// events before them does not matter.
const Bytes notes = hex("00 90 3C 40  60 80 3C 00");

// The events must be whole messages, since the notes and the end-of-track event follow them
// directly; a message cut short would swallow those bytes. Songs that end too early are built by
// hand in the framing test instead.
Bytes oneTrack(const Bytes& events) { return smfFile({events + notes + endOfTrack}); }

// Keeps the order of the findings, so a comparison with an expected list also checks which family
// is named first.
std::vector<ModuleFamily> familiesOf(const ModuleDetection& d) {
  std::vector<ModuleFamily> out;
  for (const FamilyFinding& f : d.findings) out.push_back(f.family);
  return out;
}

// A finding refers to its evidence by index into d.evidence, and a negative index means that no
// evidence stands behind it, as when GM is merely the fallback. That case and an index past the
// findings both give an empty string, so a failed expectation does not turn into a read out of
// bounds.
std::string codeOfFinding(const ModuleDetection& d, std::size_t i) {
  if (i >= d.findings.size() || d.findings[i].evidence < 0) return "";
  return std::string(d.evidence[static_cast<std::size_t>(d.findings[i].evidence)].info().code);
}

// The last two members run in parallel: decidedBy[i] is the code of the evidence behind
// findings[i], so both lists need the same length.
struct FamilyCase {
  const char* name;
  Bytes events;  // of a format-0 song
  ModuleFamily family;
  std::vector<ModuleFamily> findings;  // the decided family, or those of a mixed song
  std::vector<const char*> decidedBy;  // the code of each finding's evidence; "" for none
};

// The groups of the table follow the weight of the evidence. Family resets come first, then part
// messages, then bank numbers, which count only where no reset was found. Weaker evidence can
// still settle a conflict: a GS reset with one XG part message is mixed, but bank MSB 8 and 16 on
// two channels added to it make the song GS. The findings of a mixed song stand in the order in
// which the families appear, so the order of the events in a case matters.
TEST(ModuleDetection, DecidesTheFamilyFromItsEvidence) {
  using enum ModuleFamily;
  // clang-format off
  const FamilyCase cases[] = {
    {"nothing speaks",                 {},                      gm,  {gm},  {""}},
    {"bank MSB 0 says nothing",        bankMsb(0, 0),           gm,  {gm},  {""}},
    {"GM System On",                   gmOn,                    gm,  {gm},  {"gm-on"}},
    {"GM System On, then XG System On", gmOn + xgOn,            xg,  {xg},  {"xg-on"}},
    {"XG System On, then GM System On", xgOn + gmOn,            xg,  {xg},  {"xg-on"}},
    {"XG All Parameter Reset",         xgReset,                 xg,  {xg},  {"xg-reset"}},
    {"GS reset",                       gsReset,                 gs,  {gs},  {"gs-reset"}},
    {"GS System Mode Set",             gsModeSet,               gs,  {gs},  {"gs-mode-set"}},
    {"GM2 System On",                  gm2On,                   gm2, {gm2}, {"gm2-on"}},
    {"GM System On, then GM2 System On", gmOn + gm2On,          gm2, {gm2}, {"gm2-on"}},
    {"GM2 System On, then XG System On", gm2On + xgOn,          xg,  {xg},  {"xg-on"}},
    {"maker-42 mode change",           korgMode,                korg, {korg}, {"korg-mode"}},
    {"model-16h data set",             model16,                 maker41Model16, {maker41Model16}, {"maker41-16h"}},
    // Family resets of two families.
    {"GS reset after XG System On",    gmOn + xgOn + gsReset,   mixed, {xg, gs}, {"xg-on", "gs-reset"}},
    {"model-16h data set and GS reset", model16 + gsReset,      mixed, {maker41Model16, gs}, {"maker41-16h", "gs-reset"}},
    // A reset against part messages of another family.
    {"GS reset, XG part message",      gsReset + xgPartMode,    mixed, {gs, xg}, {"gs-reset", "xg-part"}},
    {"GS reset, XG part message, two GS variations",
     gsReset + xgPartMode + bankMsb(0, 8) + bankMsb(1, 16),     gs,  {gs},  {"gs-reset"}},
    {"XG System On, GS rhythm part for a part on MSB 127",
     xgOn + bankMsb(10, 127) + gsRhythmCh11,                    xg,  {xg},  {"xg-on"}},
    {"XG System On, a lone GS rhythm part", xgOn + gsRhythmCh11, mixed, {xg, gs}, {"xg-on", "gs-rhythm-part"}},
    {"GM2 System On, XG part message", gm2On + xgPartMode,      mixed, {gm2, xg}, {"gm2-on", "xg-part"}},
    // Part messages without a family reset.
    {"GS rhythm part alone",           gsRhythmCh11,            gs,  {gs},  {"gs-rhythm-part"}},
    {"GM System On, then GS rhythm part", gmOn + gsRhythmCh11,  gs,  {gs},  {"gs-rhythm-part"}},
    {"XG drum set-up alone",           xgDrumSetup,             xg,  {xg},  {"xg-drum-setup"}},
    {"GS and XG part messages",        xgDrumSetup + gsRhythmCh11, mixed, {xg, gs}, {"xg-drum-setup", "gs-rhythm-part"}},
    // Resets the converter does not replace: evidence of their family as
    // part messages are, and no more.
    {"GS reset on device 17",          gsReset11,               gs,  {gs},  {"gs-reset-inexact"}},
    {"GS reset with another checksum", gsReset41,               gs,  {gs},  {"gs-reset-inexact"}},
    {"GS System Mode Set of mode 2",   gsModeSet2,              gs,  {gs},  {"gs-reset-inexact"}},
    {"XG System On of device 1",       xgOn1,                   xg,  {xg},  {"xg-on-inexact"}},
    {"GM System On of device 0",       gmOn0,                   gm,  {gm},  {""}},
    {"GM2 System On of device 10, and bank MSB 121", gm2On10 + bankMsb(0, 121), gm2, {gm2}, {"bank-gm2"}},
    {"GM System On, then XG System On of device 1", gmOn + xgOn1, xg, {xg}, {"xg-on-inexact"}},
    {"a GS reset on device 17 does not stand against XG System On as a reset",
     gsReset11 + xgOn + xgPartMode,                             xg,  {xg},  {"xg-on"}},
    {"... nor an XG System On of device 1 against a GS reset",
     gsReset + xgOn1,                                           mixed, {gs, xg}, {"gs-reset", "xg-on-inexact"}},
    // Bank numbers, only without any reset.
    {"bank MSB 127 on channel 3",      bankMsb(2, 127),         xg,  {xg},  {"bank-xg"}},
    {"bank MSB 64",                    bankMsb(0, 64),          xg,  {xg},  {"bank-xg"}},
    {"bank MSB 8",                     bankMsb(0, 8),           gs,  {gs},  {"bank-gs"}},
    {"bank MSB 47 and 48",             bankMsb(0, 47) + bankMsb(0, 48), gs, {gs}, {"bank-gs"}},
    {"bank MSB 62",                    bankMsb(9, 62),          korg, {korg}, {"bank-korg"}},
    {"bank MSB 121",                   bankMsb(0, 121),         gm2, {gm2}, {"bank-gm2"}},
    {"bank MSB 8 and 64",              bankMsb(0, 8) + bankMsb(1, 64), mixed, {gs, xg}, {"bank-gs", "bank-xg"}},
    {"GM System On and bank MSB 127",  gmOn + bankMsb(2, 127),  gm,  {gm},  {"gm-on"}},
    {"GS reset and bank MSB 127",      gsReset + bankMsb(2, 127), gs, {gs}, {"gs-reset"}},
  };
  // clang-format on
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleDetection d = detectModule(oneTrack(c.events));
    EXPECT_EQ(d.family, c.family);
    // For a decided song this list holds one family; for a mixed one it holds the families in
    // conflict, although d.family itself is then only the value mixed.
    EXPECT_EQ(familiesOf(d), c.findings);
    // A failed ASSERT leaves the whole test, not just this case, so the later cases of the table
    // are then not run.
    ASSERT_EQ(d.findings.size(), c.decidedBy.size());
    // codeOfFinding returns a std::string, so this compares the text with the table's C string and
    // not two pointers.
    for (std::size_t i = 0; i < c.decidedBy.size(); ++i) EXPECT_EQ(codeOfFinding(d, i), c.decidedBy[i]);
  }
}

// Evidence is gathered by kind: a repeated message raises the count of its entry, while tick,
// channel and value stay those of the first occurrence. The entries stand in the order in which
// their kinds first appear.
TEST(ModuleDetection, KeepsEachKindOnceWithItsFirstOccurrenceAndCount) {
  // Two XG System On (the second 96 ticks later), bank MSB 127 on channels 3
  // and 10 (the second through running status after a meta event), and a GM
  // System Off, which speaks for no family.
  const Bytes events = gmOn + xgOn + hex("60 F0 08 43 10 4C 00 00 7E 00 F7") + bankMsb(2, 127) +
                       hex("00 B9 00 7F  00 FF 01 01 41  00 00 7F  00 F0 05 7E 7F 09 02 F7");
  const ModuleDetection d = detectModule(oneTrack(events));
  // Three kinds remain from seven messages. GM System Off adds no entry, and the ASSERT protects
  // the indexing below.
  ASSERT_EQ(d.evidence.size(), 3u);
  EXPECT_EQ(d.evidence[0].info().code, "gm-on");
  EXPECT_EQ(d.evidence[1].info().code, "xg-on");
  EXPECT_EQ(d.evidence[1].count, 2u);
  // The tick of the first XG System On; the second, at tick 96, only raised the count to 2.
  EXPECT_EQ(d.evidence[1].tick, 0);
  EXPECT_EQ(d.evidence[2].info().code, "bank-xg");
  // The three are B2 00 7F, B9 00 7F and the bare 00 7F after the meta event, which still runs
  // under status B9.
  EXPECT_EQ(d.evidence[2].count, 3u);
  // Channels in the evidence count from 0, so this is channel 3, the first of the two channels
  // that selected the bank.
  EXPECT_EQ(d.evidence[2].channel, 2);
  EXPECT_EQ(d.evidence[2].value, 127);
  // The delta time 60h of the second XG System On is the only one before the bank select that is
  // not zero, so the bank select falls on tick 96 as well.
  EXPECT_EQ(d.evidence[2].tick, 96);
  EXPECT_EQ(d.evidence[2].strength(), EvidenceStrength::bank);
}

// Each row gives a whole file, not just events, because the subject is what surrounds the tracks.
// A song that is cut short is still judged by the messages that were complete before the cut.
TEST(ModuleDetection, ReadsTheFramingsTheConverterAcceptsAndCutFiles) {
  using enum ModuleFamily;
  const Bytes xgSong = oneTrack(xgOn);
  const Bytes gsSong = oneTrack(gsReset);
  // A MacBinary header takes 128 bytes, with a zero first and the length of the file name second.
  // That length may not be zero, hence the 4; the name itself can stay blank here.
  Bytes macBinary(128, 0x00);
  macBinary[1] = 4;
  // The LIST chunk after the data chunk shows that bytes behind the embedded song neither count as
  // a track nor as a cut.
  const Bytes rmid = riff("RMID", riffChunk("data", xgSong) + riffChunk("LIST", bytesOf("INFO")));
  // The message declares 8 bytes and the input ends after 3 of them. It must not count as XG
  // evidence, or the song would come out mixed instead of GS.
  const Bytes gsThenCutXg = smfFile({gsReset + hex("00 F0 08 43 10 4C")});  // cut inside XG System On
  // The track header declares 40h = 64 bytes, but only the 13 of the GS reset follow. The reset is
  // complete and decides the family, and the missing end-of-track event makes track 0 the cut one.
  Bytes cutAfterReset = headerChunk(0, 1) + bytesOf("MTrk") + hex("00 00 00 40") + gsReset;
  struct ShapeCase {
    const char* name;
    Bytes file;
    ModuleFamily family;
    SongShape shape;
    // The first is the number of tracks whose reading began, the second the index of the track the
    // input ended in, or -1. A track cut within its data is counted, giving 1 and 0; one cut
    // within its chunk header is not, so after one whole track the values are 1 and 1.
    std::int32_t tracks, cutTrack;
  };
  // clang-format off
  const ShapeCase cases[] = {
    {"plain SMF",                          xgSong,               xg,      SongShape::smf,       1, -1},
    {"RMID",                               rmid,                 xg,      SongShape::rmid,      1, -1},
    {"MacBinary header",                   macBinary + gsSong,   gs,      SongShape::macBinary, 1, -1},
    {"RIFF of another form: taken for MacBinary, no SMF after 128 bytes",
                                           riff("WAVE", riffChunk("data", xgSong)), unknown, SongShape::notMidi, 0, -1},
    {"empty",                              {},                   unknown, SongShape::notMidi,   0, -1},
    {"text",                               bytesOf("MIDI song"), unknown, SongShape::notMidi,   0, -1},
    {"header chunk alone",                 headerChunk(0, 1),    gm,      SongShape::smf,       0, -1},
    {"header chunk cut short",             bytesOf("MThd") + hex("00 00 00 06 00"), gm, SongShape::smf, 0, -1},
    {"cut inside an XG System On",         gsThenCutXg,          gs,      SongShape::smf,       1, 0},
    {"cut after a whole GS reset",         cutAfterReset,        gs,      SongShape::smf,       1, 0},
    {"second track header cut short",      headerChunk(1, 2) + trackChunk(gsReset + endOfTrack) + bytesOf("MTr"),
                                                                  gs,      SongShape::smf,       1, 1},
    {"stray bytes after the declared tracks", smfFile({gsReset + endOfTrack}) + bytesOf("MT"),
                                                                  gs,      SongShape::smf,       1, -1},
    {"a chunk that is no track is passed over, as in a conversion",
     headerChunk(1, 2) + trackChunk(gmOn + endOfTrack) + bytesOf("XFIH") + hex("00 00 00 00") + trackChunk(xgOn + endOfTrack),
                                                                  xg,      SongShape::smf,       2, -1},
    {"... and one the input ends in is a cut",
     headerChunk(1, 2) + trackChunk(gmOn + endOfTrack) + bytesOf("XFIH") + hex("00 00 00 09 00"),
                                                                  gm,      SongShape::smf,       1, 1},
    {"bytes that are no chunk end the song",
     headerChunk(1, 2) + trackChunk(gmOn + endOfTrack) + Bytes(8, 0x00) + trackChunk(xgOn + endOfTrack),
                                                                  gm,      SongShape::smf,       1, -1},
    {"the chunk length is not followed: the track runs to its end-of-track event",
     headerChunk(0, 1) + bytesOf("MTrk") + hex("00 00 00 00") + xgOn + endOfTrack, xg, SongShape::smf, 1, -1},
  };
  // clang-format on
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleDetection d = detectModule(c.file);
    EXPECT_EQ(d.family, c.family);
    EXPECT_EQ(d.shape, c.shape);
    EXPECT_EQ(d.tracks, c.tracks);
    EXPECT_EQ(d.cutTrack, c.cutTrack);
    // Only input that is no MIDI file has no finding. A song in which nothing speaks for a family
    // is different: it is taken for GM and has one finding without evidence.
    if (c.family == unknown) {
      EXPECT_TRUE(d.findings.empty());
    }
  }
}

// The detection has to split a track into events just as a conversion does, oddities included, or
// it would judge messages the conversion never sees. Each row places evidence behind one such
// oddity, so a reader that loses its place misses the message or counts it wrongly.
TEST(ModuleDetection, ReadsEventsAsTheConverterDoes) {
  struct ReadCase {
    const char* name;
    Bytes events;
    const char* code;  // the one evidence expected
    // A count of 0 means that no evidence at all is expected, and code is then not looked at. In
    // the first running status row the count is 2 and not 3, because controller 20h is the bank
    // LSB, which says nothing about the family.
    std::uint32_t count;
  };
  // clang-format off
  const ReadCase cases[] = {
    {"exclusive length of two bytes", hex("00 F0 81 00 7D") + Bytes(127, 0x00) + gm2On, "gm2-on", 1},
    {"running status on bank select", hex("00 B0 00 08  00 00 10  00 20 00"), "bank-gs", 2},
    {"running status across an exclusive message",
     hex("00 B0 00 08  00 F0 03 7D 01 F7  00 00 10"),                 "bank-gs", 2},
    {"a data byte where the first status is due is an event of its own",
     hex("00 05  00 B0 00 40"),                                        "bank-xg", 1},
    {"a delta time of five bytes: the fifth is read as a status",
     hex("81 81 81 81 00 F0 05 7E 7F 09 03 F7"),                        "", 0},
    {"an F7 event is watched like an F0 event", hex("00 F7 08 43 10 4C 00 00 7E 00 F7"), "xg-on", 1},
  };
  // clang-format on
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleDetection d = detectModule(oneTrack(c.events));
    // These rows must stop here, since the checks below index the first entry of a list that is
    // empty.
    if (c.count == 0) {
      EXPECT_TRUE(d.evidence.empty());
      continue;
    }
    // Exactly one kind may be found: a second entry would mean that data bytes had been taken for
    // a message.
    ASSERT_EQ(d.evidence.size(), 1u);
    EXPECT_EQ(d.evidence[0].info().code, c.code);
    EXPECT_EQ(d.evidence[0].count, c.count);
  }
}

TEST(ModuleDetection, TimesEvidenceByTheTempoMapOfTheSong) {
  // Division 96. Track 0: 120 beats per minute, then from tick 96 on 240.
  // Track 1: GM System On at 0, XG System On at tick 192. Track 2: bank MSB
  // 127 at tick 480. A format-2 song keeps each track's tempo to itself.
  const Bytes tempoTrack = hex("00 FF 51 03 07 A1 20  60 FF 51 03 03 D0 90") + endOfTrack;
  // The delta time 81 40 is 1 * 128 + 64 = 192 ticks, which lies after the tempo change at tick
  // 96.
  const Bytes second = gmOn + hex("81 40 F0 08 43 10 4C 00 00 7E 00 F7") + endOfTrack;
  // The delta time 83 60 is 3 * 128 + 96 = 480 ticks.
  const Bytes third = hex("83 60 B2 00 7F") + endOfTrack;
  // In format 1 the tempo events of track 0 hold for the other tracks too, so the times below need
  // the tempo map of the whole song and cannot be worked out from the evidence's own track.
  const ModuleDetection d = detectModule(smfFile({tempoTrack, second, third}, 1));
  ASSERT_EQ(d.evidence.size(), 3u);
  EXPECT_EQ(d.evidence[0].info().code, "gm-on");
  EXPECT_EQ(d.evidence[0].track, 1);
  EXPECT_DOUBLE_EQ(d.evidence[0].seconds, 0.0);
  EXPECT_EQ(d.evidence[1].info().code, "xg-on");
  EXPECT_EQ(d.evidence[1].track, 1);
  EXPECT_EQ(d.evidence[1].tick, 192);
  // The first 96 ticks are one quarter note at 500000 microseconds, the next 96 one at 250000:
  // 0.75 seconds together.
  EXPECT_DOUBLE_EQ(d.evidence[1].seconds, 0.5 + 0.25);
  EXPECT_EQ(d.evidence[2].tick, 480);
  // After the 0.5 seconds up to tick 96, 384 ticks remain. They are four quarter notes of 0.25
  // seconds each, which gives 1.5 seconds in all.
  EXPECT_DOUBLE_EQ(d.evidence[2].seconds, 0.5 + 384.0 / 96 * 0.25);

  // The same three tracks as a format-2 song. Tracks 1 and 2 hold no tempo event, so they run at
  // the default of 120 beats per minute, and the tempo change in track 0 must not reach them.
  const ModuleDetection independent = detectModule(smfFile({tempoTrack, second, third}, 2));
  ASSERT_EQ(independent.evidence.size(), 3u);
  EXPECT_DOUBLE_EQ(independent.evidence[1].seconds, 1.0);  // 192 ticks at 120 beats per minute
  // 480 / 96 = 5 quarter notes of 0.5 seconds, against 1.5 seconds in the format-1 song.
  EXPECT_DOUBLE_EQ(independent.evidence[2].seconds, 2.5);

  // SMPTE division: 25 frames of 40 ticks; the tempo plays no part.
  Bytes smpte = headerChunk(0, 1, 0xE728) +
                trackChunk(hex("00 FF 51 03 03 D0 90  87 68 F0 05 7E 7F 09 01 F7") + endOfTrack);
  // In the division E728 the high byte E7 is -25 and the low byte 28h is 40, which makes 1000
  // ticks a second. The delta time 87 68 is 7 * 128 + 104 = 1000 ticks, hence one second.
  const ModuleDetection frames = detectModule(smpte);
  ASSERT_EQ(frames.evidence.size(), 1u);
  EXPECT_DOUBLE_EQ(frames.evidence[0].seconds, 1.0);  // tick 1000
}

// ---------------------------------------------------------------------------
// What a detection means for the library.

TEST(TableChoice, ChoosesTheShippedTableForEachFamilyAndDestination) {
  using enum ModuleFamily;
  // The name is expected only for the kind convert and is empty for the others. Equal families
  // alone do not make a song alreadyMade: mixed to mixed is noTable, because a mixed song was not
  // made for one destination.
  struct ChoiceCase {
    ModuleFamily detected, destination;
    TableChoiceKind kind;
    const char* name;
  };
  // clang-format off
  const ChoiceCase cases[] = {
    {gs,   xg, TableChoiceKind::convert,     "gs2xg.cfg"},
    {gs,   gm, TableChoiceKind::convert,     "gs2gm.cfg"},
    {xg,   gs, TableChoiceKind::convert,     "xg2gs.cfg"},
    {xg,   gm, TableChoiceKind::convert,     "xg2gm.cfg"},
    {gm,   gs, TableChoiceKind::convert,     "gm2gs.cfg"},
    {gm,   xg, TableChoiceKind::convert,     "gm2xg.cfg"},
    {korg, gs, TableChoiceKind::convert,     "korg2gs.cfg"},
    {korg, xg, TableChoiceKind::convert,     "korg2xg.cfg"},
    {korg, gm, TableChoiceKind::convert,     "korg2gm.cfg"},
    {xg,   xg, TableChoiceKind::alreadyMade, ""},
    {gm,   gm, TableChoiceKind::alreadyMade, ""},
    {gm2,  gm2, TableChoiceKind::alreadyMade, ""},
    {gm2,  xg, TableChoiceKind::convert,     "gm2toxg.cfg"},
    {gm2,  gs, TableChoiceKind::convert,     "gm2togs.cfg"},
    {gm2,  gm, TableChoiceKind::convert,     "gm2togm.cfg"},
    {gs,   gm2, TableChoiceKind::convert,    "gstogm2.cfg"},
    {xg,   gm2, TableChoiceKind::convert,    "xgtogm2.cfg"},
    {gm,   gm2, TableChoiceKind::convert,    "gmtogm2.cfg"},
    {korg, gm2, TableChoiceKind::noTable,    ""},
    {gs,   korg, TableChoiceKind::noTable,   ""},
    {maker41Model16, gs, TableChoiceKind::noTable, ""},
    {mixed, xg, TableChoiceKind::noTable,    ""},
    {mixed, mixed, TableChoiceKind::noTable, ""},
    {unknown, gs, TableChoiceKind::noTable,  ""},
  };
  // clang-format on
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(std::string(familyCode(c.detected)) + " to " + std::string(familyCode(c.destination)));
    const TableChoice choice = chooseShippedTable(c.detected, c.destination);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.name, c.name);
  }
}

// The list in the code and the cfg directory are kept by hand side by side, so they are checked in
// two steps: the same file names on both sides, then for each file the families that its own
// settings declare.
TEST(TableChoice, TheListOfShippedTablesIsTheLibrary) {
  namespace fs = std::filesystem;
  const std::string library = std::string(TONEWARP_SOURCE_DIR) + "/cfg";
  std::vector<std::string> listed, present;
  for (const ShippedTable& table : shippedTables()) listed.emplace_back(table.name);
  // Looks at the directory itself and not at subdirectories. Entries with another extension are
  // passed over, so other files may lie beside the tables.
  for (const fs::directory_entry& entry : fs::directory_iterator(library)) {
    if (entry.path().extension() == ".cfg") present.push_back(entry.path().filename());
  }
  // A directory iterator gives its entries in no specified order, so both lists are sorted before
  // they are compared.
  std::sort(listed.begin(), listed.end());
  std::sort(present.begin(), present.end());
  // Fails for a table that is listed but has no file, for a file that is not listed, and for a
  // name listed twice.
  EXPECT_EQ(listed, present);

  SettingsCache cache;
  for (const ShippedTable& table : shippedTables()) {
    SCOPED_TRACE(std::string(table.name));
    const std::string path = library + "/" + std::string(table.name);
    ASSERT_TRUE(cache.add(path));
    const SettingsCache::Entry* entry = cache.find(path);
    // Stops the test on a failed load, because the next lines follow entry->tables.
    ASSERT_EQ(entry->result, LoadResult::loaded);
    // The families in the list must be those the table itself states. If they drifted apart, a
    // table could be offered for a source or destination it was not written for.
    EXPECT_EQ(familyOfModule(entry->tables->source), table.source);
    EXPECT_EQ(familyOfModule(entry->tables->destination), table.destination);
  }
}

// A table is refused when the song holds a reset of some other family and none of the table's own
// source family. Part messages and bank numbers do not refuse a table. GM System On neither
// refuses one nor speaks for one: alone it leaves a GS table usable, and beside XG System On it
// does not save a GM table.
TEST(TableChoice, RefusesATableOnlyWhenTheSongHoldsAnotherFamilysReset) {
  const ModuleId gsSource{makerGs, 0}, xgSource{makerXg, 1}, gmSource{makerGm, 0}, korgSource{makerKorg, 4};
  // GM and GM2 share the maker and differ in the model only, so the guard must look at both. GM2
  // System On refuses the GM table but not this one.
  const ModuleId gm2Source{makerGm, modelGm2};
  struct GuardCase {
    const char* name;
    Bytes events;
    ModuleId source;
    bool refused;
  };
  // clang-format off
  const GuardCase cases[] = {
    {"XG song, GS table",                   gmOn + xgOn,            gsSource,   true},
    {"XG song, XG table",                   gmOn + xgOn,            xgSource,   false},
    {"XG song, GM table: GM System On vouches for nothing", gmOn + xgOn, gmSource, true},
    {"GM System On alone, GS table",        gmOn,                   gsSource,   false},
    {"GM System On alone, GM table",        gmOn,                   gmSource,   false},
    {"no reset, XG part messages and banks", xgPartMode + bankMsb(2, 127), gsSource, false},
    {"no reset at all",                     bankMsb(0, 8),          xgSource,   false},
    {"GS reset and XG System On, GS table", gsReset + xgOn,         gsSource,   false},
    {"GS reset and XG System On, XG table", gsReset + xgOn,         xgSource,   false},
    {"GS reset and XG System On, maker-42 table", gsReset + xgOn,   korgSource, true},
    {"GS reset with XG part messages (mixed), GS table", gsReset + xgPartMode, gsSource, false},
    {"GM2 System On, GS table",             gm2On,                  gsSource,   true},
    {"GM2 System On, GM table",             gm2On,                  gmSource,   true},
    {"GM2 System On, GM2 table",            gm2On,                  gm2Source,  false},
    {"GM2 System On and GM System On, GM2 table", gmOn + gm2On,     gm2Source,  false},
    {"GS reset, GM2 table",                 gsReset,                gm2Source,  true},
    {"GM System On alone, GM2 table",       gmOn,                   gm2Source,  false},
    {"model-16h data set, GS table",        model16,                gsSource,   true},
    {"maker-42 mode change, maker-42 table", korgMode,              korgSource, false},
    {"XG song, a source maker no family has", xgOn,                 ModuleId{0x7F, 0}, false},
    // A reset the converter does not replace refuses as one it does.
    {"XG System On of device 1, GS table",  xgOn1,                  gsSource,   true},
    {"GS reset on device 17, GS table",     gsReset11,              gsSource,   false},
    {"GS reset on device 17, XG table",     gsReset11,              xgSource,   true},
  };
  // clang-format on
  // The same from the resets a conversion notes as it goes (the guard of a
  // named table asks that), under empty settings.
  auto conversionFamilies = [](const Bytes& song) {
    // The request only points to these texts, to the song and to the output, so they have to live
    // until convertFile returns.
    const std::map<std::string, std::string, std::less<>> texts = {{"empty.cfg", ""}};
    std::vector<std::uint8_t> output;
    ConvertRequest request;
    // Only a name here, no such file is opened: the song is read from inputBytes.
    request.inputName = "song.mid";
    request.settings.oneFile = "empty.cfg";
    request.settings.texts = &texts;
    request.inputBytes = &song;
    request.outputBytes = &output;
    // The conversion is asked to report the reset families it meets, and the result's list is what
    // the guard is given below.
    request.resetFamilies = true;
    // A new state for each song, so nothing kept from an earlier conversion can affect the
    // families reported.
    auto state = std::make_unique<ConverterState>();
    return convertFile(*state, request).resetFamilies;
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The guard takes either a finished detection or a plain list of reset families. Both must
    // answer alike, or a table would be accepted or refused depending on which way the song was
    // examined.
    EXPECT_EQ(contradictsSource(detectModule(oneTrack(c.events)), c.source), c.refused);
    EXPECT_EQ(contradictsSource(conversionFamilies(oneTrack(c.events)), c.source), c.refused);
  }
  // The families stand in the order in which their resets appear, and GM System On is left out of
  // them, which is why it cannot affect the guard.
  const std::vector<ModuleFamily> families = resetFamilies(detectModule(oneTrack(gmOn + xgOn + gsReset)));
  EXPECT_EQ(families, (std::vector<ModuleFamily>{ModuleFamily::xg, ModuleFamily::gs}));
}

TEST(ModuleMessages, EveryResetBeginsWithOneOfTheResetHeads) {
  // The bodies of every reset kind, exact and not, and each of them with
  // every value at each of its first ten bytes and cut short at every
  // length: whatever classifyExclusive takes for a reset begins with a head
  // of resetMessageHeads, by which the converter passes the others by.
  // clang-format off
  const Bytes seeds[] = {
      hex("41 10 42 12 40 00 7F 00 41 F7"), hex("41 10 42 12 00 00 7F 01 00 F7"),
      hex("41 10 16 12 00 01 02 F7"),       hex("43 10 4C 00 00 7E 00 F7"),
      hex("43 10 4C 00 00 7F 00 F7"),       hex("7E 7F 09 01 F7"),
      hex("7E 7F 09 03 F7"),                hex("42 30 00 4E 01 F7"),
  };
  // clang-format on
  auto begins = [](const Bytes& body) {
    // The length goes along with the bytes because the shortened bodies may be shorter than a
    // head, down to no bytes at all.
    return std::any_of(resetMessageHeads.begin(), resetMessageHeads.end(), [&body](const BodyHead& head) {
      return head.begins(body.data(), static_cast<std::int32_t>(body.size()));
    });
  };
  // Counts the bodies that classifyExclusive took for resets, since the expectation in the loop is
  // reached only for those.
  int resets = 0;
  for (const Bytes& seed : seeds) {
    for (std::size_t at = 0; at < 10; ++at) {
      for (int value = 0; value < 256; ++value) {
        Bytes body = seed;
        // Shorter seeds are lengthened with F7 so that the changed byte exists. With a body of 6
        // bytes and at = 8, bytes 6 and 7 become F7 and byte 8 takes the value.
        if (at >= body.size()) body.resize(at + 1, 0xF7);
        body[at] = static_cast<std::uint8_t>(value);
        for (std::size_t length = 0; length <= body.size(); ++length) {
          const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
          // Only one direction is checked. A head may also match a message that is no reset, which
          // costs the converter a closer look; a reset without a matching head would be passed by
          // unnoticed.
          if (!isResetMessage(classifyExclusive(cut).kind)) continue;
          ++resets;
          EXPECT_TRUE(begins(cut)) << hexOf(cut);
        }
      }
    }
  }
  // Without this the test would also pass if classifyExclusive recognised no resets at all.
  EXPECT_GT(resets, 1000);
}

TEST(ModuleFamilyCodes, EveryCodeNamesItsFamilyAgain) {
  // Relies on the families being numbered from 0 without gaps, with moduleFamilyCount one past the
  // last. A family beyond that count would go untested.
  for (int i = 0; i < moduleFamilyCount; ++i) {
    const auto family = static_cast<ModuleFamily>(i);
    // familyOfCode returns an optional, and an empty one is unequal to every family, so an unknown
    // code fails here too. Two families sharing a code would fail as well, as a code leads back to
    // one family only.
    EXPECT_EQ(familyOfCode(familyCode(family)), family);
  }
  EXPECT_FALSE(familyOfCode("GS").has_value());
}

}  // namespace
}  // namespace tonewarp
