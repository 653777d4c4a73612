// src/driver/settings_list.h
// --list-settings: the settings files of the library, folder by folder in the
// order they are searched, each with the one line that describes it (the
// first comment line of the file, without its name), on standard output.
#pragma once

#include <string>
#include <vector>

#include "driver/messages.h"

namespace tonewarp {

// "; gs2xg.cfg: TONEWARP settings for songs made for a GS module ..." ->
// "songs made for a GS module ...": a first line that is a comment, without
// the file's name and the words every shipped file begins with; empty when the
// first line is no comment.
std::string settingsDescription(const std::string& firstLine, const std::string& fileName);

// Returns the exit status: 0 when a library folder was found, 1 when none.
int listSettings(const Console& console, const std::vector<std::string>& libraryDirs);

}  // namespace tonewarp
