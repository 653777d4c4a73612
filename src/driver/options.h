// src/driver/options.h
// The command line and the environment, read into one CommandLine record that
// lives for the whole run. Reading looks at the texts, and asks `probe` only
// about a name it cannot place by its extension; it prints nothing. What it
// passes over and the first usage error are recorded for the driver to report.
// Every option is one row of the option table in options.cpp: its long name,
// its letter, its old word, the value it takes, its help line and its effect.
// Arguments are read left to right:
// - "--" ends the options: every later argument is a file name, taken as it
//   is (never as a pattern);
// - "--NAME", "--NAME=VALUE": a long option (ASCII case ignored; a beginning
//   that names one option alone is enough), its value after "=" or in the
//   next argument;
// - "-" or "/" and a whole old word ("n", "cfg", "jv", ...; ASCII case
//   ignored), or "f" and an output name glued to it ("/fOUT.MID", "-fOUT.MID"),
//   which must have a MIDI extension (or be "-");
// - "-" and the whole name of a long option ("-dry-run", "-output=x.mid") is
//   a usage error that names the long option, never letters with a value;
// - "-X...": letters of short options, bundled ("-kq"); one that takes a value
//   takes the rest of the word or the next argument ("-ox.mid", "-o x.mid");
//   an output name glued to "o" must have a MIDI extension too ("-o-" is
//   standard output);
// - any other "-" word is a usage error, and so is a "/" word that is no path
//   (a path holds a further "/" or a dot);
// - "-" is standard input; "" is a usage error;
// - every other argument is a file name, taken by its extension (".mid",
//   ".midi", ".kar", ".smf", ".rmi", ".cfg", ".trk", ASCII case ignored); a
//   name with none of them is a MIDI file when `probe` finds one there
//   ("g.mi_"), a settings name NAME.cfg when it has no extension and names no
//   file ("gs2xg"), passed over when it names another file, and a usage error
//   when it names nothing.
// A value taken from the next argument may not look like an option ("-q");
// "--opt=VALUE" and "./-q" pass anything.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/named_file.h"
#include "driver/settings_library.h"
#include "rewriter/module_family.h"
#include "settings/convert_options.h"

namespace tonewarp {

// The first help, version, listing or usage error decides.
enum class Request { convert, help, version, listSettings, usageError };

enum class UsageError {
  none,
  unknownOption,          // "-x", "--frobnicate", "/x"
  gluedNameNotMidi,       // "-fout.txt", "-oout.txt": an output name glued to f or o that no MIDI file has
  longOptionWithOneDash,  // "-dry-run", "-output=x.mid": a long option's name after one dash
  ambiguousOption,        // "--re": more than one long option begins so
  missingValue,           // "-o" at the end of the line
  valueIsOption,          // "--report-json -q": the next argument is an option
  unexpectedValue,        // "--quiet=1"
  emptyName,              // "-o ''", "--output=", "-f"
  emptyArgument,          // ""
  badJobCount,            // "-j 0", "--jobs=many": a number of jobs from 1 to 64 is wanted
  noSuchArgument,         // "x.cgf": no such file, and no name of a kind the program takes
  secondSettings,         // "a.cfg b.cfg": one settings file is used
  checkNeedsSettings,     // "--check" and no settings or track file
  checkTakesSettings,     // "--check a.mid"
  standardInputTwice,     // "- -"
  standardInputUnnamed,   // "-" with -d or --template: no name to make one from
  standardOutputTaken,    // the converted song and --report-json=- both to standard output
  outputIsFolder,         // "-o out/": use -d
  badResetGap,            // "--reset-gap=-5": milliseconds from 0 to maxResetGapMs are wanted
  badFamily,              // "--to=sc55": a destination family gs, xg, gm or gm2 is wanted
  toWithSettings,         // "--to=xg gs2xg.cfg": --to chooses the settings file for each song
  identifyTakesSongs,     // "--identify gs2xg.cfg", "--identify -d out": a survey writes nothing
};

enum class OutputMode {
  inPlace,       // the default: the result takes the input's name (standard output for "-")
  toOutputName,  // /n, /f, -o, --new, --output ("-": standard output)
  toOutputDir,   // -d, --output-dir: the input's base name in outputDir
};

// An argument that is neither taken nor an error; the run goes on without it.
struct IgnoredArgument {
  std::string argument;  // "notes.txt", "songs/*.txt"
};

struct CommandLine {
  Request request = Request::convert;
  UsageError usageError = UsageError::none;
  std::vector<std::string> errorMarks;  // the names its message shows: the argument first, as given

  std::string settingsName;  // SMF_CONFIG, replaced by the settings argument
  // Every settings (".cfg", and NAME as NAME.cfg) and track assignment
  // (".trk") argument, in order, as it is looked up.
  std::vector<std::string> settingsArguments;
  std::string newMidDir;                        // SMF_NEWMIDDIR with "/" appended when it needs one
  OutputMode outputMode = OutputMode::inPlace;  // the last of /n, /f, -o, -d decides
  std::string outputName;                       // with toOutputName
  std::string outputDir;                        // with toOutputDir
  bool force = false;                           // --force: -d replaces files in its folder
  bool writeTemplate = false;                   // /cfg, --template
  bool replaceBackup = false;                   // --replace-backup: an existing backup may be removed
  bool report = false;                          // --report: a summary of each file after its line
  std::string reportJson;                  // --report-json=FILE: JSON Lines to FILE ("-": standard output)
  bool dryRun = false;                     // --dry-run: convert, but place nothing
  unsigned jobs = 1;                       // -j N, --jobs=N: files converted side by side
  bool keepGoing = false;                  // -k, --keep-going
  bool quiet = false;                      // -q, --quiet
  bool check = false;                      // --check: the settings files are checked, nothing converted
  bool standardInput = false;              // "-": the song is read from standard input
  ConvertOptions options;                  // /jv, /b, /p, /mac, --no-merge-rhythm, --add-reset, --reset-gap
  std::vector<std::string> inputPatterns;  // every MIDI file argument, in order ("-" for standard input)
  // Those from this index on came after "--": names, never patterns.
  std::size_t firstLiteralInput = static_cast<std::size_t>(-1);
  std::vector<IgnoredArgument> ignored;  // in order

  // --to=FAMILY: each song converted with the shipped settings file from the
  // family it was made for to this one (gm, gm2, gs or xg).
  std::optional<ModuleFamily> to;
  bool anySource = false;  // --any-source: a song that contradicts the settings' source is converted too
  bool identify = false;   // --identify: each song's family told, nothing converted or written

  // Of settingsArguments, the settings files and the track assignment files, each in order.
  std::vector<std::string> settingsFileArguments() const;
  std::vector<std::string> trackFileNames() const;

  // The converted song goes to standard output: "-" in place, or "-o -".
  bool songToStandardOutput() const {
    return (standardInput && outputMode == OutputMode::inPlace) ||
           (outputMode == OutputMode::toOutputName && outputName == "-");
  }
};

// `arguments` excludes the program name.
CommandLine readCommandLine(const std::vector<std::string>& arguments, const Environment& environment,
                            const FileProbe& probe);

// The help lines of the options, in the table's order, "--" last.
std::vector<HelpEntry> optionHelp();

// ".mid", ".midi", ".kar", ".smf" or ".rmi", ASCII case ignored.
bool hasMidiExtension(const std::string& name);

}  // namespace tonewarp
