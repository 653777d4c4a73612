// src/driver/identify.cpp
#include "driver/identify.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/detection_json.h"
#include "driver/detection_text.h"
#include "driver/file_job.h"
#include "driver/input_list.h"
#include "driver/placement.h"
#include "driver/placing_jobs.h"
#include "driver/report.h"
#include "driver/report_file.h"
#include "driver/write_plan.h"
#include "io/whole_file.h"
#include "rewriter/module_detection.h"
#include "rewriter/song_survey.h"
#include "rewriter/table_choice.h"
#include "settings/settings_cache.h"

namespace tonewarp {

namespace {

using json = nlohmann::ordered_json;

// run() settles on one of these at its end: a song that could not be read gives 2, but lost
// memory, a lost console or a failed JSON report turns that into 1.
constexpr int exitSuccess = 0;
constexpr int exitFatal = 1;
constexpr int exitSomeUnread = 2;

// A shipped table the survey measures songs against, read once for the run.
struct SurveyTable {
  // Neither pointer owns what it points at: the entry belongs to the cache_ of the Survey, so a
  // SurveyTable must not outlive it.
  const ShippedTable* shipped;
  const SettingsCache::Entry* entry;
};

// What one song gave, made on any thread and written in input order.
struct Identified {
  std::string lines;                    // for standard output, in the console's character set
  std::vector<Diagnostic> diagnostics;  // for standard error
  std::string json;                     // its line of --report-json
  // While this is false, `lines` stays empty and `diagnostics` holds the reason; run() turns it
  // into the exit status for unread files.
  bool song = false;                    // it was read and holds a song
};

std::string text(ConsoleLanguage language, Text t, const std::vector<std::string>& marks) {
  return formatText(consoleText(language, t), marks);
}

// `unset` is itself a byte value, so it is tested before the conversion; otherwise a bank never
// given would print as a number.
std::string byteText(std::uint8_t value) { return value == unset ? "-" : std::to_string(value); }

json byteJson(std::uint8_t value) { return value == unset ? json(nullptr) : json(value); }

// "8/0/0", "-/-/16" (a bank never given), with "(kit)" for a rhythm part's
// and "x3" for one made more than once.
std::string selectionText(ConsoleLanguage language, const SurveySelection& s) {
  std::string what = byteText(s.key.bankMsb) + "/" + byteText(s.key.bankLsb) + "/" + byteText(s.key.program);
  // The kit wording wraps the numbers before the count is added, so a count such as " x3" stands
  // after the wording and not inside it.
  if (s.rhythm) what = text(language, Text::surveyKit, {what});
  if (s.count > 1) what += " x" + std::to_string(s.count);
  return what;
}

// Builds the lines that follow a song's first one, from four sources in turn: channels, exclusive
// messages, resets and shipped tables, then the cut track if there is one. A source with nothing
// to say leaves no line. surveyJson() applies the same filters, so a change to one usually belongs
// in the other.
std::string reportLines(ConsoleLanguage language, const SongSurvey& survey, const ModuleDetection& detection,
                        const std::vector<SurveyTable>& tables) {
  const std::string separator = consoleText(language, Text::reportListSeparator);
  std::string out;
  for (int channel = 0; channel < channelCount; ++channel) {
    const ChannelSurvey& c = survey.channels[static_cast<std::size_t>(channel)];
    // A channel that selects a bank or program but is not marked used is still listed; it is
    // passed over when it has neither.
    if (!c.used && c.selections.empty()) continue;
    std::string what;
    for (const SurveySelection& s : c.selections) {
      if (!what.empty()) what += separator;
      what += selectionText(language, s);
    }
    // The separator goes in only after selections, so a channel without any starts directly with
    // its note count.
    if (!what.empty()) what += consoleText(language, Text::familySeparator);
    what += text(language, Text::surveyNotes, {std::to_string(c.notes)});
    // Channels are counted from 0 here and shown from 1: index 9 is printed as 10. The wording
    // follows the part kind the channel has at the end of the song, even if it began as the other
    // kind.
    out += text(language, c.rhythmAtEnd ? Text::reportRhythmSelection : Text::reportSelection,
                {std::to_string(channel + 1), what});
  }
  std::string kinds;
  for (int k = 0; k < messageKindCount; ++k) {
    const std::uint32_t n = survey.exclusive[static_cast<std::size_t>(k)];
    if (n == 0) continue;
    if (!kinds.empty()) kinds += separator;
    kinds += text(language, Text::surveyKindCount,
                  {std::string(messageInfo(static_cast<MessageKind>(k)).text), std::to_string(n)});
  }
  if (!kinds.empty()) out += text(language, Text::surveyExclusive, {kinds});
  std::string resets;
  for (const ResetSeen& r : survey.resets) {
    if (!resets.empty()) resets += consoleText(language, Text::familySeparator);
    // The reset is copied into an Evidence so that evidenceText() words it as it words the
    // evidence of a detection.
    Evidence e;
    e.kind = r.kind;
    e.track = r.track;
    e.tick = r.tick;
    e.seconds = r.seconds;
    resets += evidenceText(language, e);
  }
  // The survey may keep fewer resets than it counted: with 3 kept and a resetCount of 5, the 3 are
  // listed and the total of 5 is added.
  if (survey.resetCount > survey.resets.size())
    resets += text(language, Text::surveyResetsInAll, {std::to_string(survey.resetCount)});
  if (!resets.empty()) out += text(language, Text::surveyResets, {resets});
  for (const SurveyTable& table : tables) {
    // A table made for another family would count nearly meaningless misses, so the fit is taken
    // just for tables whose source is the family detected.
    if (table.shipped->source != detection.family) continue;
    const TableFit fit = unmatchedSelections(survey, *table.entry->tables);
    out += text(
        language, Text::surveyTable,
        {std::string(table.shipped->name), std::to_string(fit.unmatched), std::to_string(fit.selections)});
  }
  // cutTrack is an index from 0, and a negative value means that no track was cut; index 0 is
  // shown as track 1.
  if (detection.cutTrack >= 0)
    out += text(language, Text::reportCutShort, {std::to_string(detection.cutTrack + 1)});
  return out;
}

json surveyJson(const SongSurvey& survey, const ModuleDetection& detection,
                const std::vector<SurveyTable>& tables) {
  // Keys come out in the order they are assigned, as `json` is the ordered variant here.
  json object;
  json channels = json::array();
  for (int channel = 0; channel < channelCount; ++channel) {
    const ChannelSurvey& c = survey.channels[static_cast<std::size_t>(channel)];
    if (!c.used && c.selections.empty()) continue;
    json selections = json::array();
    for (const SurveySelection& s : c.selections) {
      // A list of pairs that each begin with a string becomes a JSON object. Program 16 with no
      // bank given yields "bank": [null, null] and "program": 16.
      selections.push_back({{"bank", json::array({byteJson(s.key.bankMsb), byteJson(s.key.bankLsb)})},
                            {"program", byteJson(s.key.program)},
                            {"rhythm", s.rhythm},
                            {"count", s.count}});
    }
    channels.push_back({{"channel", channel + 1},
                        {"rhythm", c.rhythmAtEnd},
                        {"rhythm_at_start", c.rhythmAtStart},
                        {"rhythm_part_messages", c.rhythmPartMessages},
                        {"notes", c.notes},
                        {"selections", selections}});
  }
  object["channels"] = channels;
  // Started as an empty object, so that a song without exclusive messages gives {} and not null;
  // the arrays here are started as arrays for the same reason.
  json exclusive = json::object();
  for (int k = 0; k < messageKindCount; ++k) {
    const std::uint32_t n = survey.exclusive[static_cast<std::size_t>(k)];
    if (n != 0) exclusive[std::string(messageInfo(static_cast<MessageKind>(k)).code)] = n;
  }
  object["exclusive"] = exclusive;
  json resets = json::array();
  for (const ResetSeen& r : survey.resets) {
    Evidence e;
    e.kind = r.kind;
    e.track = r.track;
    e.tick = r.tick;
    e.seconds = r.seconds;
    resets.push_back(evidenceJson(e));
  }
  object["resets"] = resets;
  // This may be larger than the length of "resets", which lists just the resets the survey kept.
  object["reset_count"] = survey.resetCount;
  json fits = json::array();
  for (const SurveyTable& table : tables) {
    if (table.shipped->source != detection.family) continue;
    const TableFit fit = unmatchedSelections(survey, *table.entry->tables);
    fits.push_back({{"name", std::string(table.shipped->name)},
                    {"selections", fit.selections},
                    {"unmatched", fit.unmatched}});
  }
  object["tables"] = fits;
  return object;
}

// Carries one run. run() lists the inputs, opens the JSON report and loads the tables, and then
// lets several threads call identify() while write() puts out the results in input order. What
// identify() reads from the members must therefore be settled before the threads start and left
// unchanged until they end.
class Survey {
 public:
  Survey(const Console& console, const CommandLine& line, const Environment& environment)
      : console_(console), line_(line), libraryDirs_(environment.libraryDirs) {}

