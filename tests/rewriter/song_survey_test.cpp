// tests/rewriter/song_survey_test.cpp
// The survey of a song: its channels' part kinds and selections under the
// rules of each family, its exclusive messages by kind and its resets in the
// order of the song, and the count of selections a settings file has no
// entry for, which must agree with what a conversion under that file finds.
#include "rewriter/song_survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "rewriter/module_detection.h"
#include "settings/settings_reader.h"
#include "support/bytes.h"
#include "support/track_case.h"

namespace tonewarp {
namespace {

constexpr std::uint8_t none = unset;
SurveySelection normal(std::uint8_t msb, std::uint8_t lsb, std::uint8_t program, std::uint32_t count = 1) {
  return {{msb, lsb, program}, false, count};
}
SurveySelection rhythm(std::uint8_t msb, std::uint8_t lsb, std::uint8_t program, std::uint32_t count = 1) {
  return {{msb, lsb, program}, true, count};
}

// Channel 3: an XG drum kit by MSB 127, then a voice on MSB 0. Channel 11:
// program 16, made a rhythm part by the GS message, then program 25.
// Channel 12: MSB 120 (a GM2 rhythm part). Channel 10: program 8, no bank.
// Channel 1: a note before any program change; channel 2: silent.
const Bytes partsSong = smfFile({hex("00 B2 00 7F  00 C2 00  00 B2 00 00  00 C2 05 "
                                     "00 CA 10  00 F0 0A 41 10 42 12 40 1A 15 02 0F F7  00 CA 19 "
                                     "00 BB 00 78  00 20 00  00 CB 00 "
                                     "00 C9 08  00 90 3C 40  60 80 3C 00") +
                                 endOfTrack});

TEST(SongSurvey, PartKindsFollowTheRulesOfTheFamily) {
  using enum ModuleFamily;
  struct PartsCase {
    ModuleFamily rules;
    int channel;
    std::vector<SurveySelection> selections;
  };
  const std::vector<SurveySelection> channel11 = {normal(none, none, 16), rhythm(none, none, 16),
                                                  rhythm(none, none, 25)};
  // clang-format off
  const PartsCase cases[] = {
    {xg,   2,  {rhythm(127, none, 0), normal(0, none, 5)}},
    {gs,   2,  {normal(127, none, 0), normal(0, none, 5)}},
    {gm2,  2,  {normal(127, none, 0), normal(0, none, 5)}},
    {korg, 2,  {rhythm(127, none, 0), normal(0, none, 5)}},  // bank 127 holds kits on model 4
    {xg,   10, channel11},
    {gm,   10, channel11},                                   // the GS message counts in every family
    {gm2,  11, {rhythm(120, 0, 0)}},
    {xg,   11, {normal(120, 0, 0)}},
    {gs,   9,  {rhythm(none, none, 8)}},
    {gs,   0,  {normal(none, none, 0)}},                      // the first note selects program 0
    {gs,   1,  {}},
  };
  // clang-format on
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(std::string(familyCode(c.rules)) + " channel " + std::to_string(c.channel + 1));
    const SongSurvey survey = surveySong(partsSong, c.rules);
    EXPECT_EQ(survey.channels[static_cast<std::size_t>(c.channel)].selections, c.selections);
  }
  const SongSurvey xgSurvey = surveySong(partsSong, ModuleFamily::xg);
  EXPECT_TRUE(xgSurvey.channels[9].rhythmAtStart);
  EXPECT_FALSE(xgSurvey.channels[2].rhythmAtEnd);
  EXPECT_TRUE(xgSurvey.channels[10].rhythmAtEnd);
  EXPECT_EQ(xgSurvey.channels[10].rhythmPartMessages, 1u);
  EXPECT_EQ(xgSurvey.channels[0].notes, 1u);
  EXPECT_TRUE(xgSurvey.channels[0].used);
  EXPECT_FALSE(xgSurvey.channels[1].used);
}

TEST(SongSurvey, FollowsTheRulesOfTheDecidedFamily) {
  using enum ModuleFamily;
  const Bytes gsReset = hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7");
  const Bytes xgOn = hex("00 F0 08 43 10 4C 00 00 7E 00 F7");
  auto rulesOf = [](const Bytes& events) {
    return surveyRulesOf(detectModule(smfFile({events + endOfTrack})));
  };
  EXPECT_EQ(rulesOf(xgOn), xg);
  EXPECT_EQ(rulesOf(gsReset + xgOn), gs);  // mixed: the first family named
  EXPECT_EQ(rulesOf({}), gm);
  EXPECT_EQ(surveyRulesOf(detectModule(bytesOf("not a song"))), gm);
}

TEST(SongSurvey, CountsExclusiveMessagesAndListsTheResetsInTime) {
  using enum MessageKind;
  // Track 0: 240 beats per minute. Track 1: XG System On at tick 96, then
  // two GS rhythm-part messages and a message of no family. Track 2: GM
  // System On at tick 0.
  const Bytes song = smfFile({hex("00 FF 51 03 03 D0 90") + endOfTrack,
                              hex("60 F0 08 43 10 4C 00 00 7E 00 F7  00 F0 0A 41 10 42 12 40 1A 15 02 0F F7 "
                                  "00 F0 0A 41 10 42 12 40 12 15 00 19 F7  00 F0 03 7D 01 F7") +
                                  endOfTrack,
                              hex("00 F0 05 7E 7F 09 01 F7") + endOfTrack});
  const SongSurvey survey = surveySong(song, ModuleFamily::xg);
  EXPECT_EQ(survey.exclusive[static_cast<std::size_t>(xgSystemOn)], 1u);
  EXPECT_EQ(survey.exclusive[static_cast<std::size_t>(gsRhythmPart)], 2u);
  EXPECT_EQ(survey.exclusive[static_cast<std::size_t>(otherExclusive)], 1u);
  EXPECT_EQ(survey.exclusive[static_cast<std::size_t>(gmSystemOn)], 1u);
  EXPECT_EQ(survey.channels[1].rhythmPartMessages, 1u);
  EXPECT_FALSE(survey.channels[1].rhythmAtEnd);  // map 0: a normal part
  ASSERT_EQ(survey.resets.size(), 2u);
  EXPECT_EQ(survey.resetCount, 2u);
  EXPECT_EQ(survey.resets[0].kind, gmSystemOn);
  EXPECT_EQ(survey.resets[0].track, 2);
  EXPECT_EQ(survey.resets[1].kind, xgSystemOn);
  EXPECT_EQ(survey.resets[1].tick, 96);
  EXPECT_DOUBLE_EQ(survey.resets[1].seconds, 0.25);
}

// A maker-41 source with two tones and two kits, controller 32 read as 0.
const std::string gsSettings = settingsText({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,43,0",
    "[CC CHANGE]",
    "CC# 32, 32,  0,  0,0",
    "[ADJUST]",
    "TONE    ,    0,  0,  4,     0,   0,  0,  4 ,   0,   0,   0,   0",
    "TONE    ,    8,  0,  4,     0,   0, 32,  4 ,   0,   0,   0,   0",
    "[DRUMS]",
    "(DRUM   ,    0,  0,  0,     0, 127,  0,  0 ,   0,   0,   0,   0",
    "(DRUM   ,    0,  0, 16,     0, 127,  0, 16 ,   0,   0,   0,   0",
});

// Selections: 8/2/4 (found: LSB read as 0), 8/2/4 again, 0/0/40 (none),
// kits 16 (found) and 25 (none) on channel 10, program 4 made a rhythm part
// on channel 11 (none: no kit 4), and on channel 3 program 0 by its first
// note (none: no tone of program 0), then program 4 (found).
const Bytes fitSong = smfFile({hex("00 B0 00 08  00 20 02  00 C0 04  00 C0 04 "
                                   "00 B1 00 00  00 20 00  00 C1 28 "
                                   "00 C9 10  00 C9 19 "
                                   "00 CA 04  00 F0 0A 41 10 42 12 40 1A 15 02 0F F7 "
                                   "00 92 3C 40  00 C2 04  60 82 3C 00") +
                               endOfTrack});

TEST(SongSurvey, CountsTheSelectionsATableHasNoEntryFor) {
  auto tables = std::make_unique<ConversionTables>();
  RecordStorage storage(*tables);
  ASSERT_TRUE(storage.obtain());
  ASSERT_EQ(loadSettingsText(*tables, gsSettings), LoadResult::loaded);

  const SongSurvey survey = surveySong(fitSong, ModuleFamily::gs);
  const TableFit fit = unmatchedSelections(survey, *tables);
  EXPECT_EQ(fit.selections, 7u);  // 8/0/4, 0/0/40, kits 16, 25 and 4, 0/0/0, 0/0/4
  EXPECT_EQ(fit.unmatched, 4u);   // 0/0/40, kits 25 and 4, 0/0/0

  // A conversion under the same file finds entries for the same selections.
  ConversionReport report;
  ConvertSetup setup;
  setup.settings = gsSettings;
  setup.report = &report;
  ASSERT_EQ(convertBytes(fitSong, setup).result.code, ResultCode::converted);
  std::set<std::tuple<bool, int, int, int>> searched, missed;
  for (const auto& channel : report.selections) {
    for (const ChannelSelection& s : channel) {
      const auto key = std::make_tuple(s.rhythm, s.source.bankMsb, s.source.bankLsb, s.source.program);
      searched.insert(key);
      if (!s.found) missed.insert(key);
    }
  }
  EXPECT_EQ(fit.selections, searched.size());
  EXPECT_EQ(fit.unmatched, missed.size());

  // Tables without their records have no entries.
  ConversionTables bare;
  EXPECT_EQ(unmatchedSelections(survey, bare).unmatched, fit.selections);
}

}  // namespace
}  // namespace tonewarp
