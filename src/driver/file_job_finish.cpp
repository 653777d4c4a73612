// src/driver/file_job_finish.cpp
// The second half of a FileJob (driver/file_job.h): its result put in place
// (or what a dry run foresees of it), on its thread or in its turn, its
// captured lines written, its line ended and its report. file_job.cpp has
// the first: the file read, chosen for and converted.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "driver/file_job.h"
#include "driver/placement.h"
#include "io/system_calls.h"

namespace tonewarp {

namespace {

const std::string standardStreamName = "-";

}  // namespace

// Into a folder, only the first of several inputs whose outputs are one file
// is written. The run's plan tells them by their names beforehand (the
// outputs that names reach before the run included: an output that is an
// input is a clash there); only two names of one file on a file system that
// ignores case show once the first is written, here.
FileOutcome FileJob::checkOutputWritten(const FileIds& outputsWritten) {
  if (line_.outputMode != OutputMode::toOutputDir) return FileOutcome::converted;
  FileId outputId;
  if (identifyFile(target_.outputName, outputId) && outputsWritten.contains(outputId))
    return leave("same_output_name", Text::sameOutputName, {inputName_, target_.outputName});
  return FileOutcome::converted;
}

void FileJob::endCapture(bool write) {
  if (capture_ == nullptr) return;
  if (write) capture_->writeTo(realConsole_);
  capture_.reset();
  console_ = realConsole_;
}

bool FileJob::placesEarly() const {
  return prepared_ == FileOutcome::converted && !line_.dryRun && !target_.standardOutput &&
         !plan_.backupShared;
}

FileOutcome FileJob::placeNow(BatchRecords& records, StopPoints& stops) {
  // Files placed side by side in one folder: the write-out that ext4 makes
  // within a rename over another file, one rename of the folder at a time,
  // is started here, beside the other files' placements.
  temp_.startWriteOut();
  placed_ = place(records, stops);
  placedEarly_ = true;
  return placed_;
}

void FileJob::tellPlacedBeforeStop(BatchRecords& records) {
  if (!placedEarly_ || placed_ != FileOutcome::converted) return;
  printDiagnostic(realConsole_, Text::placedBeforeStop, {inputName_, target_.outputName});
  if (report_ == nullptr) return;
  // Its report and its record, on the real console: its captured lines are not shown.
  endCapture(false);
  finishReport(FileOutcome::converted, records, false);
}

// The console went away (a closed pipe, a full disk): with SIGPIPE ignored,
// writes to it fail instead of killing the run, and the run ends cleanly
// before it places anything more, with the reason on standard error (the
// errno of the write that failed, which the check follows at once).
bool FileJob::consoleGone() {
  // Every print of the console flushes its stream when it ends (but the
  // start of a file's line, which waits for its end): a failed write shows
  // in the stream's error flag, and errno still holds its reason.
  if (consoleLost_) return true;
  if (std::ferror(console_.out) == 0) return false;
  const int error = errno != 0 ? errno : EIO;
  consoleLost_ = true;
  printReason(realConsole_, Text::cannotWrite, standardStreamName, error);
  return true;
}

FileOutcome FileJob::finish(BatchRecords& records, StopPoints& stops) {
  endCapture(true);
  FileOutcome outcome = prepared_;
  if (placedEarly_) {
    outcome = placed_;  // in place already: its lines and its report follow, whatever the console
  } else if (outcome == FileOutcome::converted && consoleGone()) {
    discardTemps();
    return FileOutcome::fatal;
  } else if (outcome == FileOutcome::converted) {
    outcome = line_.dryRun ? placeNothing(records) : place(records, stops);
  } else if (outcome == FileOutcome::leftUnconverted && passedThrough_ && !line_.dryRun) {
    if (writeStandardOutput() == FileOutcome::fatal) outcome = FileOutcome::fatal;
  }
  if (outcome == FileOutcome::converted) {
    endLine(LineEnd::done);
    warnAboutConversion();
    if (templateMissing() && report_ != nullptr) report_->code = "template_not_written";
  }
  if (report_ != nullptr) finishReport(outcome, records, console_.progress);
  // A console or a JSON report that cannot be written ends the run at the
  // first file it fails for.
  if (consoleGone() || (records.json != nullptr && records.json->failed())) return FileOutcome::fatal;
  if (outcome == FileOutcome::converted && templateMissing()) return FileOutcome::convertedWithoutTemplate;
  return outcome;
}

void FileJob::finishReport(FileOutcome outcome, BatchRecords& records, bool lineShown) {
  FileReport& report = *report_;
  switch (outcome) {
    case FileOutcome::converted:
    case FileOutcome::convertedWithoutTemplate:
      report.result = ReportResult::converted;
      if (!line_.dryRun && !(choice_.kind == SourceChoiceKind::alreadyMade && leftInPlace()))
        report.output = target_.outputName;
      break;
    case FileOutcome::leftUnconverted:
      if (report.result != ReportResult::failed) report.result = ReportResult::skipped;
      break;
    case FileOutcome::fatal:
      report.result = ReportResult::failed;
      break;
  }
  if (line_.report) printReport(console_, report, lineShown);
  if (records.json != nullptr) records.json->write(jsonLine(report, console_.language));
}

FileOutcome FileJob::placeNothing(BatchRecords& records) {
  if (choice_.kind == SourceChoiceKind::alreadyMade && leftInPlace()) return FileOutcome::converted;
  temp_.discard();
  if (line_.outputMode != OutputMode::inPlace || target_.standardOutput) return FileOutcome::converted;
  const Placement foreseen = foreseeInPlace(inputName_, records.wouldBackUp, line_.replaceBackup, &input_.id);
  const FileOutcome outcome = placedInPlace(foreseen);
  if (outcome == FileOutcome::converted) records.wouldBackUp.insert(backupNameOf(inputName_));
  return outcome;
}

// What a placement in place (or what a dry run foresees of it) makes of the
// file: converted, or left as it was with the reason.
FileOutcome FileJob::placedInPlace(const Placement& placement) {
  const std::string reason = systemReason(placement.systemError());
  const std::string backupName = backupNameOf(inputName_);
  switch (placement.kind()) {
    case Placement::placed:
      return FileOutcome::converted;
    case Placement::placedBesideStaleBackup:
      staleBackup_ = true;
      return FileOutcome::converted;
    case Placement::backupExists:
      return leave("backup_exists", Text::backupExists, {inputName_, backupName});
    case Placement::backupMadeThisRun:
      return leave("backup_made_this_run", Text::backupMadeThisRun, {inputName_, backupName});
    case Placement::replaceFailed:
      return leave("replace_failed", Text::replaceFailed, {inputName_, reason});
    case Placement::backupFailed:
      return leave("backup_failed", Text::backupFailed, {inputName_, backupName, reason});
  }
  return FileOutcome::converted;
}

// The converted song, whole, to standard output (nothing else goes there).
FileOutcome FileJob::writeStandardOutput() {
  std::fflush(stdout);
  if (const int error = writeWhole(STDOUT_FILENO, outputBytes_.data(), outputBytes_.size()); error != 0)
    return fail("output_unwritable", Text::cannotWrite, {"-", systemReason(error)});
  return FileOutcome::converted;
}

// The output takes its place (or goes to standard output), then the
// template; each temporary file is marked kept right after its rename, with
// stops held back until then, so that a stop never removes a file that has
// its final name nor leaves one that has not. A template that cannot take
// its name leaves the song converted, with a warning.
FileOutcome FileJob::place(BatchRecords& records, StopPoints& stops) {
  if (choice_.kind == SourceChoiceKind::alreadyMade && leftInPlace()) return FileOutcome::converted;
  if (target_.standardOutput) {
    if (const FileOutcome written = writeStandardOutput(); written != FileOutcome::converted) {
      discardTemps();
      return written;
    }
    placeTemplate(stops);
    return FileOutcome::converted;
  }
  if (const FileOutcome checked = checkOutputWritten(records.outputsWritten);
      checked != FileOutcome::converted) {
    discardTemps();
    return checked;
  }
  const InterruptsHeld held;
  FileOperations operations;
  operations.afterStep = [&stops] { stops.passed(); };
  if (line_.outputMode == OutputMode::inPlace) {
    const Placement placement = placeInPlace(inputName_, temp_.name(), records.backupsMade,
                                             line_.replaceBackup, operations, &input_.id);
    if (const FileOutcome placed = placedInPlace(placement); placed != FileOutcome::converted) {
      discardTemps();
      return placed;
    }
  } else if (const Placement placement = placeCopy(temp_.name(), target_.outputName, operations);
             placement != Placement::placed) {
    discardTemps();
    return fail("output_unwritable", Text::cannotCreate,
                {target_.outputName, systemReason(placement.systemError())});
  }
  temp_.keep();
  FileId outputId;
  if (line_.outputMode == OutputMode::toOutputDir && identifyFile(target_.outputName, outputId)) {
    records.outputsWritten.add(outputId);
  }
  placeTemplate(stops);
  return FileOutcome::converted;
}

void FileJob::placeTemplate(StopPoints& stops) {
  if (templateTemp_.name().empty()) return;
  const InterruptsHeld held;
  if (posix::rename(templateTemp_.name().c_str(), target_.templateName.c_str()) != 0) {
    templateError_ = errno;
    templateTemp_.discard();
    return;
  }
  templateTemp_.keep();
  stops.passed();
}

}  // namespace tonewarp