  int run();

 private:
  // Without either report, the tables are not loaded and identify() stops after the detection.
  bool wantsSurvey() const { return line_.report || !line_.reportJson.empty(); }
  void loadTables();
  Identified identify(const FoundFile& input) const;
  void write(const Identified& song);
  // The JSON report may not be written over a song or its backup.
  bool reportClashes(const std::vector<FoundFile>& inputs) const;

  // Held by reference, like the command line: both must outlive the Survey.
  const Console& console_;
  const CommandLine& line_;
  std::vector<std::string> libraryDirs_;
  // Owns the entries that tables_ points into. It is declared before tables_, so it is destroyed
  // after it.
  SettingsCache cache_;
  std::vector<SurveyTable> tables_;
  ReportFile json_;
  bool jsonOut_ = false;  // --report-json
};

// The shipped tables, for the counts of selections without an entry. One
// that is missing is said once, and left out; a library that is missing
// altogether, once for all.
void Survey::loadTables() {
  std::vector<LibraryLookup> missing;
  for (const ShippedTable& shipped : shippedTables()) {
    const LibraryLookup lookup = lookUpShipped(std::string(shipped.name), libraryDirs_);
    // A failed add is taken as lost memory. The exception is thrown before the threads start,
    // outside the handler in run(), and so leaves run() and runIdentify().
    if (!cache_.add(lookup.path)) throw std::bad_alloc();
    const SettingsCache::Entry* entry = cache_.find(lookup.path);
    if (entry != nullptr && entry->result == LoadResult::loaded) {
      tables_.push_back({&shipped, entry});
    } else {
      missing.push_back(lookup);
    }
  }
  // With no table loaded, one message names the folders searched, joined by ", ", and the return
  // keeps the messages for single tables from following it.
  if (tables_.empty()) {
    std::string places;
    for (const std::string& dir : libraryDirs_) places.append(places.empty() ? "" : ", ").append(dir);
    printDiagnostic(console_, Text::listSettingsNone, {places});
    return;
  }
  for (const LibraryLookup& lookup : missing) {
    const SettingsCache::Entry* entry = cache_.find(lookup.path);
    explainLookup(console_, lookup, entry != nullptr ? entry->result : LoadResult::unreadable);
  }
}

// Runs on any thread, so it prints nothing: all it has to say goes into the result for write(). A
// std::bad_alloc is left to the caller in run().
Identified Survey::identify(const FoundFile& input) const {
  Identified got;
  const ConsoleLanguage language = console_.language;
  const ConsoleLanguage jsonLanguage = jsonLanguageOf(language);
  WholeFile file;
  const WholeFileResult read = input.path == "-" ? file.loadDescriptor(STDIN_FILENO) : file.load(input.path);
  json object;
  object["input"] = input.path;
  std::optional<Diagnostic> failure;
  if (read != WholeFileResult::read) {
    // A system error of 0 with a failed read means that no system call gave a reason, and the file
    // is then reported as not a regular file.
    failure = file.systemError() != 0
                  ? Diagnostic{Text::cannotRead, {input.path, systemReason(file.systemError())}}
                  : Diagnostic{Text::notRegularFile, {input.path}};
    object["code"] = "input_unreadable";
  }
  const ModuleDetection detection = failure ? ModuleDetection{} : detectModule(file);
  // Checked only if the read succeeded, so that "input_unreadable" is not overwritten by
  // "not_midi".
  if (!failure && detection.family == ModuleFamily::unknown) {
    failure = Diagnostic{Text::notMidiFile, {input.path}};
    object["code"] = "not_midi";
  }
  if (failure) {
    got.diagnostics.push_back(*failure);
    if (jsonOut_) {
      const std::string message = formatText(consoleText(jsonLanguage, failure->text), failure->marks);
      // Keeps the first line and cuts the program's prefix by its length, not by its content:
      // "tonewarp: x\nhint" becomes "x". Any text used as a failure here must start with those ten
      // characters in every JSON language.
      object["message"] = message.substr(0, message.find('\n')).substr(std::string("tonewarp: ").size());
      object["family"] = std::string(familyCode(ModuleFamily::unknown));
      object["evidence"] = json::array();
      // An indent of -1 keeps the object on one line, as JSON Lines needs. A path may hold bytes
      // that are not UTF-8; the replace handler substitutes them, where the default handler would
      // throw.
      got.json = object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    }
    return got;
  }
  got.song = true;
  got.lines =
      text(language, Text::reportFile, {console_.shownOut(input.path), detectionText(language, detection)});
  if (!wantsSurvey()) return got;
  const SongSurvey survey = surveySong(file, surveyRulesOf(detection));
  if (line_.report) got.lines += reportLines(language, survey, detection, tables_);
  if (jsonOut_) {
    object["code"] = "identified";
    object["message"] = nullptr;
    addDetectionJson(object, detection);
    object["format"] = detection.format;
    object["tracks"] = detection.tracks;
    object["cut_track"] = detection.cutTrack >= 0 ? json(detection.cutTrack + 1) : json(nullptr);
    // Merges the survey's keys into the song's own object, so they stand at its top level beside
    // "input" and "code".
    object.update(surveyJson(survey, detection, tables_));
    got.json = object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  }
  return got;
}

void Survey::write(const Identified& song) {
  writeText(console_.out, song.lines);
  // Flushed before the diagnostics, so that the two streams keep their order when both lead to the
  // same terminal.
  std::fflush(console_.out);
  for (const Diagnostic& d : song.diagnostics) printDiagnostic(console_, d.text, d.marks);
  if (jsonOut_ && !song.json.empty()) json_.write(song.json);
}

// Asked before the report is opened, so that a clash ends the run with the songs and their backups
// untouched.
bool Survey::reportClashes(const std::vector<FoundFile>& inputs) const {
  if (line_.reportJson.empty() || line_.reportJson == "-") return false;
  WritePlan plan;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].path == "-") continue;
    plan.reads(NameRole::input, inputs[i].path, inputs[i].id, i);
    plan.reads(NameRole::backup, backupNameOf(inputs[i].path));
  }
  plan.writes(NameRole::report, line_.reportJson);
  return printClashes(console_, plan);
}

