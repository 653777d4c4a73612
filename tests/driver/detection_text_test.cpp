// tests/driver/detection_text_test.cpp
// How a detection reads on the console, in both languages: song times, each
// kind of evidence (a bank number and a part message name their channel),
// a mixed song, a song in which nothing was found, and the reset families a
// refusal names.
#include "driver/detection_text.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace tonewarp {

namespace {

constexpr ConsoleLanguage english = ConsoleLanguage::english;
constexpr ConsoleLanguage utf8 = ConsoleLanguage::japaneseUtf8;

TEST(DetectionText, SongTimesInMinutesSecondsAndMilliseconds) {
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {
      {0.0, "0:00.000"},   {0.0004, "0:00.000"},  {0.0005, "0:00.001"},
      {1.5, "0:01.500"},   {59.9996, "1:00.000"},  // rounded first: never 0:60.000
      {61.25, "1:01.250"}, {3600.0, "60:00.000"}, {-1.0, "0:00.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(songTime(c.seconds), c.shown);
  }
}

Evidence evidenceOf(MessageKind kind, std::int32_t track, double seconds, std::uint8_t channel = noChannel,
                    std::uint8_t value = 0) {
  Evidence e;
  e.kind = kind;
  e.track = track;
  e.seconds = seconds;
  e.channel = channel;
  e.value = value;
  e.count = 1;
  return e;
}

TEST(DetectionText, EachKindOfEvidence) {
  const struct {
    Evidence evidence;
    const char* english;
    const char* japanese;
  } cases[] = {
      {evidenceOf(MessageKind::gsReset, 0, 0.0), "GS reset at 0:00.000, track 1",
       "GS reset、0:00.000、トラック 1"},
      {evidenceOf(MessageKind::xgPart, 1, 0.5, 10), "XG part parameter for channel 11 at 0:00.500, track 2",
       "XG part parameter・Ch.11、0:00.500、トラック 2"},
      {evidenceOf(MessageKind::xgBank, 0, 1.0, 2, 127), "bank MSB 127 on channel 3 at 0:01.000, track 1",
       "バンク MSB 127・Ch.3、0:01.000、トラック 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(evidenceText(english, c.evidence), c.english);
    EXPECT_EQ(evidenceText(utf8, c.evidence), c.japanese);
  }
}

TEST(DetectionText, WholeDetections) {
  ModuleDetection mixed;
  mixed.family = ModuleFamily::mixed;
  mixed.evidence = {evidenceOf(MessageKind::xgSystemOn, 0, 0.0), evidenceOf(MessageKind::gsReset, 0, 2.0)};
  mixed.findings = {{ModuleFamily::xg, 0}, {ModuleFamily::gs, 1}};
  EXPECT_EQ(detectionText(english, mixed),
            "mixed: XG (XG System On at 0:00.000, track 1); GS (GS reset at 0:02.000, track 1)");
  EXPECT_EQ(detectionText(utf8, mixed),
            "複数の音源：XG（XG System On、0:00.000、トラック 1）；GS（GS reset、0:02.000、トラック 1）");

  ModuleDetection plain;  // General MIDI, for nothing was found
  plain.findings = {{ModuleFamily::gm, FamilyFinding::noEvidence}};
  EXPECT_EQ(detectionText(english, plain), "General MIDI (nothing of another module found)");
  ModuleDetection none;
  none.family = ModuleFamily::unknown;
  EXPECT_EQ(detectionText(english, none), "unknown (not a MIDI file)");

  // The families a refusal names: each reset family once, with its first
  // reset; GM System On is none of them.
  ModuleDetection stacked;
  stacked.family = ModuleFamily::xg;
  stacked.evidence = {evidenceOf(MessageKind::gmSystemOn, 0, 0.0), evidenceOf(MessageKind::xgPart, 0, 0.1, 0),
                      evidenceOf(MessageKind::xgAllParameterReset, 0, 0.2),
                      evidenceOf(MessageKind::xgSystemOn, 0, 0.3)};
  stacked.findings = {{ModuleFamily::xg, 2}};
  const std::vector<FamilyFinding> resets = resetFindings(stacked);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(familiesText(english, stacked, resets), "XG (XG All Parameter Reset at 0:00.200, track 1)");
}

}  // namespace

}  // namespace tonewarp
