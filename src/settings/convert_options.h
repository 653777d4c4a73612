// src/settings/convert_options.h
// The four conversion options. Each flag holds -1 while its option is not
// given and 0 once it is: test with isOn(), never with `if (flag)`.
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
};

}  // namespace tonewarp
