// src/driver/options.h
// The command line and the environment, read into one CommandLine record that
// lives for the whole run. Reading is pure: it looks at the texts only, opens
// nothing and prints nothing; what it ignores and the first usage error are
// recorded for the driver to report. Arguments are read left to right:
// - "--" ends the options; every later argument is a file name, taken as it
//   is (never as a pattern);
// - "--NAME", "--NAME=VALUE": a long option (ASCII case ignored; a beginning
//   that names one option alone is enough), its value after "=" or in the next
//   argument;
// - "-" or "/" and an option word of the old interface ("n", "cfg", ...; ASCII
//   case ignored), or an /f name;
// - "-X": a short option (-o NAME, -d DIR, -j N, -k, -q), the value in the same
//   argument or the next one;
// - any other "-" argument is a usage error; any other "/" argument is an
//   absolute path when it holds a further "/" or a dot, else an unknown word;
// - every other argument is a file name, taken by its extension (".mid",
//   ".midi", ".kar", ".smf", ".rmi", ".cfg", ".trk", ASCII case ignored) or ignored.
#pragma once

#include <string>
#include <vector>

#include "settings/convert_options.h"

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

// The first help, version or usage error decides.
enum class Request { convert, help, version, usageError };

enum class UsageError {
  none,
  unknownOption,    // "-x", "--frobnicate"
  ambiguousOption,  // "--keep": more than one long option begins so
  missingValue,     // "-o" at the end of the line
  unexpectedValue,  // "--quiet=1"
  emptyName,        // "-f", "--output=", "-d ''"
  badJobCount,      // "-j 0", "--jobs=many": a number of jobs from 1 to 64 is wanted
  badResetGap,      // "--reset-gap=-5": milliseconds from 0 to maxResetGapMs are wanted
};

enum class OutputMode {
  inPlace,       // the default: the result takes the input's name
  toOutputName,  // /n, /f, -o, --new, --output
  toOutputDir,   // -d, --output-dir: the input's base name in outputDir
};

// An argument that is neither taken nor an error; the run goes on without it.
struct IgnoredArgument {
  enum class Kind { optionWord, unknownFile } kind;  // "/nx"; "song", "a.GFC"
  std::string argument;
};

struct CommandLine {
  Request request = Request::convert;
  UsageError usageError = UsageError::none;
  std::string errorArgument;  // the argument of the usage error, as given

  std::string settingsName;                     // SMF_CONFIG, replaced by each ".cfg" argument
  std::string newMidDir;                        // SMF_NEWMIDDIR with "/" appended when it needs one
  OutputMode outputMode = OutputMode::inPlace;  // the last of /n, /f, -o, -d decides
  std::string outputName;                       // with toOutputName
  std::string outputDir;                        // with toOutputDir
  bool writeTemplate = false;                   // /cfg, --template
  bool replaceBackup = false;                   // --replace-backup: an existing backup may be removed
  bool report = false;                          // --report: a summary of each file after its line
  std::string reportJson;                  // --report-json=FILE: JSON Lines to FILE ("-": standard output)
  bool dryRun = false;                     // --dry-run: convert, but place nothing
  unsigned jobs = 1;                       // -j N, --jobs=N: files converted side by side
  bool keepGoing = false;                  // -k, --keep-going
  bool quiet = false;                      // -q, --quiet
  bool check = false;                      // --check: the settings files are checked, nothing converted
  ConvertOptions options;                  // /jv, /b, /p, /mac, --no-merge-rhythm, --add-reset, --reset-gap
  std::vector<std::string> inputPatterns;  // every MIDI file argument, in order
  // Those from this index on came after "--": names, never patterns.
  std::size_t firstLiteralInput = static_cast<std::size_t>(-1);
  std::vector<std::string> trackFileNames;  // every ".trk" argument, in order
  std::vector<std::string> checkNames;      // every ".cfg" and ".trk" argument, in order
  std::vector<IgnoredArgument> ignored;     // in order
};

// `arguments` excludes the program name.
CommandLine readCommandLine(const std::vector<std::string>& arguments, const Environment& environment);

// ".mid", ".midi", ".kar", ".smf" or ".rmi", ASCII case ignored.
bool hasMidiExtension(const std::string& name);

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

}  // namespace tonewarp
