// tests/mapping/fuzz_regressions_test.cpp
// Faults the fuzz targets found in the channel message handlers, each kept as
// the smallest fixture that shows it.
#include <gtest/gtest.h>

#include <string>

#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// A bank or program of 128 or more in the settings (-1 reads as 255) was written
// as it was and became a status byte in the middle of the track.
TEST(FuzzRegressions, SettingsBanksAndProgramsStayDataBytes) {
  struct Case {
    const char* name;
    const char* tone;
    Bytes events, expected;
  };
  // clang-format off
  const Case cases[] = {
    {"destination bank and program -1, -8 and 200 are limited to 127",
     "TONE,0,0,5,0,-1,-8,200,0,0,0,0",
     hex("00 C0 05"),
     hex("00 B0 00 7F 00 20 7F 00 C0 7F")},
    {"the source bank -1 of the entry selected before is the default bank",
     "TONE,-1,-1,5,0,0,0,6,0,0,0,0",
     hex("00 C0 05  00 C0 09"),
     hex("00 B0 00 00 00 20 00 00 C0 06  00 B0 00 7F 00 20 7F 00 C0 09")},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got =
        convertBytes(smfFile({c.events + endOfTrack}), withSettings(settingsText({"[ADJUST]", c.tone})));
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
  }
}

}  // namespace

}  // namespace tonewarp
