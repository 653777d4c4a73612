// src/driver/file_job.h
// One listed file on its way through the batch. prepare() reads it (into
// memory up to a size, io/whole_file.h, so that the conversion reads it from
// there), tells which module it was made for and decides what it is
// converted with (driver/source_choice.h), then converts it into a
// hidden temporary output beside its target (and its template, which the
// job writes through the descriptor of a temporary file beside the
// template's name), or into memory when the song goes to standard output,
// and shows its progress on a terminal; finish() puts the result in place
// and then the template (a template that cannot take its name leaves the
// song converted, with a warning), or tells what that would do in a dry run,
// ends the file's line with what became of it ("done", "failed", "left as it
// was") and prints its report. A song left as it was that goes to standard
// output is written there as it came in. With --keep-going, an entry the
// listing found no file for fails in its turn with what the listing found.
// Every diagnostic of the file goes to standard error after its line has
// ended. In a serial run both print to the console; with --jobs, prepare()
// runs on a thread of its own and prints into a capture that finish() writes
// out, so that the console lines come in input order. The input "-" is
// standard input, read whole into memory.
// What a FileJob does to the batch's shared records happens in finish(),
// which the batch runs for one file at a time, in input order, or in
// placeNow(), on the thread that prepared it (FileIds take records from
// several threads at once).
// file_job.cpp holds the first half (prepare), file_job_finish.cpp the second
// (placeNow, finish).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/console_capture.h"
#include "driver/input_list.h"
#include "driver/interruption.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/placement.h"
#include "driver/platform.h"
#include "driver/report.h"
#include "driver/report_file.h"
#include "driver/source_choice.h"
#include "io/whole_file.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "settings/track_assignments.h"

namespace tonewarp {

// The outcome of one listed file: the run goes on after the first three;
// the second and the third end it with status 2.
enum class FileOutcome {
  converted,
  convertedWithoutTemplate,  // converted and in place, and the template asked for is not written
  leftUnconverted,
  fatal,
};

// What the run's plan (driver/write_plan.h) tells of one input before
// anything is converted.
struct InputPlan {
  bool outputTaken = false;    // into a folder: an earlier input has its output name: it is skipped
  bool outputExisted = false;  // into a folder: its output was there before the run
  bool templateTaken = false;  // an earlier input has its template name: none is written for it
  bool backupShared = false;   // in place: an earlier input has its backup name: placed in its turn
  // --keep-going: a name or a pattern that found no file, and what is said of it.
  std::optional<ListingFailure> missing;
};

// What every file of the run shares. Read-only while files are prepared.
struct BatchSetup {
  const CommandLine* line = nullptr;
  // The settings of every conversion, their files read once for the run.
  SettingsPlan settings;
  SourcePlan sources;                                   // --to, and the sources a song must not contradict
  const std::vector<LibraryLookup>* lookups = nullptr;  // the settings name, and the track files' names
  bool freshCaptures = false;  // start each file with the captured exclusive values at 0 (--jobs)
  mode_t umask = 022;          // the process's, read once before the files
};

// What the run records file after file, in finish() only.
struct BatchRecords {
  FileIds backupsMade;
  FileIds outputsWritten;             // into the output directory, so far
  std::set<std::string> wouldBackUp;  // --dry-run: the backups the run would have made so far
  ReportFile* json = nullptr;         // --report-json
};

class FileJob {
 public:
  // `console` is where the file's lines go; `capture`: into memory, to be
  // written to it by finish().
  FileJob(const BatchSetup& setup, const FoundFile& input, const InputPlan& plan, const Console& console,
          bool capture);
  ~FileJob();
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;

  // With the state and the stream buffers of the thread it runs on.
  void prepare(ConverterState& state, StreamBuffers& buffers, StopPoints& stops);
  // The outcome prepare() came to.
  FileOutcome prepared() const { return prepared_; }
  // Whether the result can be put in place before its turn (placeNow): it
  // was converted, and is neither a dry run's nor for standard output, which
  // finish() writes in the run's order, nor one whose backup name an earlier
  // input has (which of the two takes it is the serial run's choice).
  bool placesEarly() const;
  // Puts the result in place on the thread that prepared it (its lines go
  // to its capture); finish() then only tells what happened.
  FileOutcome placeNow(BatchRecords& records, StopPoints& stops);
  FileOutcome finish(BatchRecords& records, StopPoints& stops);
  // After a failure that ended the run, for a later file that placeNow()
  // took: when it was put in place, a note that says where its result is,
  // then its report and its JSON record (its other lines are not shown).
  void tellPlacedBeforeStop(BatchRecords& records);

