// src/driver/batch.cpp
#include "driver/batch.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/interruption.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/placement.h"
#include "driver/platform.h"
#include "rewriter/event_loop.h"
#include "mapping/converter_state.h"
#include "settings/track_assignments.h"

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFatal = 1;
constexpr int exitSomeUnconverted = 2;  // the run finished, but some files were left as they were

// The outcome of one listed file: the run goes on after the first two.
enum class FileOutcome { converted, leftUnconverted, fatal };

class Batch {
 public:
  Batch(const Console& console, ConverterState& state, const CommandLine& line)
      : console_(console), state_(state), line_(line) {}

  // Reads the track assignment files, lists the inputs and converts them one
  // after the other. Returns the exit status.
  int run(const std::string& libraryDir);

 private:
  int loadTrackFiles(const std::string& libraryDir);
  int listInputs(std::vector<std::string>& inputs);
  FileOutcome convertOne(const std::string& inputName);
  FileOutcome placeOutput(const std::string& inputName, TempOutput& temp, const std::string& templateName,
                          TempOutput& templateTemp);
  FileOutcome endForLostConsole();

  const Console& console_;
  ConverterState& state_;
  CommandLine line_;
  TrackAssignments trackAssignments_;  // filled from the ".trk" arguments
  std::vector<FileId> backupsMade_;
  StopPoints stops_ = StopPoints::fromEnvironment();
  int fatalStatus_ = 0;
};

int Batch::loadTrackFiles(const std::string& libraryDir) {
  for (const std::string& trackFileName : line_.trackFileNames) {
    if (loadTrackAssignments(trackAssignments_, resolveInLibrary(trackFileName, libraryDir)) != LoadResult::loaded) {
      return fatalError(console_, ResultCode::badFileName, trackFileName);
    }
  }
  // The settings files a track assignment file names are looked up the same way.
  TrackAssignments& assignments = trackAssignments_;
  for (int track = 0; track < assignments.trackSettingsCount; ++track) {
    assignments.trackSettings[track] = resolveInLibrary(assignments.trackSettings[track], libraryDir);
  }
  return exitSuccess;
}

// Every match of every pattern is listed before the first conversion, so that
// no output or backup of this run is taken as an input. A file reached twice
// (by two patterns, or by two spellings of one name) is listed once: converted
// twice in place, it would lose its original to the first result.
int Batch::listInputs(std::vector<std::string>& inputs) {
  if (line_.inputPatterns.empty()) return fatalError(console_, ResultCode::badFileName, "");
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& pattern : line_.inputPatterns) {
    const std::vector<std::string> matches = findMatchingFiles(pattern);
    if (matches.empty()) return fatalError(console_, ResultCode::badFileName, pattern);
    for (const std::string& name : matches) {
      FileId id;
      if (!identifyFile(name, id) || !seen.insert({id.device, id.inode}).second) continue;
      inputs.push_back(name);
    }
  }
  return exitSuccess;
}

// The console went away (a closed pipe, a full disk): with SIGPIPE ignored,
// writes to it fail instead of killing the run, and the run ends cleanly
// before it places anything more.
bool consoleLost(const Console& console) { return std::ferror(console.out) != 0; }

// The template of a conversion is written to a temporary name beside its
// final one and renamed into place once the output is in place, so that a
// failed run never removes, and a run never writes through, a NAME.GFC that
// it did not make. False when the temporary file cannot be made.
bool prepareTemplate(const std::string& templateName, TempOutput& templateTemp) {
  if (!templateTemp.createBeside(templateName, defaultFilePermissions())) return false;
  ::close(templateTemp.releaseDescriptor());  // the template writer opens it by name
  return true;
}

FileOutcome Batch::convertOne(const std::string& inputName) {
  const std::string templateName = line_.writeTemplate ? templateNameOf(inputName) : std::string();

  // The temporary output is made beside the file it will replace, so that a
  // rename puts it there; in place it gets the input's permission bits.
  TempOutput temp;
  if (line_.inPlace) {
    mode_t mode = 0644;
    permissionsOf(inputName, mode);
    if (!temp.createBeside(inputName, mode)) {
      printWarning(console_, Text::noTemporaryFile, inputName);
      return FileOutcome::leftUnconverted;
    }
  } else {
    mode_t mode = 0;
    if (!permissionsOf(line_.outputName, mode)) mode = defaultFilePermissions();
    if (!temp.createBeside(line_.outputName, mode)) {
      fatalStatus_ = fatalError(console_, ResultCode::badMidiFile, line_.outputName);
      return FileOutcome::fatal;
    }
  }
  stops_.passed();

  printConversionStart(console_, inputName);
  if (consoleLost(console_)) return endForLostConsole();
  TempOutput templateTemp;
  if (!templateName.empty()) {
    if (!prepareTemplate(templateName, templateTemp)) {
      fatalStatus_ = fatalError(console_, ResultCode::templateUnwritable, templateName);
      return FileOutcome::fatal;
    }
    stops_.passed();
  }
  ConvertRequest request;
  request.inputName = inputName;
  request.tempOutputName = temp.name();
  request.settings.oneFile = line_.settingsName;
  // One settings file for all tracks when its name ends in ".cfg"; otherwise
  // each track takes the file its track assignment names.
  if (!hasExtension(line_.settingsName, ".cfg")) request.settings.perTrack = &trackAssignments_;
  request.templateName = templateTemp.name();
  request.options = line_.options;
  std::chrono::steady_clock::time_point flushed = std::chrono::steady_clock::now();
  request.progress = [this, &flushed](int percent) {
    printProgress(console_, percent, flushed);
    stops_.passed();
  };
  const ConvertResult result = convertFile(state_, request, temp.releaseDescriptor());
  if (isFatal(result.code)) {
    temp.discard();
    templateTemp.discard();
    const bool templateFailed = result.code == ResultCode::templateUnwritable;
    fatalStatus_ = fatalError(console_, result.code, templateFailed ? templateName : result.failedName);
    return FileOutcome::fatal;
  }
  stops_.passed();
  printConversionDone(console_);
  if (consoleLost(console_)) return endForLostConsole();
  if (result.cutTrack != ConvertResult::noCutTrack) {
    printWarning(console_, Text::inputCutShort, inputName, std::to_string(result.cutTrack + 1));
  }

  const FileOutcome placed = placeOutput(inputName, temp, templateName, templateTemp);
  if (placed != FileOutcome::converted) return placed;
  if (result.code == ResultCode::convertedSharedChannel) printSharedChannelWarning(console_);
  return FileOutcome::converted;
}

