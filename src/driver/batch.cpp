// src/driver/batch.cpp
#include "driver/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/file_job.h"
#include "driver/input_list.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/placing_jobs.h"
#include "driver/platform.h"
#include "driver/report_file.h"
#include "driver/write_plan.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/table_choice.h"
#include "settings/track_assignments.h"

namespace tonewarp {

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFatal = 1;
constexpr int exitSomeUnconverted = 2;  // the run finished, but some files were left as they were

class Batch {
 public:
  Batch(const Console& console, ConverterState& state, const CommandLine& line,
        const Environment& environment)
      : console_(console), state_(state), line_(line), libraryDirs_(environment.libraryDirs) {}

  // Finds the settings, reads the track assignment files, lists the inputs
  // and converts them (one after the other, or --jobs side by side). Returns
  // the exit status.
  int run();

 private:
  int loadTrackFiles();
  int checkOutputDir() const;
  int listInputs(std::vector<FoundFile>& inputs, std::vector<std::optional<ListingFailure>>& failures);
  int checkSettings(const SettingsCache& cache) const;
  // --to: every shipped table to the destination, looked up in the library
  // and read once; one that cannot be read fails the first song that needs
  // it. False when memory runs out.
  bool planShippedTables(SettingsCache& cache, SourcePlan& plan);
  // The [SOURCE] of each settings file read, for the songs that contradict it.
  void noteSources(const SettingsCache& cache, BatchSetup& setup) const;
  // Every name the run writes against the files it reads and each other,
  // and what that tells of each input.
  int checkNames(const std::vector<FoundFile>& inputs, std::vector<InputPlan>& plans) const;
  int openJsonReport();
  // Every file, and whether any was left unconverted; false at a fatal one.
  bool convertAll(const std::vector<FoundFile>& inputs, const std::vector<InputPlan>& plans,
                  const BatchSetup& setup, bool& someUnconverted);

