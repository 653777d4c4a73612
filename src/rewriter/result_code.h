// src/rewriter/result_code.h
// The result of one conversion, named for what happened. -1 and -2: the file
// was converted. -3 and -4: there was nothing to convert, and the input is to
// be left as it is with a warning; the run goes on. 0 and above is fatal:
// the driver prints the one message of that code (its own text for each; 0
// to 6 are the numbers of the old message list, in which 6 was the FORMAT 1
// warning, so a code is not a row of the message table). The core returns it;
// only the driver prints. Every other operation returns a named result of its
// own (LoadResult, TemplateResult, TrackHeader).
#pragma once

#include <cstdint>
#include <string>

namespace tonewarp {

enum class ResultCode : std::int16_t {
  noTrack = -4,        // a whole header chunk, but not one track chunk
  noWholeHeader = -3,  // "MThd" and less than the rest of its chunk
  // converted; a channel's selection changes in one track while another plays it
  convertedSharedChannel = -2,
  converted = -1,
  badFileName = 0,         // raised by the driver only
  settingsUnreadable = 1,  // a settings file cannot be opened or read
  inputUnreadable = 2,     // the input file cannot be opened or read
  notAMidiFile = 3,        // no SMF at the start, nor after a MacBinary header
  noHeaderChunk = 4,       // the input does not begin with a header chunk
  outOfMemory = 5,         // the tone and drum kit records cannot be had
  templateUnwritable = 6,  // the settings template cannot be written
  outputUnwritable = 7,    // the output (its temporary file) cannot be made or written
  trackTooLong = 8,        // a track grows past what its four length bytes hold
  rmidTooLong = 9,         // the SMF grows past what the sizes of its RMID envelope hold
};

constexpr bool isFatal(ResultCode code) { return static_cast<int>(code) >= 0; }
constexpr bool isConverted(ResultCode code) {
  return code == ResultCode::converted || code == ResultCode::convertedSharedChannel;
}

// What failed, the name of the file it concerns, and the system's reason
// taken at the call that failed (the errno; 0: none, the failure is the
// file's content). It travels up as a value: nothing reads errno later.
struct Failure {
  ResultCode code = ResultCode::converted;
  std::string name;
  int systemError = 0;
};

}  // namespace tonewarp
