// tests/support/track_case.cpp
#include "support/track_case.h"

#include <gtest/gtest.h>

namespace tonewarp {

// Builds setups and runs one fixture: expectTrack appends the end-of-track event to both sides,
// wraps each in a file and compares whole files.
ConvertSetup withSettings(const std::string& settings, const ConvertOptions& options) {
  ConvertSetup setup;
  setup.settings = settings;
  setup.options = options;
  return setup;
}

ConvertOptions withOption(bool ConvertOptions::*option) {
  ConvertOptions options;
  options.*option = true;
  return options;
}

void expectTrack(const TrackCase& c, const ConvertOptions& options) {
  SCOPED_TRACE(c.name);
  const Converted got = convertBytes(smfFile({c.events + endOfTrack}), withSettings(c.settings, options));
  EXPECT_EQ(got.result.code, ResultCode::converted);
  // EXPECT, not ASSERT, so the bytes are shown as hex even when the code differs.
  EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
}

}  // namespace tonewarp
