// src/rewriter/result_code.h
// The result of one conversion. Negative is success; 0 and above is fatal and
// selects the one message the driver prints (its index in the message table,
// except 6, whose table entry is the FORMAT 1 warning: a template that cannot be
// written has a message of its own). The core returns it; only the driver prints.
#pragma once

#include <cstdint>

enum class ResultCode : std::int16_t {
  convertedSharedChannel = -2,  // converted; a channel carries messages in several tracks
  converted = -1,
  badFileName = 0,         // raised by the driver only
  settingsUnreadable = 1,  // a settings file cannot be opened
  inputUnreadable = 2,     // the input file cannot be opened
  badMidiFile = 3,         // temporary output unusable, or no SMF after a MacBinary header
  noHeaderChunk = 4,       // the input does not begin with a header chunk
  outOfMemory = 5,         // the tone and drum kit records cannot be had
  templateUnwritable = 6,  // the settings template cannot be written
};

constexpr bool isFatal(ResultCode code) { return static_cast<int>(code) >= 0; }
