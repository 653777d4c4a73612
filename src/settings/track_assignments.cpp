// src/settings/track_assignments.cpp
#include "settings/track_assignments.h"

#include <string_view>

#include "settings/line_reader.h"
#include "settings/settings_check.h"

namespace tonewarp {

const std::string& TrackAssignments::nameOf(std::int64_t track) const {
  // The function returns a reference, so the empty name must outlive the call.
  static const std::string none;
  // The full 64-bit number is tested before it is used as a subscript: 47 is the last slot, and 48
  // or -1 gives the empty name.
  if (track < 0 || track >= capacity) return none;
  return trackSettings[static_cast<std::size_t>(track)];
}

namespace {

enum class Section { none, track, channel };

// Comparing with fixed characters keeps the result independent of the locale, and bytes above 0x7F
// count as part of a name.
bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The first word of a value text: from the first byte that is not white space
// to the next white space or the end of the text (the text ends at a NUL byte).
// The line's 126 bytes bound it; a long name is kept whole.
std::string firstWord(const char* text) {
  std::string_view rest(text);
  std::size_t begin = 0;
  while (begin < rest.size() && isWhiteSpace(rest[begin])) ++begin;
  std::size_t end = begin;
  while (end < rest.size() && !isWhiteSpace(rest[end])) ++end;
  // "  a.cfg  x" gives begin 2 and end 7, hence "a.cfg". For a blank text both stop at its size,
  // and the result is empty.
  return std::string(rest.substr(begin, end - begin));
}

LoadResult readTrackAssignments(TrackAssignments& assignments, const std::string& fileName,
                                SettingsFindings* check) {
  LineReader reader;
  // This return comes before any slot is touched, so a failed open leaves the table unchanged.
  if (!reader.open(fileName)) return {LoadResult::unreadable, reader.systemError()};
  Section section = Section::none;
  SettingsLine line;
  // `line` is captured by reference, so a note belongs to the line being handled. It is placed on
  // the last line taken in: number 5 with 2 swallowed lines is recorded at 7.
  auto note = [&check, &line](std::string reason) {
    if (check != nullptr) check->add(line.number + line.swallowed, std::move(reason));
  };
  while (reader.next(line)) {
    if (line.kind == SettingsLine::Kind::header) {
      const std::string_view header = reader.piece();
      // Only the beginning is compared, with case, so text after the closing bracket does not
      // matter.
      if (header.substr(0, 6) == "TRACK]") {
        section = Section::track;
      } else if (header.substr(0, 3) == "CH]") {
        section = Section::channel;
      } else {
        note("the header matches neither [TRACK] nor [CH]: the section before it stays in force");
      }
      continue;
    }
    if (line.swallowed > 0 && check != nullptr) {
      check->add(line.number, "no comma on the line: its key field runs on over the next " +
                                  std::to_string(line.swallowed) + " line(s)");
    }
    switch (section) {
      case Section::none:
        note("a line before the first section header is ignored");
        break;
      case Section::channel:
        note("the lines of [CH] are not used");
        break;
      case Section::track: {
        // A text without a word still uses up its track's slot, which stays empty.
        if (assignments.trackSettingsCount >= TrackAssignments::capacity) {
          note("beyond the " + std::to_string(TrackAssignments::capacity) + " tracks: the line is ignored");
          break;
        }
        const std::string name = firstWord(reader.text());
        if (name.empty()) note("the track gets no settings file: it cannot be converted");
        // The slot follows from the order of the lines, as the number in the key field is not
        // looked at: a line "TRACK 5,a.cfg" that comes first fills slot 0.
        assignments.trackSettings[static_cast<std::size_t>(assignments.trackSettingsCount++)] = name;
        break;
      }
    }
  }
  // The loop does not tell the end of the file from a failed read, so this is asked afterwards.
  // Names stored before the failure stay in the table.
  if (reader.readFailed()) return {LoadResult::readFailed, reader.systemError()};
  return LoadResult::loaded;
}

}  // namespace

LoadResult loadTrackAssignments(TrackAssignments& assignments, const std::string& fileName) {
  return readTrackAssignments(assignments, fileName, nullptr);
}

LoadResult checkTrackAssignments(TrackAssignments& assignments, const std::string& fileName,
                                 SettingsFindings& findings) {
  // The findings start afresh for each file, while the assignments continue after the names
  // already there.
  findings = SettingsFindings{};
  return readTrackAssignments(assignments, fileName, &findings);
}

}  // namespace tonewarp
