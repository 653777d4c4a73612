// src/driver/settings_library.h
// Where settings and track assignment files are found: the environment the
// program starts in (SMF_CONFIG, SMF_NEWMIDDIR and the library folders, read
// once), the lookup of a name in the settings library, and what is said when
// a file found so cannot be read. Only explainLookup prints.
#pragma once

#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/report.h"
#include "settings/load_result.h"

namespace tonewarp {

// What the environment contributes, read once at start-up.
struct Environment {
  std::string settings;   // SMF_CONFIG: the default settings file
  std::string newMidDir;  // SMF_NEWMIDDIR: the directory of the /n output
  // The settings library, searched in order: TONEWARP_SETTINGS_DIR alone when
  // it is set and not empty; otherwise ../share/tonewarp/cfg beside the
  // directory of the running program, then the path configured at build time.
  std::vector<std::string> libraryDirs;
};

Environment readEnvironment();
// The library directories for a TONEWARP_SETTINGS_DIR value, the running
// program's path and the configured path (each may be empty).
std::vector<std::string> settingsLibraryDirs(const std::string& variable, const std::string& programPath,
                                             const std::string& configured);

// Where a settings or track assignment name leads.
struct LibraryLookup {
  std::string given;               // the name as given
  std::string path;                // the name to open
  std::vector<std::string> tried;  // every place looked at, in order
};

// A settings or track assignment name that does not exist as given and has no
// directory part is looked for in each library directory in turn, first as it
// is spelt, then ignoring ASCII case; the first file found is the path to
// open, the name unchanged when none is.
LibraryLookup lookUpInLibrary(const std::string& name, const std::vector<std::string>& libraryDirs);
// A shipped settings file (--to, --identify): looked for in the library
// alone, never in the current directory, so that it is always the library's.
// Not found, the path is the first place tried (empty with no library), which
// does not open.
LibraryLookup lookUpShipped(const std::string& name, const std::vector<std::string>& libraryDirs);

// Why a settings or track assignment file could not be read, on standard
// error: the system's reason, or that it is no regular file, and every place
// it was looked for. Returns the diagnostics printed, in order.
std::vector<Diagnostic> explainLookup(const Console& console, const LibraryLookup& lookup, LoadResult load);

}  // namespace tonewarp
