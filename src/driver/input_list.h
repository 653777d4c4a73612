// src/driver/input_list.h
// The songs of a run: every match of every input pattern of the command
// line, listed before the first one is read, so that no output or backup of
// the run is taken as an input. A file reached twice (by two patterns, or by
// two spellings of one name) is listed once: converted twice in place, it
// would lose its original to the first result. "-" is standard input. A
// pattern that matches nothing is said on standard error, and ends the run.
#pragma once

#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/platform.h"

namespace tonewarp {

// False, after its diagnostic, when no MIDI file is given or a pattern
// matches nothing.
bool listInputFiles(const Console& console, const CommandLine& line, std::vector<FoundFile>& inputs);

}  // namespace tonewarp
