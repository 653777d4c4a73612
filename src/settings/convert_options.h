// src/settings/convert_options.h
// The conversion options, each on or off, and the one number among them.
#pragma once

#include <cstdint>

namespace tonewarp {

struct ConvertOptions {
  bool mergeRhythmToCh10 = false;    // /jv
  bool bankSelectException = false;  // /b
  bool pedalToNotes = false;         // /p
  bool keepMacBinary = false;        // /mac
  // --no-merge-rhythm: a General MIDI destination keeps rhythm parts on their
  // own channels (it merges them into channel 10 otherwise).
  bool keepRhythmApart = false;
  // --add-reset: a song that sends no reset before its first channel message
  // gets the destination's reset at tick 0 of its first track.
  bool addReset = false;
  // --reset-gap=MS: after every reset the output holds, each track's next
  // event comes at least this many milliseconds later; 0 is off.
  std::int16_t resetGapMs = 0;
};
constexpr std::int16_t maxResetGapMs = 10000;

}  // namespace tonewarp
