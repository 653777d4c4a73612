// src/driver/batch.cpp
#include "driver/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/check.h"
#include "driver/interruption.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/placement.h"
#include "driver/report.h"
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

// Where the result of one input and its template go.
struct Target {
  std::string outputName;    // the result's final name: the input's own in place
  std::string templateName;  // empty: none
};

bool contains(const std::vector<FileId>& ids, const FileId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string inDirectory(const std::string& dir, std::string_view name) {
  return (dir.back() == '/' ? dir : dir + "/") + std::string(name);
}

// The folder a file is made in, as the user would name it.
std::string folderOf(const std::string& path) {
  std::string dir(directoryPart(path));
  if (dir.size() > 1) dir.pop_back();
  return dir.empty() ? std::string(".") : dir;
}

Text usageErrorText(UsageError error) {
  switch (error) {
    case UsageError::ambiguousOption: return Text::ambiguousOption;
    case UsageError::missingValue: return Text::missingValue;
    case UsageError::unexpectedValue: return Text::unexpectedValue;
    case UsageError::emptyName: return Text::emptyName;
    case UsageError::unknownOption:
    case UsageError::none:
      break;
  }
  return Text::unknownOption;
}

class Batch {
 public:
  Batch(const Console& console, ConverterState& state, const CommandLine& line, const Environment& environment)
      : console_(console), state_(state), line_(line), libraryDirs_(environment.libraryDirs) {}

  // Finds the settings, reads the track assignment files, lists the inputs
  // and converts them one after the other. Returns the exit status.
  int run();

 private:
  int loadTrackFiles();
  int checkOutputDir() const;
  int listInputs(std::vector<std::string>& inputs);
  Target targetOf(const std::string& inputName) const;
  FileOutcome convertOne(const std::string& inputName);
  FileOutcome convertAndPlace(const std::string& inputName);
  // --dry-run: what placing the result would do, without doing it.
  FileOutcome placeNothing(const std::string& inputName, const Target& target);
  // A warning or the message of a failure, printed, and recorded in the
  // report of the file in hand.
  void warn(Text text, const std::string& first, const std::string& second = {});
  void fail(ResultCode code, const std::string& name);
  int openJsonReport();
  void finishReport(const Target& target, FileOutcome outcome);
  FileOutcome placeResult(const std::string& inputName, const Target& target, TempOutput& temp,
                          TempOutput& templateTemp);
  FileOutcome endForLostConsole();
  // After the message of a failed file: the run ends, or with --keep-going
  // goes on (a settings file that cannot be read ends it in any case).
  FileOutcome afterFailure(ResultCode code);
  void explainLookup(const LibraryLookup& lookup, int systemError);
  void explainConversion(const ConvertResult& result, const std::string& inputName, const std::string& shownName,
                         const std::string& tempName);

  const Console& console_;
  ConverterState& state_;
  CommandLine line_;
  std::vector<std::string> libraryDirs_;
  TrackAssignments trackAssignments_;   // filled from the ".trk" arguments
  std::vector<LibraryLookup> lookups_;  // the settings name, and every name of the track files
  std::vector<FileId> inputIds_;        // every listed input
  std::vector<FileId> backupsMade_;
  std::vector<FileId> outputsWritten_;  // into the output directory, so far
  StopPoints stops_ = StopPoints::fromEnvironment();
  int fatalStatus_ = 0;
  FileReport* report_ = nullptr;   // of the file in hand, when a report is asked for
  std::FILE* jsonOut_ = nullptr;   // --report-json
  bool jsonOwned_ = false;         // jsonOut_ is a file of its own, not standard output
  // --dry-run: the backups and outputs the run would have made so far.
  std::set<std::string> wouldBackUp_, wouldWrite_;
};

void Batch::warn(Text text, const std::string& first, const std::string& second) {
  printWarning(console_, text, first, second);
  if (report_ != nullptr) report_->warnings.push_back({text, first, second});
}

void Batch::fail(ResultCode code, const std::string& name) {
  printFailure(console_, code, name);
  if (report_ == nullptr) return;
  report_->result = ReportResult::failed;
  report_->failure = code;
  report_->failedName = name;
}

void Batch::explainLookup(const LibraryLookup& lookup, int systemError) {
  if (systemError != 0) {
    printReason(console_, Text::cannotOpen, lookup.given, systemError);
  } else if (pathExists(lookup.path)) {
    warn(Text::notRegularFile, lookup.given);
  }
  if (lookup.tried.size() > 1) warn(Text::placesTried, lookup.given, joined(lookup.tried));
}

int Batch::loadTrackFiles() {
  for (const std::string& trackFileName : line_.trackFileNames) {
    const LibraryLookup lookup = lookUpInLibrary(trackFileName, libraryDirs_);
    errno = 0;
    if (loadTrackAssignments(trackAssignments_, lookup.path) != LoadResult::loaded) {
      const int error = errno;
      printFailure(console_, ResultCode::badFileName, trackFileName);
      explainLookup(lookup, error);
      return exitFatal;
    }
  }
  // The settings files a track assignment file names are looked up the same way.
  TrackAssignments& assignments = trackAssignments_;
  for (int track = 0; track < assignments.trackSettingsCount; ++track) {
    lookups_.push_back(lookUpInLibrary(assignments.trackSettings[track], libraryDirs_));
    assignments.trackSettings[track] = lookups_.back().path;
  }
  return exitSuccess;
}

int Batch::checkOutputDir() const {
  if (line_.outputMode != OutputMode::toOutputDir) return exitSuccess;
  if (const int error = directoryError(line_.outputDir); error != 0) {
    printReason(console_, Text::outputDirUnusable, line_.outputDir, error);
    return exitFatal;
  }
  return exitSuccess;
}

// Every match of every pattern is listed before the first conversion, so that
// no output or backup of this run is taken as an input. A file reached twice
// (by two patterns, or by two spellings of one name) is listed once: converted
// twice in place, it would lose its original to the first result.
int Batch::listInputs(std::vector<std::string>& inputs) {
  if (line_.inputPatterns.empty()) {
    printFailure(console_, ResultCode::badFileName, "");
    printWarning(console_, Text::noMidiFileGiven, "");
    return exitFatal;
  }
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& pattern : line_.inputPatterns) {
    const std::vector<std::string> matches = findMatchingFiles(pattern);
    if (matches.empty()) {
      const int error = whyNothingMatches(pattern);
      printFailure(console_, ResultCode::badFileName, pattern);
      if (error != 0) {
        printReason(console_, Text::cannotOpen, hasWildcards(pattern) ? folderOf(pattern) : pattern, error);
      } else {
        printWarning(console_, hasWildcards(pattern) ? Text::noMatch : Text::notRegularFile, pattern);
      }
      return exitFatal;
    }
    for (const std::string& name : matches) {
      FileId id;
      if (!identifyFile(name, id) || !seen.insert({id.device, id.inode}).second) continue;
      inputs.push_back(name);
      inputIds_.push_back(id);
    }
  }
  return exitSuccess;
}