 private:
  struct Target {
    std::string outputName;       // the result's final name: the input's own in place
    std::string templateName;     // empty: none
    bool standardOutput = false;  // the song goes to standard output
  };
  Target targetOf() const;
  FileOutcome checkOutputWritten(const FileIds& outputsWritten);
  FileOutcome convert(ConverterState& state, StreamBuffers& buffers, StopPoints& stops);
  // Reads the song and decides what it is converted with (choice_).
  FileOutcome readAndChoose();
  // After a conversion under a named table: refuses the song when the
  // resets it told contradict the table's source (guarded runs only).
  FileOutcome guardedLater();
  // A song left as it is, made for the destination already: copied to the
  // temporary output (`outputFd`, closed here) or to standard output.
  FileOutcome copyAsMade(int outputFd);
  FileOutcome place(BatchRecords& records, StopPoints& stops);
  FileOutcome placeNothing(BatchRecords& records);
  FileOutcome placedInPlace(const Placement& placement);
  FileOutcome writeStandardOutput();
  // The template written to its temporary file, after the conversion.
  FileOutcome writeTemplate();
  // Its temporary file renamed into place, once the song is there.
  void placeTemplate(StopPoints& stops);
  // Whether a template was asked for and is not written.
  bool templateMissing() const {
    return !target_.templateName.empty() && (plan_.templateTaken || templateError_ != 0);
  }
  // Whether standard output of the console failed; said once.
  bool consoleGone();
  // The end of the file's line, once: over its percentage, or a whole line.
  void endLine(LineEnd end);
  // A diagnostic of the file on standard error, after its line, and in its report.
  // `jsonMarks`: marks that hold text of the console's language, as the JSON has them.
  void diagnose(Text text, std::vector<std::string> marks, std::vector<std::string> jsonMarks = {});
  // The file is left as it was, for the reason `text` gives.
  FileOutcome leave(const char* code, Text text, std::vector<std::string> marks,
                    std::vector<std::string> jsonMarks = {});
  // The song stays under its own name: in place, and not to standard output.
  bool leftInPlace() const { return line_.outputMode == OutputMode::inPlace && !target_.standardOutput; }
  // The file failed: the run ends, or with --keep-going goes on (not when
  // `endsRun`, a settings file that every later file would fail on too).
  FileOutcome fail(const char* code, Text text, std::vector<std::string> marks, bool endsRun = false);
  // `failure` names the files as the user knows them.
  FileOutcome failConversion(const Failure& failure);
  void warnAboutConversion();
  void discardTemps();
  // The captured lines written to the real console (or, `write` false,
  // dropped), which takes their place from then on.
  void endCapture(bool write);
  // `lineShown`: the file's line is on the console, which names it.
  void finishReport(FileOutcome outcome, BatchRecords& records, bool lineShown);

  const BatchSetup& setup_;
  const CommandLine& line_;
  const FoundFile& input_;
  const std::string& inputName_;  // input_.path
  const Console& realConsole_;
  Console console_;                          // where the lines go now: the real console, or the capture
  std::unique_ptr<ConsoleCapture> capture_;  // with --jobs, until the file's turn
  const InputPlan plan_;
  const Target target_;
  std::unique_ptr<FileReport> report_;  // when a report is asked for
  TempOutput temp_, templateTemp_;
  std::string templateText_;  // the template, written by this job through templateTemp_'s descriptor
  int templateError_ = 0;     // the errno of the template's rename into place, which left it unwritten
  ConvertResult result_;
  std::string ownerLost_;     // in place: what of the input's owner and group its result could not take
  bool staleBackup_ = false;  // in place: the backup name was a second name of the input
  FileOutcome prepared_ = FileOutcome::fatal;
  bool placedEarly_ = false;  // placeNow() has placed it, with the outcome placed_
  FileOutcome placed_ = FileOutcome::fatal;
  bool consoleLost_ = false;  // consoleGone() has said so
  bool lineStarted_ = false;  // its line is on the console, with a percentage
  bool lineEnded_ = false;
  WholeFile song_;
  std::optional<ModuleDetection> detection_;
  SourceChoice choice_;
  std::vector<std::uint8_t> outputBytes_;  // standard output
  bool passedThrough_ = false;             // left as it was: outputBytes_ hold the input
};

}  // namespace tonewarp
