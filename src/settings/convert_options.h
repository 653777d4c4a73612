// src/settings/convert_options.h
// The four conversion options, each on or off.
#pragma once

namespace tonewarp {

struct ConvertOptions {
  bool mergeRhythmToCh10 = false;    // /jv
  bool bankSelectException = false;  // /b
  bool pedalToNotes = false;         // /p
  bool keepMacBinary = false;        // /mac
};

}  // namespace tonewarp
