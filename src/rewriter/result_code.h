// src/rewriter/result_code.h
// The result of one conversion. Negative is success; 0 and above is fatal, and
// the driver prints the one message of that code (its own text for each; the
// numbers are those of the old message list, in which 6 was the FORMAT 1
// warning, so a code is not a row of the message table). The core returns it;
// only the driver prints. Every other operation returns a named result of its
// own (LoadResult, TemplateResult, TrackHeader).
#pragma once

#include <cstdint>

namespace tonewarp {

enum class ResultCode : std::int16_t {
  convertedSharedChannel =
      -2,  // converted; a channel's selection changes in one track while another plays it
  converted = -1,
  badFileName = 0,         // raised by the driver only
  settingsUnreadable = 1,  // a settings file cannot be opened
  inputUnreadable = 2,     // the input file cannot be opened
  badMidiFile = 3,         // no SMF after a MacBinary header, or the output (a temporary
                           // file, an RMID envelope) cannot be made or written, a track
                           // too long for its length field included
  noHeaderChunk = 4,       // the input does not begin with a header chunk
  outOfMemory = 5,         // the tone and drum kit records cannot be had
  templateUnwritable = 6,  // the settings template cannot be written
};

constexpr bool isFatal(ResultCode code) { return static_cast<int>(code) >= 0; }

}  // namespace tonewarp
