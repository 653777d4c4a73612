// src/driver/input_list.h
// The songs of a run: every match of every input pattern of the command
// line, listed before the first one is read, so that no output or backup of
// the run is taken as an input. A name given twice (by two patterns, or in
// two spellings: "a.mid" and "./a.mid") is listed once: converted twice in
// place, it would lose its original to the first result. Two names of one
// file (hard links) are two inputs, each converted and backed up under its
// own name; only a file of one name reached by two (a file system that
// ignores case) is listed once. A symbolic link is no name of its file: in
// place, a link to a file that another listed name reaches is left out, and
// said on standard error, so that the file is converted once, under a name
// that is no link when there is one (converted through the link as well,
// the second conversion would be of the first's result, and the link's
// backup would lead to it). The arguments after "--" are names, never
// patterns. "-" is standard input. A pattern that matches nothing is said on
// standard error, and ends the run.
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