int Survey::run() {
  std::vector<FoundFile> inputs;
  if (!listInputFiles(console_, line_, inputs)) return exitFatal;
  if (reportClashes(inputs)) return exitFatal;
  if (!line_.reportJson.empty()) {
    if (const int error = json_.open(line_.reportJson, fileCreationMask()); error != 0) {
      printReason(console_, Text::cannotCreate, line_.reportJson, error);
      return exitFatal;
    }
    // Set once the report is open and before the threads start, since identify() reads it to
    // decide whether to build JSON.
    jsonOut_ = true;
  }
  if (wantsSurvey()) loadTables();

  // One slot per input: filled by the thread that reads the song, emptied once its lines are
  // written. A slot still null in its turn means that memory ran out.
  std::vector<std::unique_ptr<Identified>> songs(inputs.size());
  bool someUnread = false, outOfMemory = false, consoleLost = false;
  // Nothing is placed: each song is read on any thread, and its lines
  // written in its turn.
  runPlacing(
      inputs.size(), line_.jobs,
      [&](unsigned, std::size_t i) {
        // Lost memory is turned into an empty slot and a stop, so that songs before this one can
        // still be written and the message comes in its turn.
        try {
          songs[i] = std::make_unique<Identified>(identify(inputs[i]));
          return ItemStep::goOn;
        } catch (const std::bad_alloc&) {
          songs[i].reset();  // said in its turn
          return ItemStep::stop;
        }
      },
      [](unsigned, std::size_t) { return ItemStep::goOn; },
      [&](std::size_t i) {
        if (!songs[i]) {
          printDiagnostic(console_, Text::outOfMemory, {});
          outOfMemory = true;
          return false;
        }
        if (!songs[i]->song) someUnread = true;
        write(*songs[i]);
        // Freed at once, so that a large collection does not keep the text of songs already
        // written.
        songs[i].reset();
        // A console or a JSON report that cannot be written ends the survey.
        std::fflush(console_.out);
        if (std::ferror(console_.out) != 0) {
          // The stream's error flag may outlast errno, so EIO stands in when errno is 0.
          printReason(console_, Text::cannotWrite, "-", errno != 0 ? errno : EIO);
          consoleLost = true;
          return false;
        }
        // A failed JSON report ends the run without a word here; finish() below gives the error
        // that is printed.
        return !(jsonOut_ && json_.failed());
      },
      [](std::size_t) {}, [&](std::size_t i) { songs[i].reset(); });

  int status = someUnread ? exitSomeUnread : exitSuccess;
  if (outOfMemory || consoleLost) status = exitFatal;
  if (jsonOut_) {
    // Reached after an early end as well, and its failure overrides a status of 0 or 2.
    if (const int error = json_.finish(); error != 0) {
      printReason(console_, Text::cannotWrite, line_.reportJson, error);
      status = exitFatal;
    }
  }
  return status;
}

}  // namespace

int runIdentify(const Console& console, const CommandLine& line, const Environment& environment) {
  // A copy, so that the changes below do not reach the caller's console.
  Console shown = console;
  if (line.reportJson == "-") {  // the report is what standard output carries
    shown.out = stderr;
    // The lines now go to standard error, so they must follow its escape setting and not that of
    // standard output.
    shown.escapeOut = shown.escapeErr;
  }
  shown.progress = false;
  Survey survey(shown, line, environment);
  return survey.run();
}

}  // namespace tonewarp
