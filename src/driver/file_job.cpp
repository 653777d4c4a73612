// src/driver/file_job.cpp
#include "driver/file_job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "driver/placement.h"
#include "io/system_calls.h"

namespace tonewarp {

namespace {

bool contains(const std::vector<FileId>& ids, const FileId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool isListed(const std::vector<FoundFile>& inputs, const FileId& id) {
  return std::any_of(inputs.begin(), inputs.end(), [&id](const FoundFile& input) { return input.id == id; });
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The console went away (a closed pipe, a full disk): with SIGPIPE ignored,
// writes to it fail instead of killing the run, and the run ends cleanly
// before it places anything more.
bool consoleLost(const Console& console) { return std::ferror(console.out) != 0; }

// The template of a conversion is written to a temporary name beside its
// final one and renamed into place once the output is in place, so that a
// failed run never removes, and a run never writes through, a NAME.GFC that
// it did not make. 0, or the errno of the call that failed when the
// temporary file cannot be made.
int prepareTemplate(const std::string& templateName, TempOutput& templateTemp, mode_t mask) {
  if (const int error = templateTemp.createBeside(templateName, defaultFilePermissions(mask), mask);
      error != 0)
    return error;
  ::close(templateTemp.releaseDescriptor());  // the template writer opens it by name
  return 0;
}

// A warning on standard error, recorded in the file's report when there is one.
void warnAndRecord(const Console& console, FileReport* report, Text text, const std::string& first,
                   const std::string& second = {}) {
  printWarning(console, text, first, second);
  if (report != nullptr) report->warnings.push_back({text, first, second});
}

}  // namespace

void explainLookup(const Console& console, const LibraryLookup& lookup, LoadResult load, FileReport* report) {
  if (load.systemError() != 0) {
    const Text reason = load == LoadResult::readFailed ? Text::cannotRead : Text::cannotOpen;
    printReason(console, reason, lookup.given, load.systemError());
  } else if (pathExists(lookup.path)) {
    warnAndRecord(console, report, Text::notRegularFile, lookup.given);
  }
  if (lookup.tried.size() > 1)
    warnAndRecord(console, report, Text::placesTried, lookup.given, joined(lookup.tried));
}

FileJob::FileJob(const BatchSetup& setup, const FoundFile& input, const Console& console, bool capture,
                 bool outputTaken)
    : setup_(setup),
      line_(*setup.line),
      input_(input),
      inputName_(input.path),
      realConsole_(console),
      console_(console),
      target_(targetOf()),
      outputTaken_(outputTaken) {
  if (line_.report || !line_.reportJson.empty()) {
    report_ = std::make_unique<FileReport>();
    report_->input = inputName_;
  }
  if (capture) {
    console_.out = open_memstream(&outBytes_, &outSize_);
    console_.err = open_memstream(&errBytes_, &errSize_);
    if (console_.out == nullptr || console_.err == nullptr) {
      // The destructor does not run: what was opened is closed here.
      if (console_.out != nullptr) std::fclose(console_.out);
      if (console_.err != nullptr) std::fclose(console_.err);
      std::free(outBytes_);
      std::free(errBytes_);
      throw std::bad_alloc();
    }
  }
}

FileJob::~FileJob() {
  if (console_.out != realConsole_.out) {
    std::fclose(console_.out);
    std::fclose(console_.err);
  }
  std::free(outBytes_);
  std::free(errBytes_);
}

FileJob::Target FileJob::targetOf() const {
  Target target;
  switch (line_.outputMode) {
    case OutputMode::inPlace:
      target = {inputName_, templateNameOf(inputName_)};
      break;
    case OutputMode::toOutputName:
      target = {line_.outputName, templateNameOf(inputName_)};
      break;
    case OutputMode::toOutputDir: {
      const std::string_view baseName = fileNamePart(inputName_);
      target = {inDirectory(line_.outputDir, baseName),
                inDirectory(line_.outputDir, templateNameOf(std::string(baseName)))};
      break;
    }
  }
  if (!line_.writeTemplate) target.templateName.clear();
  return target;
}

void FileJob::warn(Text text, const std::string& first, const std::string& second) {
  warnAndRecord(console_, report_.get(), text, first, second);
}

void FileJob::fail(const Failure& failure) {
  printFailure(console_, failure.code, failure.name);
  if (report_ == nullptr) return;
  report_->result = ReportResult::failed;
  report_->failure = failure.code;
  report_->failedName = failure.name;
}

// Nothing to convert: the file stays as it is, and the run goes on.
FileOutcome FileJob::leaveAsItIs(Text why) {
  discardTemps();
  printConversionLeft(console_);
  warn(why, inputName_);
  return FileOutcome::leftUnconverted;
}

// After the message of a failed file: the run ends, or with --keep-going
// goes on (a settings file that cannot be read ends it in any case).
FileOutcome FileJob::afterFailure(ResultCode code) const {
  if (line_.keepGoing && code != ResultCode::settingsUnreadable) return FileOutcome::leftUnconverted;
  return FileOutcome::fatal;
}

FileOutcome FileJob::failWith(const Failure& failure, Text reason) {
  fail(failure);
  printReason(console_, reason, failure.name, failure.systemError);
  return afterFailure(failure.code);
}

void FileJob::discardTemps() {
  temp_.discard();
  templateTemp_.discard();
}

// The line on standard error that says why a conversion failed, with the
// names the user knows.
void FileJob::explainConversion(const Failure& failure) {
  const int error = failure.systemError;
  switch (failure.code) {
    case ResultCode::settingsUnreadable: {
      if (failure.name.empty()) {
        if (line_.trackFileNames.empty()) {
          warn(Text::noSettingsGiven, "");
        } else {
          warn(Text::trackWithoutSettings, inputName_);
        }
        return;
      }
      // The run read every settings file before the first conversion: its
      // load tells whether the open or a read failed.
      const SettingsCache::Entry* cached =
          setup_.settings.cache != nullptr ? setup_.settings.cache->find(failure.name) : nullptr;
      const LoadResult load = cached != nullptr ? cached->result : LoadResult{LoadResult::unreadable, error};
      for (const LibraryLookup& lookup : *setup_.lookups) {
        if (lookup.path == failure.name) return explainLookup(console_, lookup, load, report_.get());
      }
      return explainLookup(console_, {failure.name, failure.name, {failure.name}}, load, report_.get());
    }
    case ResultCode::inputUnreadable:
      if (error != 0) return printReason(console_, Text::cannotRead, inputName_, error);
      return warn(Text::notRegularFile, inputName_);
    case ResultCode::outputUnwritable:
    case ResultCode::templateUnwritable:
      if (error != 0) printReason(console_, Text::cannotWrite, failure.name, error);
      return;
    default:
      return;  // the message says it all
  }
}

// An output that is an input would overwrite an original that has no backup;
// into a folder, only the first of several inputs of one name is written
// (the batch tells by their names beforehand; `outputsWritten` also catches
// two names of one file, on a file system that ignores case, once the first
// is written).
FileOutcome FileJob::checkOutput(const std::vector<FileId>* outputsWritten) {
  if (line_.outputMode == OutputMode::inPlace) return FileOutcome::converted;
  FileId outputId;
  if (!identifyFile(target_.outputName, outputId)) return FileOutcome::converted;
  if (isListed(*setup_.inputs, outputId)) {
    warn(Text::outputIsInput, target_.outputName, inputName_);
    return FileOutcome::leftUnconverted;
  }
  if (outputsWritten != nullptr &&
      contains(*outputsWritten, outputId)) {  // only outputs into a folder are listed
    warn(Text::sameOutputName, inputName_, target_.outputName);
    return FileOutcome::leftUnconverted;
  }
  return FileOutcome::converted;
}

void FileJob::prepare(ConverterState& state, StreamBuffers& buffers, StopPoints& stops) {
  prepared_ = convert(state, buffers, stops);
  if (report_ != nullptr) report_->destination = state.tables.destination;
}

FileOutcome FileJob::convert(ConverterState& state, StreamBuffers& buffers, StopPoints& stops) {
  if (outputTaken_) {
    warn(Text::sameOutputName, inputName_, target_.outputName);
    return FileOutcome::leftUnconverted;
  }
  if (const FileOutcome checked = checkOutput(nullptr); checked != FileOutcome::converted) return checked;

  // The temporary output is made beside the file it will replace, so that a
  // rename puts it there; in place it gets the input's permission bits, and
  // its owner and group as far as the process may give them.
  const bool inPlace = line_.outputMode == OutputMode::inPlace;
  mode_t mode = input_.mode;  // in place: the input's, as the listing found them
  if (!inPlace && !permissionsOf(target_.outputName, mode)) mode = defaultFilePermissions(setup_.umask);
  if (const int error = temp_.createBeside(target_.outputName, mode, setup_.umask); error != 0) {
    if (inPlace) {
      warn(Text::noTemporaryFile, inputName_);
      printReason(console_, Text::cannotCreateIn, folderNameOf(inputName_), error);
      return FileOutcome::leftUnconverted;
    }
    return failWith({ResultCode::outputUnwritable, target_.outputName, error}, Text::cannotCreate);
  }
  if (inPlace) ownerLost_ = temp_.takeOwner(input_.owner, input_.group, mode);
  stops.passed();

  printConversionStart(console_, inputName_);
  if (consoleLost(console_)) return FileOutcome::fatal;  // the temporary files go with their TempOutputs
  if (!target_.templateName.empty() && !line_.dryRun) {
    if (const int error = prepareTemplate(target_.templateName, templateTemp_, setup_.umask); error != 0) {
      temp_.discard();
      return failWith({ResultCode::templateUnwritable, target_.templateName, error}, Text::cannotCreate);
    }
    stops.passed();
  }
  ConvertRequest request;
  request.freshCaptures = setup_.freshCaptures;
  request.inputName = inputName_;
  request.tempOutputName = temp_.name();
  request.settings = setup_.settings;
  request.templateName = templateTemp_.name();
  request.options = line_.options;
  request.buffers = &buffers;
  if (report_ != nullptr) request.report = &report_->conversion;
  std::chrono::steady_clock::time_point flushed = std::chrono::steady_clock::now();
  request.progress = [this, &flushed, &stops](int percent) {
    if (!console_.quiet) printProgress(console_, percent, flushed);
    stops.passed();
  };
  result_ = convertFile(state, request, temp_.releaseDescriptor());
  if (isFatal(result_.code)) {
    // The hidden temporary files are gone by now: the message names the
    // output, or the template, as the user knows it.
    Failure shown = result_.failure();
    if (shown.name == temp_.name()) shown.name = target_.outputName;
    if (shown.code == ResultCode::templateUnwritable) shown.name = target_.templateName;
    discardTemps();
    fail(shown);
    explainConversion(shown);
    return afterFailure(shown.code);
  }
  if (result_.code == ResultCode::noWholeHeader) return leaveAsItIs(Text::noWholeHeader);
  if (result_.code == ResultCode::noTrack) return leaveAsItIs(Text::noTrack);
  if (report_ != nullptr) report_->converted = true;
  stops.passed();
  printConversionDone(console_);
  if (consoleLost(console_)) return FileOutcome::fatal;
  if (result_.cutTrack != ConvertResult::noCutTrack) {
    warn(Text::inputCutShort, inputName_, std::to_string(result_.cutTrack + 1));
  }
  return FileOutcome::converted;
}

void FileJob::writeCapture() {
  if (console_.out == realConsole_.out) return;
  std::fflush(console_.out);
  std::fflush(console_.err);
  // The file's lines as a serial run writes them: each stream's in its order.
  std::fwrite(outBytes_, 1, outSize_, realConsole_.out);
  std::fflush(realConsole_.out);
  std::fwrite(errBytes_, 1, errSize_, realConsole_.err);
  std::fflush(realConsole_.err);
  std::fclose(console_.out);
  std::fclose(console_.err);
  console_.out = realConsole_.out;
  console_.err = realConsole_.err;
}

FileOutcome FileJob::finish(BatchRecords& records, StopPoints& stops) {
  writeCapture();
  FileOutcome outcome = prepared_;
  if (outcome == FileOutcome::converted && consoleLost(console_)) {
    discardTemps();
    return FileOutcome::fatal;
  }
  if (outcome == FileOutcome::converted) {
    outcome = line_.dryRun ? placeNothing(records) : place(records, stops);
    if (outcome == FileOutcome::converted && !ownerLost_.empty())
      warn(Text::ownerNotKept, inputName_, ownerLost_);
    if (outcome == FileOutcome::converted && result_.code == ResultCode::convertedSharedChannel) {
      printSharedChannelWarning(console_, inputName_);
    }
  }
  if (report_ != nullptr) finishReport(outcome, records);
  return outcome;
}

void FileJob::finishReport(FileOutcome outcome, BatchRecords& records) {
  FileReport& report = *report_;
  switch (outcome) {
    case FileOutcome::converted:
      report.result = ReportResult::converted;
      if (!line_.dryRun) report.output = target_.outputName;
      break;
    case FileOutcome::leftUnconverted:
      if (report.result != ReportResult::failed) report.result = ReportResult::skipped;
      break;
    case FileOutcome::fatal:
      report.result = ReportResult::failed;
      break;
  }
  if (line_.report) printReport(console_, report);
  if (records.json != nullptr) records.json->write(jsonLine(report, console_.language));
}

FileOutcome FileJob::placeNothing(BatchRecords& records) {
  temp_.discard();
  if (line_.outputMode != OutputMode::inPlace) return FileOutcome::converted;
  // The checks of placeInPlace, on names alone.
  const std::string backupName = backupNameOf(inputName_);
  if (records.wouldBackUp.count(backupName) != 0) {
    warn(Text::backupMadeThisRun, inputName_, backupName);
    return FileOutcome::leftUnconverted;
  }
  if (isStaleBackup(backupName, inputName_, input_.id)) {
    if (!line_.replaceBackup) warn(Text::staleBackup, inputName_, backupName);
  } else if (pathExists(backupName) && (!line_.replaceBackup || isDirectory(backupName))) {
    if (isRegularFile(backupName)) {
      warn(Text::backupExists, inputName_, backupName);
    } else {
      warn(Text::backupFailed, inputName_, backupName);
    }
    return FileOutcome::leftUnconverted;
  }
  records.wouldBackUp.insert(backupName);
  return FileOutcome::converted;
}

// The output takes its place, then the template; each temporary file is
// marked kept right after its rename, with stops held back until then, so
// that a stop never removes a file that has its final name nor leaves one
// that has not.
FileOutcome FileJob::place(BatchRecords& records, StopPoints& stops) {
  if (const FileOutcome checked = checkOutput(&records.outputsWritten); checked != FileOutcome::converted) {
    discardTemps();
    return checked;
  }
  const InterruptsHeld held;
  FileOperations operations;
  operations.afterStep = [&stops] { stops.passed(); };
  if (line_.outputMode == OutputMode::inPlace) {
    const Placement placement = placeInPlace(inputName_, temp_.name(), records.backupsMade,
                                             line_.replaceBackup, operations, &input_.id);
    const std::string backupName = backupNameOf(inputName_);
    switch (placement.kind()) {
      case Placement::placed:
        break;
      case Placement::placedBesideStaleBackup:
        warn(Text::staleBackup, inputName_, backupName);
        break;
      case Placement::backupExists:
        discardTemps();
        warn(Text::backupExists, inputName_, backupName);
        return FileOutcome::leftUnconverted;
      case Placement::backupMadeThisRun:
        discardTemps();
        warn(Text::backupMadeThisRun, inputName_, backupName);
        return FileOutcome::leftUnconverted;
      case Placement::replaceFailed:
        discardTemps();
        warn(Text::replaceFailed, inputName_);
        printReason(console_, Text::cannotReplace, inputName_, placement.systemError());
        return FileOutcome::leftUnconverted;
      case Placement::backupFailed:
        discardTemps();
        warn(Text::backupFailed, inputName_, backupName);
        printReason(console_, Text::systemReason, backupName, placement.systemError());
        return FileOutcome::leftUnconverted;
    }
  } else if (const Placement placement = placeCopy(temp_.name(), target_.outputName, operations);
             placement != Placement::placed) {
    discardTemps();
    return failWith({ResultCode::outputUnwritable, target_.outputName, placement.systemError()},
                    Text::cannotCreate);
  }
  temp_.keep();
  FileId outputId;
  if (line_.outputMode == OutputMode::toOutputDir && identifyFile(target_.outputName, outputId)) {
    records.outputsWritten.push_back(outputId);
  }

  if (!target_.templateName.empty()) {
    if (posix::rename(templateTemp_.name().c_str(), target_.templateName.c_str()) != 0) {
      const int error = errno;
      templateTemp_.discard();
      return failWith({ResultCode::templateUnwritable, target_.templateName, error}, Text::cannotWrite);
    }
    templateTemp_.keep();
    stops.passed();
  }
  return FileOutcome::converted;
}

}  // namespace tonewarp
