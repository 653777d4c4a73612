// tests/support/track_case.h
// The shape of most conversion fixtures: one track in, one track out, under a
// settings text and options. The whole output file is compared, so framing and
// track lengths are checked with every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/conversion.h"

namespace tonewarp {

inline const Bytes endOfTrack = hex("00 FF 2F 00");

struct TrackCase {
  const char* name;
  std::string settings;  // settings file text
  Bytes events;          // one track, without its end-of-track event
  Bytes expected;        // the converted track, without its end-of-track event
};

ConvertSetup withSettings(const std::string& settings, const ConvertOptions& options = {});
// Options with one option on.
ConvertOptions withOption(bool ConvertOptions::*option);

// Converts the case's track as a format 0 file and expects it converted to
// the expected track.
void expectTrack(const TrackCase& c, const ConvertOptions& options = {});

template <std::size_t N>
void expectTracks(const TrackCase (&cases)[N], const ConvertOptions& options = {}) {
  for (const TrackCase& c : cases) expectTrack(c, options);
}

}  // namespace tonewarp