FileOutcome Batch::endForLostConsole() {
  fatalStatus_ = exitFatal;
  return FileOutcome::fatal;  // the temporary files go with their TempOutputs
}

// The output takes its place, then the template; each temporary file is
// marked kept right after its rename, with stops held back until then, so
// that a stop never removes a file that has its final name nor leaves one
// that has not.
FileOutcome Batch::placeOutput(const std::string& inputName, TempOutput& temp,
                               const std::string& templateName, TempOutput& templateTemp) {
  const InterruptsHeld held;
  FileOperations operations;
  operations.afterStep = [this] { stops_.passed(); };
  if (line_.inPlace) {
    const Placement placement =
        placeInPlace(inputName, temp.name(), backupsMade_, line_.replaceBackup, operations);
    if (placement != Placement::placed) {
      temp.discard();
      templateTemp.discard();
      const std::string backupName = backupNameOf(inputName);
      switch (placement) {
        case Placement::backupExists:
          printWarning(console_, Text::backupExists, inputName, backupName);
          break;
        case Placement::backupMadeThisRun:
          printWarning(console_, Text::backupMadeThisRun, inputName, backupName);
          break;
        case Placement::replaceFailed:
          printWarning(console_, Text::replaceFailed, inputName);
          break;
        default:
          printWarning(console_, Text::backupFailed, inputName, backupName);
          break;
      }
      return FileOutcome::leftUnconverted;
    }
  } else if (!placeCopy(temp.name(), line_.outputName, operations)) {
    temp.discard();
    templateTemp.discard();
    fatalStatus_ = fatalError(console_, ResultCode::badMidiFile, line_.outputName);
    return FileOutcome::fatal;
  }
  temp.keep();

  if (!templateName.empty()) {
    if (::rename(templateTemp.name().c_str(), templateName.c_str()) != 0) {
      templateTemp.discard();
      fatalStatus_ = fatalError(console_, ResultCode::templateUnwritable, templateName);
      return FileOutcome::fatal;
    }
    templateTemp.keep();
    stops_.passed();
  }
  return FileOutcome::converted;
}

int Batch::run(const std::string& libraryDir) {
  line_.settingsName = resolveInLibrary(line_.settingsName, libraryDir);
  if (const int status = loadTrackFiles(libraryDir); status != exitSuccess) return status;

  std::vector<std::string> inputs;
  if (const int status = listInputs(inputs); status != exitSuccess) return status;

  bool someUnconverted = false;
  for (const std::string& inputName : inputs) {
    switch (convertOne(inputName)) {
      case FileOutcome::converted:
        break;
      case FileOutcome::leftUnconverted:
        someUnconverted = true;
        break;
      case FileOutcome::fatal:
        return fatalStatus_;
    }
  }
  return someUnconverted ? exitSomeUnconverted : exitSuccess;
}


int runWithConsole(const Console& console, int argc, char** argv) {
  // Everything of the run lives here, on the heap: the tables are large.
  const std::unique_ptr<ConverterState> state(new (std::nothrow) ConverterState);
  if (state == nullptr) return fatalError(console, ResultCode::outOfMemory, "");

  printBanner(console);
  if (argc < 2) {
    printUsage(console);
    return exitSuccess;
  }
  const Environment environment = readEnvironment();
  const CommandLine line = readCommandLine(std::vector<std::string>(argv + 1, argv + argc), environment);
  switch (line.request) {
    case Request::help:
      printUsage(console);
      return exitSuccess;
    case Request::version:
      return exitSuccess;
    case Request::convert:
      break;
  }
  Batch batch(console, *state, line);
  return batch.run(environment.libraryDir);
}

}  // namespace

int runTonewarp(int argc, char** argv) {
  installInterruptHandling();
  Console console;
  console.encoding = consoleUsesUtf8() ? ConsoleEncoding::utf8 : ConsoleEncoding::shiftJis;
  // Memory that cannot be had ends the run with message 5, as at start-up;
  // the conversion itself reports it as its result.
  try {
    return runWithConsole(console, argc, argv);
  } catch (const std::bad_alloc&) {
    return fatalError(console, ResultCode::outOfMemory, "");
  }
}
