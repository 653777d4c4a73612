// src/driver/file_job.h
// One listed file on its way through the batch. prepare() converts it into a
// hidden temporary output beside its target (and its template beside the
// template's name) and prints its progress line; finish() puts the result in
// place, or tells what that would do in a dry run, prints what remains of the
// file's lines and its report. In a serial run both print to the console; with
// --jobs, prepare() runs on a thread of its own and prints into a capture that
// finish() writes out, so that the console lines come in input order.
// Everything a FileJob does to the batch's shared records happens in finish(),
// which the batch runs for one file at a time, in input order.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/interruption.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/platform.h"
#include "driver/report.h"
#include "driver/report_file.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "settings/track_assignments.h"

namespace tonewarp {

// Why a settings or track assignment file could not be read, on standard
// error: the system's reason, or that it is no regular file, and every place
// it was looked for; each warning also goes into `report` when there is one.
void explainLookup(const Console& console, const LibraryLookup& lookup, LoadResult load, FileReport* report);

// The outcome of one listed file: the run goes on after the first two.
enum class FileOutcome { converted, leftUnconverted, fatal };

// What every file of the run shares. Read-only while files are prepared.
struct BatchSetup {
  const CommandLine* line = nullptr;
  // The settings of every conversion, their files read once for the run.
  SettingsPlan settings;
  const std::vector<LibraryLookup>* lookups = nullptr;  // the settings name, and the track files' names
  const std::vector<FoundFile>* inputs = nullptr;       // every listed input
  bool freshCaptures = false;  // start each file with the captured exclusive values at 0 (--jobs)
  mode_t umask = 022;          // the process's, read once before the files
};

// What the run records file after file, in finish() only.
struct BatchRecords {
  std::vector<FileId> backupsMade;
  std::vector<FileId> outputsWritten;  // into the output directory, so far
  std::set<std::string> wouldBackUp;   // --dry-run: the backups the run would have made so far
  ReportFile* json = nullptr;          // --report-json
};

class FileJob {
 public:
  // `console` is where the file's lines go; `capture`: into memory, to be
  // written to it by finish(). `outputTaken`: an earlier input of the run
  // has the same output name (into a folder), so this one is skipped.
  FileJob(const BatchSetup& setup, const FoundFile& input, const Console& console, bool capture,
          bool outputTaken);
  ~FileJob();
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;

  // With the state and the stream buffers of the thread it runs on.
  void prepare(ConverterState& state, StreamBuffers& buffers, StopPoints& stops);
  FileOutcome finish(BatchRecords& records, StopPoints& stops);

 private:
  struct Target {
    std::string outputName;    // the result's final name: the input's own in place
    std::string templateName;  // empty: none
  };
  Target targetOf() const;
  FileOutcome checkOutput(const std::vector<FileId>* outputsWritten);
  FileOutcome convert(ConverterState& state, StreamBuffers& buffers, StopPoints& stops);
  FileOutcome place(BatchRecords& records, StopPoints& stops);
  FileOutcome placeNothing(BatchRecords& records);
  FileOutcome afterFailure(ResultCode code) const;
  void warn(Text text, const std::string& first, const std::string& second = {});
  void fail(const Failure& failure);
  FileOutcome leaveAsItIs(Text why);
  // The failure, and the line that gives the system's reason for it.
  FileOutcome failWith(const Failure& failure, Text reason);
  void discardTemps();
  // `failure` names the files as the user knows them.
  void explainConversion(const Failure& failure);
  void writeCapture();
  void finishReport(FileOutcome outcome, BatchRecords& records);

  const BatchSetup& setup_;
  const CommandLine& line_;
  const FoundFile& input_;
  const std::string& inputName_;  // input_.path
  const Console& realConsole_;
  Console console_;  // where the lines go now: the real console, or the capture
  char* outBytes_ = nullptr;
  char* errBytes_ = nullptr;
  std::size_t outSize_ = 0, errSize_ = 0;
  const Target target_;
  std::unique_ptr<FileReport> report_;  // when a report is asked for
  TempOutput temp_, templateTemp_;
  ConvertResult result_;
  std::string ownerLost_;  // in place: what of the input's owner and group its result could not take
  const bool outputTaken_;
  FileOutcome prepared_ = FileOutcome::fatal;
};

}  // namespace tonewarp
