// src/settings/convert_options.h
// The conversion options. Each flag holds -1 while its option is not given
// and 0 once it is: test with isOn(), never with `if (flag)`.
#pragma once

#include <cstdint>

namespace tonewarp {

constexpr std::int16_t optionOff = -1;
constexpr std::int16_t optionOn = 0;
constexpr bool isOn(std::int16_t flag) { return flag == optionOn; }

struct ConvertOptions {
  std::int16_t mergeRhythmToCh10 = optionOff;    // /jv
  std::int16_t bankSelectException = optionOff;  // /b
  std::int16_t pedalToNotes = optionOff;         // /p
  std::int16_t keepMacBinary = optionOff;        // /mac
  // --no-merge-rhythm: a General MIDI destination keeps rhythm parts on their
  // own channels (it merges them into channel 10 otherwise).
  std::int16_t keepRhythmApart = optionOff;
  // --add-reset: a song that sends no reset before its first channel message
  // gets the destination's reset at tick 0 of its first track.
  std::int16_t addReset = optionOff;
  // --reset-gap=MS: after every reset the output holds, each track's next
  // event comes at least this many milliseconds later; 0 is off.
  std::int16_t resetGapMs = 0;
};
constexpr std::int16_t maxResetGapMs = 10000;

}  // namespace tonewarp