Target Batch::targetOf(const std::string& inputName) const {
  Target target;
  switch (line_.outputMode) {
    case OutputMode::inPlace:
      target = {inputName, templateNameOf(inputName)};
      break;
    case OutputMode::toOutputName:
      target = {line_.outputName, templateNameOf(inputName)};
      break;
    case OutputMode::toOutputDir: {
      const std::string_view baseName = fileNamePart(inputName);
      target = {inDirectory(line_.outputDir, baseName), inDirectory(line_.outputDir, templateNameOf(std::string(baseName)))};
      break;
    }
  }
  if (!line_.writeTemplate) target.templateName.clear();
  return target;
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

FileOutcome Batch::afterFailure(ResultCode code) {
  if (line_.keepGoing && code != ResultCode::settingsUnreadable) return FileOutcome::leftUnconverted;
  fatalStatus_ = exitFatal;
  return FileOutcome::fatal;
}

// The line on standard error that says why a conversion failed, with the
// names the user knows.
void Batch::explainConversion(const ConvertResult& result, const std::string& inputName,
                                 const std::string& shownName, const std::string& tempName) {
  const int error = result.systemError;
  switch (result.code) {
    case ResultCode::settingsUnreadable: {
      if (result.failedName.empty()) {
        if (line_.trackFileNames.empty()) {
          warn(Text::noSettingsGiven, "");
        } else {
          warn(Text::trackWithoutSettings, inputName);
        }
        return;
      }
      for (const LibraryLookup& lookup : lookups_) {
        if (lookup.path == result.failedName) return explainLookup(lookup, error);
      }
      return explainLookup({result.failedName, result.failedName, {result.failedName}}, error);
    }
    case ResultCode::inputUnreadable:
      if (error != 0) return printReason(console_, Text::cannotRead, inputName, error);
      return warn(Text::notRegularFile, inputName);
    case ResultCode::badMidiFile:
      // The input is no Standard MIDI File, or the output cannot be written.
      if (result.failedName == tempName && error != 0) printReason(console_, Text::cannotWrite, shownName, error);
      return;
    case ResultCode::templateUnwritable:
      if (error != 0) printReason(console_, Text::cannotWrite, result.failedName, error);
      return;
    default:
      return;  // the message says it all
  }
}

FileOutcome Batch::convertOne(const std::string& inputName) {
  if (!line_.report && jsonOut_ == nullptr) return convertAndPlace(inputName);
  FileReport report;
  report.input = inputName;
  report_ = &report;
  const FileOutcome outcome = convertAndPlace(inputName);
  finishReport(targetOf(inputName), outcome);
  report_ = nullptr;
  return outcome;
}

void Batch::finishReport(const Target& target, FileOutcome outcome) {
  FileReport& report = *report_;
  switch (outcome) {
    case FileOutcome::converted:
      report.result = ReportResult::converted;
      if (!line_.dryRun) report.output = target.outputName;
      break;
    case FileOutcome::leftUnconverted:
      if (report.result != ReportResult::failed) report.result = ReportResult::skipped;
      break;
    case FileOutcome::fatal:
      report.result = ReportResult::failed;
      break;
  }
  report.destination = state_.tables.destination;
  if (line_.report) printReport(console_, report);
  if (jsonOut_ != nullptr) {
    const std::string text = jsonLine(report, console_.language);
    std::fwrite(text.data(), 1, text.size(), jsonOut_);
    std::fflush(jsonOut_);
  }
}

FileOutcome Batch::convertAndPlace(const std::string& inputName) {
  const Target target = targetOf(inputName);
  if (line_.dryRun && line_.outputMode == OutputMode::toOutputDir && wouldWrite_.count(target.outputName) != 0) {
    warn(Text::sameOutputName, inputName, target.outputName);
    return FileOutcome::leftUnconverted;
  }
  if (line_.outputMode != OutputMode::inPlace) {
    // An output that is an input would overwrite an original that has no backup.
    FileId outputId;
    if (identifyFile(target.outputName, outputId)) {
      if (contains(inputIds_, outputId)) {
        warn(Text::outputIsInput, target.outputName, inputName);
        return FileOutcome::leftUnconverted;
      }
      if (line_.outputMode == OutputMode::toOutputDir && contains(outputsWritten_, outputId)) {
        warn(Text::sameOutputName, inputName, target.outputName);
        return FileOutcome::leftUnconverted;
      }
    }
  }

  // The temporary output is made beside the file it will replace, so that a
  // rename puts it there; in place it gets the input's permission bits.
  TempOutput temp;
  mode_t mode = 0644;
  if (line_.outputMode == OutputMode::inPlace) {
    permissionsOf(inputName, mode);
  } else if (!permissionsOf(target.outputName, mode)) {
    mode = defaultFilePermissions();
  }
  if (!temp.createBeside(target.outputName, mode)) {
    const int error = errno;
    if (line_.outputMode == OutputMode::inPlace) {
      warn(Text::noTemporaryFile, inputName);
      printReason(console_, Text::cannotCreateIn, folderOf(inputName), error);
      return FileOutcome::leftUnconverted;
    }
    fail(ResultCode::badMidiFile, target.outputName);
    printReason(console_, Text::cannotCreate, target.outputName, error);
    return afterFailure(ResultCode::badMidiFile);
  }
  stops_.passed();

  printConversionStart(console_, inputName);
  if (consoleLost(console_)) return endForLostConsole();
  TempOutput templateTemp;
  if (!target.templateName.empty() && !line_.dryRun) {
    if (!prepareTemplate(target.templateName, templateTemp)) {
      const int error = errno;
      temp.discard();
      fail(ResultCode::templateUnwritable, target.templateName);
      printReason(console_, Text::cannotCreate, target.templateName, error);
      return afterFailure(ResultCode::templateUnwritable);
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
  if (report_ != nullptr) request.report = &report_->conversion;
  std::chrono::steady_clock::time_point flushed = std::chrono::steady_clock::now();
  request.progress = [this, &flushed](int percent) {
    if (!console_.quiet) printProgress(console_, percent, flushed);
    stops_.passed();
  };
  const ConvertResult result = convertFile(state_, request, temp.releaseDescriptor());
  if (isFatal(result.code)) {
    // The hidden temporary files are gone by now: the message names the
    // output, or the template, as the user knows it.
    const std::string tempName = temp.name();
    std::string shownName = result.failedName == tempName ? target.outputName : result.failedName;
    if (result.code == ResultCode::templateUnwritable) shownName = target.templateName;
    ConvertResult shown = result;
    if (result.code == ResultCode::templateUnwritable) shown.failedName = target.templateName;
    temp.discard();
    templateTemp.discard();
    fail(result.code, shownName);
    explainConversion(shown, inputName, shownName, tempName);
    return afterFailure(result.code);
  }
  if (report_ != nullptr) report_->converted = true;
  stops_.passed();
  printConversionDone(console_);
  if (consoleLost(console_)) return endForLostConsole();
  if (result.cutTrack != ConvertResult::noCutTrack) {
    warn(Text::inputCutShort, inputName, std::to_string(result.cutTrack + 1));
  }

  if (line_.dryRun) {
    temp.discard();
    return placeNothing(inputName, target);
  }
  const FileOutcome placed = placeResult(inputName, target, temp, templateTemp);
  if (placed != FileOutcome::converted) return placed;
  if (result.code == ResultCode::convertedSharedChannel) printSharedChannelWarning(console_, inputName);
  return FileOutcome::converted;
}

FileOutcome Batch::placeNothing(const std::string& inputName, const Target& target) {
  if (line_.outputMode == OutputMode::toOutputDir) wouldWrite_.insert(target.outputName);
  if (line_.outputMode != OutputMode::inPlace) return FileOutcome::converted;
  // The checks of placeInPlace, on names alone.
  const std::string backupName = backupNameOf(inputName);
  if (wouldBackUp_.count(backupName) != 0) {
    warn(Text::backupMadeThisRun, inputName, backupName);
    return FileOutcome::leftUnconverted;
  }
  if (pathExists(backupName) && (!line_.replaceBackup || isDirectory(backupName))) {
    if (isRegularFile(backupName)) {
      warn(Text::backupExists, inputName, backupName);
    } else {
      warn(Text::backupFailed, inputName, backupName);
    }
    return FileOutcome::leftUnconverted;
  }
  wouldBackUp_.insert(backupName);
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
FileOutcome Batch::placeResult(const std::string& inputName, const Target& target, TempOutput& temp,
                               TempOutput& templateTemp) {
  const InterruptsHeld held;
  FileOperations operations;
  operations.afterStep = [this] { stops_.passed(); };
  if (line_.outputMode == OutputMode::inPlace) {
    const Placement placement = placeInPlace(inputName, temp.name(), backupsMade_, line_.replaceBackup, operations);
    const int error = errno;
    if (placement != Placement::placed) {
      temp.discard();
      templateTemp.discard();
      const std::string backupName = backupNameOf(inputName);
      switch (placement) {
      case Placement::backupExists:
        warn(Text::backupExists, inputName, backupName);
        break;
      case Placement::backupMadeThisRun:
        warn(Text::backupMadeThisRun, inputName, backupName);
        break;
      case Placement::replaceFailed:
        warn(Text::replaceFailed, inputName);
        printReason(console_, Text::cannotReplace, inputName, error);
        break;
      default:
        warn(Text::backupFailed, inputName, backupName);
        printReason(console_, Text::systemReason, backupName, error);
        break;
      }
      return FileOutcome::leftUnconverted;
    }
  } else if (!placeCopy(temp.name(), target.outputName, operations)) {
    const int error = errno;
    temp.discard();
    templateTemp.discard();
    fail(ResultCode::badMidiFile, target.outputName);
    printReason(console_, Text::cannotCreate, target.outputName, error);
    return afterFailure(ResultCode::badMidiFile);
  }
  temp.keep();
  FileId outputId;
  if (line_.outputMode == OutputMode::toOutputDir && identifyFile(target.outputName, outputId)) {
    outputsWritten_.push_back(outputId);
  }

  if (!target.templateName.empty()) {
    if (::rename(templateTemp.name().c_str(), target.templateName.c_str()) != 0) {
      const int error = errno;
      templateTemp.discard();
      fail(ResultCode::templateUnwritable, target.templateName);
      printReason(console_, Text::cannotWrite, target.templateName, error);
      return afterFailure(ResultCode::templateUnwritable);
    }
    templateTemp.keep();
    stops_.passed();
  }
  return FileOutcome::converted;
}

// --report-json: the file is made before the first conversion, so that a
// name that cannot be written stops the run before anything is converted.
int Batch::openJsonReport() {
  if (line_.reportJson.empty()) return exitSuccess;
  if (line_.reportJson == "-") {
    jsonOut_ = stdout;
    return exitSuccess;
  }
  jsonOut_ = std::fopen(line_.reportJson.c_str(), "w");
  if (jsonOut_ == nullptr) {
    printReason(console_, Text::cannotCreate, line_.reportJson, errno);
    return exitFatal;
  }
  jsonOwned_ = true;
  return exitSuccess;
}

int Batch::run() {
  lookups_.push_back(lookUpInLibrary(line_.settingsName, libraryDirs_));
  line_.settingsName = lookups_.back().path;
  if (const int status = loadTrackFiles(); status != exitSuccess) return status;
  if (const int status = checkOutputDir(); status != exitSuccess) return status;

  std::vector<std::string> inputs;
  if (const int status = listInputs(inputs); status != exitSuccess) return status;
  if (const int status = openJsonReport(); status != exitSuccess) return status;

  bool someUnconverted = false;
  int status = exitSuccess;
  for (const std::string& inputName : inputs) {
    const FileOutcome outcome = convertOne(inputName);
    if (outcome == FileOutcome::leftUnconverted) someUnconverted = true;
    if (outcome == FileOutcome::fatal) {
      status = fatalStatus_;
      break;
    }
  }
  if (status == exitSuccess && someUnconverted) status = exitSomeUnconverted;
  if (jsonOwned_ && std::fclose(jsonOut_) != 0) {
    printReason(console_, Text::cannotWrite, line_.reportJson, errno);
    status = exitFatal;
  }
  return status;
}

void reportIgnored(const Console& console, const CommandLine& line) {
  for (const IgnoredArgument& ignored : line.ignored) {
    const bool word = ignored.kind == IgnoredArgument::Kind::optionWord;
    printWarning(console, word ? Text::ignoredOptionWord : Text::ignoredFile, ignored.argument);
  }
}

int runWithConsole(Console console, int argc, char** argv) {
  // Everything of the run lives here, on the heap: the tables are large.
  const std::unique_ptr<ConverterState> state(new (std::nothrow) ConverterState);
  if (state == nullptr) return fatalError(console, ResultCode::outOfMemory, "");

  if (argc < 2) {
    printBanner(console);
    printUsage(console);
    return exitSuccess;
  }
  const Environment environment = readEnvironment();
  const CommandLine line = readCommandLine(std::vector<std::string>(argv + 1, argv + argc), environment);
  // Help and version are shown in any case; --quiet keeps the banner back from
  // a run, and a check has none: its lines are for editors and scripts.
  console.quiet = line.quiet && line.request != Request::help && line.request != Request::version;
  if (line.check && line.request == Request::convert) {
    reportIgnored(console, line);
    return runCheck(console, line, environment);
  }
  printBanner(console);
  switch (line.request) {
    case Request::help:
      printHelp(console);
      return exitSuccess;
    case Request::version:
      return exitSuccess;
    case Request::usageError:
      printWarning(console, usageErrorText(line.usageError), line.errorArgument);
      printWarning(console, Text::tryHelp, "");
      return exitFatal;
    case Request::convert:
      break;
  }
  reportIgnored(console, line);
  // With the JSON report on standard output, the console texts go to standard error.
  if (line.reportJson == "-") {
    console.out = stderr;
    console.escapeOut = console.escapeErr;
  }
  Batch batch(console, *state, line, environment);
  return batch.run();
}

// The first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not
// empty chooses the language; the locale's character set the Japanese encoding.
ConsoleLanguage consoleLanguage() {
  std::string locale;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = environmentValue(variable);
    if (!locale.empty()) break;
  }
  if (!localeMeansJapanese(locale)) return ConsoleLanguage::english;
  return consoleUsesUtf8() ? ConsoleLanguage::japaneseUtf8 : ConsoleLanguage::japaneseShiftJis;
}

}  // namespace

int runTonewarp(int argc, char** argv) {
  installInterruptHandling();
  Console console;
  console.language = consoleLanguage();
  console.escapeOut = isTerminal(console.out);
  console.escapeErr = isTerminal(console.err);
  // Memory that cannot be had ends the run with message 5, as at start-up;
  // the conversion itself reports it as its result.
  try {
    return runWithConsole(console, argc, argv);
  } catch (const std::bad_alloc&) {
    return fatalError(console, ResultCode::outOfMemory, "");
  }
}
