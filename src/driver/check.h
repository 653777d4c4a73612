// src/driver/check.h
// --check: reads each settings file named on the command line (and each one a
// track assignment file names) with the program's own reader and reports the
// lines that do not do what their author probably meant, one finding a line
// in the form "FILE:LINE: reason" followed by the line's text, indented; then
// a summary of each file's tables. The reasons are the reader's own, in
// English. Nothing is converted and no file is written.
#pragma once

#include "driver/messages.h"
#include "driver/options.h"

namespace tonewarp {

// Returns the exit status: 0 when no file has a finding, 1 when one has, 2
// when a file cannot be read.
int runCheck(const Console& console, const CommandLine& line, const Environment& environment);

}  // namespace tonewarp
