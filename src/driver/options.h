// src/driver/options.h
// The command line and the environment, read into one CommandLine record that
// lives for the whole run. Reading is pure: it looks at the texts only, opens
// nothing and prints nothing. Arguments are read left to right; an option
// begins with "-", or with "/" when what follows is an option word or an /f
// name (any other argument beginning with "/" is an absolute path); every other
// argument is a file name, taken by its extension (".cfg", ".mid" or ".rmi",
// ".trk", ASCII case ignored) or ignored.
#pragma once

#include <string>
#include <vector>

#include "settings/convert_options.h"

// What the environment contributes, read once at start-up.
struct Environment {
  std::string settings;    // SMF_CONFIG: the default settings file
  std::string newMidDir;   // SMF_NEWMIDDIR: the directory of the /n output
  std::string libraryDir;  // the settings library (TONEWARP_SETTINGS_DIR, or the installed one)
};

Environment readEnvironment();

enum class Request { convert, help, version };

struct CommandLine {
  Request request = Request::convert;  // the first help or version argument decides
  std::string settingsName;            // SMF_CONFIG, replaced by each ".cfg" argument
  std::string newMidDir;               // SMF_NEWMIDDIR with "/" appended when it needs one
  std::string outputName;              // copy mode's target (/n, /f)
  bool inPlace = true;                 // cleared by /n and /f
  bool writeTemplate = false;          // /cfg
  bool replaceBackup = false;          // --replace-backup: an existing backup may be removed
  ConvertOptions options;              // /jv, /b, /p, /mac
  std::vector<std::string> inputPatterns;   // every ".mid" and ".rmi" argument, in order
  std::vector<std::string> trackFileNames;  // every ".trk" argument, in order
};

// `arguments` excludes the program name.
CommandLine readCommandLine(const std::vector<std::string>& arguments, const Environment& environment);

// A settings or track assignment name that does not exist as given and has no
// directory part is looked for in the settings library, first as it is spelt,
// then ignoring ASCII case; the library's path is returned when it is found
// there, the name unchanged otherwise.
std::string resolveInLibrary(const std::string& name, const std::string& libraryDir);
