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
// patterns. "-" is standard input. A name or a pattern that finds no file is
// said on standard error, and ends the run; with --keep-going it is a failed
// file of the conversion instead, in its place among the others.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/platform.h"

namespace tonewarp {

// What is said of a name or a pattern that found no file, and the code of
// its report ("input_unreadable", "no_match").
struct ListingFailure {
  Text text;
  std::vector<std::string> marks;
  const char* code;
};

// False, after its diagnostic, when no MIDI file is given or a name or a
// pattern finds no file. With `failures` (a conversion with --keep-going),
// such a name or pattern is listed instead, in its place, as a FoundFile
// that is not `found`, and what is said of it goes into `failures` (one
// entry per input, empty for the others) to be said in its turn.
bool listInputFiles(const Console& console, const CommandLine& line, std::vector<FoundFile>& inputs,
                    std::vector<std::optional<ListingFailure>>* failures = nullptr);

}  // namespace tonewarp
