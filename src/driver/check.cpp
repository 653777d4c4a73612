// src/driver/check.cpp
#include "driver/check.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/ascii_names.h"
#include "settings/settings_check.h"
#include "settings/track_assignments.h"

namespace tonewarp {

namespace {

// Runs each named file through the program's own reader and prints its findings, then a summary.
// runCheck hands names to one Checker: a .trk name goes to checkTrackFile, which passes the
// settings files it lists on to checkSettingsFile; any other name goes there directly. The shared
// Checker remembers which settings files were checked and the worst status so far, which only
// rises from clean to findings to unreadable. Text for console_.out may stay buffered, so it is
// flushed before an error is told and at the end.
constexpr int exitClean = 0;
constexpr int exitFindings = 1;
constexpr int exitUnreadable = 2;

// The lines of a file as its author sees them: split at LF, a CR before it dropped.
std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "1 tone", "3 tones": `one` for one, `many` with the count for any other.
std::string counted(ConsoleLanguage language, std::size_t count, Text one, Text many) {
  // Zero takes the `many` form too, with 0 as its count.
  return count == 1 ? consoleText(language, one)
                    : formatText(consoleText(language, many), {std::to_string(count)});
}

class Checker {
 public:
  Checker(const Console& console, const Environment& environment)
      : console_(console), libraryDirs_(environment.libraryDirs) {}

  void checkSettingsFile(const std::string& given);
  void checkTrackFile(const std::string& given);
  int status() const { return status_; }

 private:
  void report(const std::string& shownName, const std::string& path, const SettingsFindings& findings);
  void unreadable(const std::string& name, int error);
  std::string shown(const std::string& name) const { return console_.shownOut(name); }
  std::string count(std::size_t n, Text one, Text many) const {
    return counted(console_.language, n, one, many);
  }
  void put(const std::string& text) const { writeText(console_.out, text); }

  const Console& console_;
  std::vector<std::string> libraryDirs_;
  // Filled before the file is read, so an unreadable one is also told only once.
  std::set<std::string> checked_;  // each settings file once, by the path opened
  int status_ = exitClean;
};

void Checker::unreadable(const std::string& name, int error) {
  // Puts out the buffered lines first, so that the reason follows the files reported before it.
  std::fflush(console_.out);
  // A load that failed without a system error is told as ENOENT, so the message has a reason to
  // show.
  printReason(console_, Text::cannotOpen, name, error != 0 ? error : ENOENT);
  status_ = exitUnreadable;
}

void Checker::report(const std::string& shownName, const std::string& path,
                     const SettingsFindings& findings) {
  // The file is read a second time only when there are findings to quote, from the path opened and
  // not the name given.
  const std::vector<std::string> lines =
      findings.findings.empty() ? std::vector<std::string>{} : linesOf(path);
  for (const SettingsFinding& f : findings.findings) {
    if (f.line == 0) {
      put(shown(shownName) + ": " + f.reason + "\n");
      continue;
    }
    put(shown(shownName) + ":" + std::to_string(f.line) + ": " + f.reason + "\n");
    if (f.line <= lines.size()) put("    " + shown(lines[f.line - 1]) + "\n");
  }
  // Raises a clean status only: an earlier unreadable file keeps its 2.
  if (!findings.findings.empty() && status_ == exitClean) status_ = exitFindings;
}

void Checker::checkSettingsFile(const std::string& given) {
  const LibraryLookup lookup = lookUpInLibrary(given, libraryDirs_);
  // The key is the path the lookup gave, so two names that lead to one path are checked once; the
  // repeat prints nothing, not even a summary.
  if (!checked_.insert(lookup.path).second) return;
  const auto tables = std::make_unique<ConversionTables>();
  RecordStorage storage(*tables);
  // The tables need their record storage before the reader fills them; without it the file counts
  // as unreadable.
  if (!storage.obtain()) return unreadable(given, ENOMEM);
  SettingsFindings findings;
  if (const LoadResult load = checkSettings(*tables, lookup.path, findings); load != LoadResult::loaded)
    return unreadable(given, load.systemError());
  report(given, lookup.path, findings);
  const ConversionTables& t = *tables;
  int notes = 0;
  // Adds up the notes of the kits in use: two kits with 10 and 5 notes are summed up as 15.
  for (int k = 0; k < t.drumKitCount; ++k) notes += t.noteCount[static_cast<std::size_t>(k)];
  auto size = [](auto n) { return static_cast<std::size_t>(n); };
  // The marks go by position, so a missing voice reserve or title still passes an empty string in
  // its place.
  put(formatText(console_.text(Text::checkSettingsSummary),
                 {shown(given), count(findings.findings.size(), Text::checkFinding, Text::checkFindings),
                  count(size(t.toneCount), Text::checkTone, Text::checkTones),
                  count(size(t.drumKitCount), Text::checkKit, Text::checkKits),
                  count(size(notes), Text::checkNote, Text::checkNotes),
                  count(size(t.ccRuleCount), Text::checkCcRule, Text::checkCcRules),
                  count(size(t.nrpnRuleCount), Text::checkNrpnRule, Text::checkNrpnRules),
                  count(size(t.rpnRuleCount), Text::checkRpnRule, Text::checkRpnRules),
                  count(size(t.exclusiveRuleCount), Text::checkExclusiveRule, Text::checkExclusiveRules),
                  t.voiceReserve[0] != unset ? console_.text(Text::checkVoiceReserve) : "",
                  t.title.empty() ? "" : console_.text(Text::checkTitle)}));
}

// Track files are not remembered: one named twice is reported twice, though its settings files are
// checked once.
void Checker::checkTrackFile(const std::string& given) {
  const LibraryLookup lookup = lookUpInLibrary(given, libraryDirs_);
  auto assignments = std::make_unique<TrackAssignments>();
  SettingsFindings findings;
  if (const LoadResult load = checkTrackAssignments(*assignments, lookup.path, findings);
      load != LoadResult::loaded) {
    return unreadable(given, load.systemError());
  }
  report(given, lookup.path, findings);
  put(formatText(console_.text(Text::checkTrackSummary),
                 {shown(given), count(findings.findings.size(), Text::checkFinding, Text::checkFindings),
                  count(static_cast<std::size_t>(assignments->trackSettingsCount), Text::checkTrack,
                        Text::checkTracks)}));
  // Comes after the track file's own report, so each settings file's lines follow the summary of
  // the file that named it.
  for (int track = 0; track < assignments->trackSettingsCount; ++track) {
    const std::string& name = assignments->trackSettings[static_cast<std::size_t>(track)];
    // A track with an empty name has no settings file to check, yet it is part of the count in the
    // summary.
    if (!name.empty()) checkSettingsFile(name);
  }
}

}  // namespace

int runCheck(const Console& console, const CommandLine& line, const Environment& environment) {
  Checker checker(console, environment);
  std::vector<std::string> names = line.settingsArguments;
  if (names.empty() && !line.settingsName.empty()) names.push_back(line.settingsName);  // SMF_CONFIG
  // An unreadable file does not stop the loop: the names after it are still checked, and the
  // status stays 2.
  for (const std::string& name : names) {
    if (hasExtension(name, ".trk")) {
      checker.checkTrackFile(name);
    } else {
      checker.checkSettingsFile(name);
    }
  }
  std::fflush(console.out);
  return checker.status();
}

}  // namespace tonewarp