  const Console& console_;
  ConverterState& state_;
  const CommandLine& line_;
  std::string settingsPath_;  // the settings file to open, as the library lookup found it; empty with --to
  std::vector<std::string> libraryDirs_;
  TrackAssignments trackAssignments_;    // filled from the ".trk" arguments
  std::vector<LibraryLookup> lookups_;   // the settings name, and every name of the track files
  std::vector<std::string> trackFiles_;  // the track files read, as opened
  BatchRecords records_;
  ReportFile jsonReport_;
  StopPoints stops_ = StopPoints::asRequested();
};

int Batch::loadTrackFiles() {
  for (const std::string& trackFileName : line_.trackFileNames()) {
    const LibraryLookup lookup = lookUpInLibrary(trackFileName, libraryDirs_);
    if (const LoadResult load = loadTrackAssignments(trackAssignments_, lookup.path);
        load != LoadResult::loaded) {
      explainLookup(console_, lookup, load);
      return exitFatal;
    }
    trackFiles_.push_back(lookup.path);
  }
  // The settings files a track assignment file names are looked up the same way.
  for (int track = 0; track < trackAssignments_.trackSettingsCount; ++track) {
    lookups_.push_back(lookUpInLibrary(trackAssignments_.trackSettings[track], libraryDirs_));
    trackAssignments_.trackSettings[track] = lookups_.back().path;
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

// With --keep-going a name or a pattern that finds no file is a failed file
// in its turn; without, it ends the run before anything is converted.
int Batch::listInputs(std::vector<FoundFile>& inputs, std::vector<std::optional<ListingFailure>>& failures) {
  if (!listInputFiles(console_, line_, inputs, line_.keepGoing ? &failures : nullptr)) return exitFatal;
  failures.resize(inputs.size());
  // One output name takes one input: more would each overwrite the last.
  if (line_.outputMode == OutputMode::toOutputName && inputs.size() > 1) {
    printUsageError(console_, Text::oneOutputManyInputs, {line_.outputName, std::to_string(inputs.size())});
    return exitFatal;
  }
  return exitSuccess;
}

// The settings are read once, before the first file: one that cannot be read
// (or none at all) ends the run before anything is converted.
int Batch::checkSettings(const SettingsCache& cache) const {
  if (line_.to) return exitSuccess;  // each song's table, when it is needed
  if (!hasExtension(settingsPath_, ".cfg") && trackAssignments_.trackSettingsCount == 0) {
    printDiagnostic(console_, Text::noSettingsGiven, {});
    return exitFatal;
  }
  if (!hasExtension(settingsPath_, ".cfg")) return exitSuccess;  // per track: each file tells
  const SettingsCache::Entry* entry = cache.find(settingsPath_);
  if (entry == nullptr || entry->result == LoadResult::loaded) return exitSuccess;
  explainLookup(console_, lookups_.front(), entry->result);
  return exitFatal;
}

bool Batch::planShippedTables(SettingsCache& cache, SourcePlan& plan) {
  plan.to = line_.to;
  for (const ShippedTable& table : shippedTables()) {
    if (table.destination != *line_.to) continue;
    lookups_.push_back(lookUpShipped(std::string(table.name), libraryDirs_));
    plan.shippedPaths[static_cast<std::size_t>(table.source)] = lookups_.back().path;
    if (!cache.add(lookups_.back().path)) return false;
  }
  return true;
}

void Batch::noteSources(const SettingsCache& cache, BatchSetup& setup) const {
  std::vector<std::string> names;
  if (setup.settings.perTrack == nullptr) {
    names.push_back(settingsPath_);
  } else {
    for (int track = 0; track < trackAssignments_.trackSettingsCount; ++track)
      names.push_back(trackAssignments_.trackSettings[static_cast<std::size_t>(track)]);
  }
  setup.sources.perTrack = setup.settings.perTrack != nullptr;
  for (const std::string& name : names) {
    const SettingsCache::Entry* entry = cache.find(name);
    if (entry != nullptr && entry->result == LoadResult::loaded)
      setup.sources.sources.push_back(entry->tables->source);
  }
}

int Batch::checkNames(const std::vector<FoundFile>& inputs, std::vector<InputPlan>& plans) const {
  std::vector<std::string> settingsFiles;
  if (line_.to) {
    for (const LibraryLookup& lookup : lookups_) settingsFiles.push_back(lookup.path);  // the shipped tables
  } else if (hasExtension(settingsPath_, ".cfg")) {
    settingsFiles.push_back(settingsPath_);
  } else {
    for (int track = 0; track < trackAssignments_.trackSettingsCount; ++track)
      settingsFiles.push_back(trackAssignments_.trackSettings[static_cast<std::size_t>(track)]);
  }
  std::optional<FileId> standardOutput;
  if (FileId id; line_.songToStandardOutput() && identifyDescriptor(STDOUT_FILENO, id)) standardOutput = id;
  const WritePlan plan = planOfRun(line_, inputs, settingsFiles, trackFiles_, standardOutput);
  if (printClashes(console_, plan)) return exitFatal;

  const std::vector<bool> outputTaken = plan.repeated(NameRole::output, inputs.size());
  const std::vector<bool> templateTaken = plan.repeated(NameRole::templateFile, inputs.size());
  const std::vector<bool> backupShared = plan.repeated(NameRole::backup, inputs.size());
  plans.assign(inputs.size(), {});
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    InputPlan& p = plans[i];
    p.outputTaken = outputTaken[i];
    p.templateTaken = templateTaken[i];
    p.backupShared = backupShared[i];
    p.outputExisted = line_.outputMode == OutputMode::toOutputDir && inputs[i].found &&
                      pathExists(inDirectory(line_.outputDir, fileNamePart(inputs[i].path)));
  }
  return exitSuccess;
}

// --report-json: the file is made before the first conversion, so that a
// name that cannot be written stops the run before anything is converted.
int Batch::openJsonReport() {
  if (line_.reportJson.empty()) return exitSuccess;
  if (const int error = jsonReport_.open(line_.reportJson, fileCreationMask()); error != 0) {
    printReason(console_, Text::cannotCreate, line_.reportJson, error);
    return exitFatal;
  }
  records_.json = &jsonReport_;
  return exitSuccess;
}

bool Batch::convertAll(const std::vector<FoundFile>& inputs, const std::vector<InputPlan>& plans,
                       const BatchSetup& setup, bool& someUnconverted) {
  auto note = [&someUnconverted](FileOutcome outcome) {
    if (outcome == FileOutcome::leftUnconverted || outcome == FileOutcome::convertedWithoutTemplate)
      someUnconverted = true;
    return outcome != FileOutcome::fatal;
  };
  const unsigned jobs = line_.jobs;
  // One pair of stream buffers for each thread, for all its files (as many
  // threads as jobs, and files for them).
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(jobs, inputs.size()));
  std::vector<std::unique_ptr<StreamBuffers>> buffers;
  for (unsigned w = 0; w < threads; ++w) buffers.push_back(std::make_unique<StreamBuffers>());
  // Each thread converts with tables and streams of its own; the files'
  // lines are written one after the other, in input order. A file's lines
  // are captured only when other files are converted meanwhile.
  const bool capture = jobs > 1;
  std::vector<std::unique_ptr<ConverterState>> states;
  states.push_back(nullptr);  // thread 0, the calling one, takes the run's own
  for (unsigned w = 1; w < threads; ++w) states.push_back(std::make_unique<ConverterState>());
  std::vector<std::unique_ptr<FileJob>> files(inputs.size());
  bool goOn = true;
  // With several jobs each file is put in place on its thread as soon as it
  // is converted, so that placements run side by side; only the lines and
  // the decision to go on are taken in input order. One job places each
  // file in its finish, as before.
  const bool placeEarly = jobs > 1;
  auto stepOf = [](FileOutcome outcome) {
    return outcome == FileOutcome::fatal ? ItemStep::stop : ItemStep::goOn;
  };
  runPlacing(
      inputs.size(), jobs,
      [&](unsigned worker, std::size_t i) {
        // Memory that cannot be had ends the run at this file, in its turn,
        // on whichever thread it was prepared.
        try {
          files[i] = std::make_unique<FileJob>(setup, inputs[i], plans[i], console_, capture);
          files[i]->prepare(worker == 0 ? state_ : *states[worker], *buffers[worker], stops_);
        } catch (const std::bad_alloc&) {
          files[i].reset();
          return ItemStep::stop;
        }
        if (placeEarly && files[i]->placesEarly()) return ItemStep::place;
        return stepOf(files[i]->prepared());
      },
      [&](unsigned, std::size_t i) { return stepOf(files[i]->placeNow(records_, stops_)); },
      [&](std::size_t i) {
        if (!files[i]) {
          printDiagnostic(console_, Text::outOfMemory, {});
          return goOn = false;
        }
        goOn = note(files[i]->finish(records_, stops_));
        files[i].reset();
        return goOn;
      },
      [&](std::size_t i) {
        files[i]->tellPlacedBeforeStop(records_);
        files[i].reset();
      },
      [&](std::size_t i) { files[i].reset(); });
  return goOn;
}

int Batch::run() {
  // --to chooses from the library for each song; SMF_CONFIG does not count then.
  if (!line_.to) {
    lookups_.push_back(lookUpInLibrary(line_.settingsName, libraryDirs_));
    settingsPath_ = lookups_.back().path;
  }
  if (const int status = loadTrackFiles(); status != exitSuccess) return status;
  if (const int status = checkOutputDir(); status != exitSuccess) return status;

  std::vector<FoundFile> inputs;
  std::vector<std::optional<ListingFailure>> failures;
  if (const int status = listInputs(inputs, failures); status != exitSuccess) return status;

  // One settings file for all tracks when its name ends in ".cfg"; otherwise
  // each track takes the file its track assignment names. Each settings file
  // is read once, here, and copied for every input.
  SettingsCache settingsCache;
  BatchSetup setup;
  setup.settings.oneFile = settingsPath_;
  setup.settings.cache = &settingsCache;
  if (!line_.to && !hasExtension(settingsPath_, ".cfg")) setup.settings.perTrack = &trackAssignments_;
  bool cached = true;
  if (line_.to) {
    cached = planShippedTables(settingsCache, setup.sources);
  } else if (setup.settings.perTrack == nullptr) {
    cached = settingsCache.add(settingsPath_);
  } else {
    for (int track = 0; cached && track < trackAssignments_.trackSettingsCount; ++track) {
      cached = settingsCache.add(trackAssignments_.trackSettings[static_cast<std::size_t>(track)]);
    }
  }
  if (!cached) {
    printDiagnostic(console_, Text::outOfMemory, {});
    return exitFatal;
  }
  if (const int status = checkSettings(settingsCache); status != exitSuccess) return status;
  if (!line_.to && !line_.anySource) noteSources(settingsCache, setup);
  std::vector<InputPlan> plans;
  if (const int status = checkNames(inputs, plans); status != exitSuccess) return status;
  for (std::size_t i = 0; i < inputs.size(); ++i) plans[i].missing = std::move(failures[i]);
  if (const int status = openJsonReport(); status != exitSuccess) return status;
  printBanner(console_);  // once the run is sure to convert

  setup.line = &line_;
  setup.lookups = &lookups_;
  setup.freshCaptures = line_.jobs > 1;
  setup.umask = fileCreationMask();
  bool someUnconverted = false;
  int status = convertAll(inputs, plans, setup, someUnconverted) ? exitSuccess : exitFatal;
  if (status == exitSuccess && someUnconverted) status = exitSomeUnconverted;
  if (records_.json != nullptr) {
    // The report of every file the run went through, a failed one included,
    // takes its name at the end: whole, or not at all.
    if (const int error = jsonReport_.finish(); error != 0) {
      printReason(console_, Text::cannotWrite, line_.reportJson, error);
      status = exitFatal;
    }
  }
  return status;
}

}  // namespace

int runConversion(const Console& console, ConverterState& state, const CommandLine& line,
                  const Environment& environment) {
  Batch batch(console, state, line, environment);
  return batch.run();
}

}  // namespace tonewarp
