// src/settings/track_assignments.cpp
#include "settings/track_assignments.h"

#include <string_view>

#include "settings/line_reader.h"

const std::string& TrackAssignments::nameOf(std::int64_t track) const {
  static const std::string none;
  if (track < 0 || track >= capacity) return none;
  return trackSettings[static_cast<std::size_t>(track)];
}

namespace {

enum class Section { none, track, channel };

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The first word of a value text: from the first byte that is not white space
// to the next white space or the end of the text (the text ends at a NUL byte).
// The line's 126 bytes bound it; a long name is kept whole.
std::string firstWord(const char* text) {
  std::string_view rest(text);
  std::size_t begin = 0;
  while (begin < rest.size() && isWhiteSpace(rest[begin])) ++begin;
  std::size_t end = begin;
  while (end < rest.size() && !isWhiteSpace(rest[end])) ++end;
  return std::string(rest.substr(begin, end - begin));
}

}  // namespace

LoadResult loadTrackAssignments(TrackAssignments& assignments, const std::string& fileName) {
  LineReader reader;
  if (!reader.open(fileName)) return LoadResult::unreadable;
  Section section = Section::none;
  SettingsLine line;
  while (reader.next(line)) {
    if (line.kind == SettingsLine::Kind::header) {
      const std::string_view header = reader.piece();
      if (header.substr(0, 6) == "TRACK]") {
        section = Section::track;
      } else if (header.substr(0, 3) == "CH]") {
        section = Section::channel;
      }
      continue;
    }
    // A text without a word still uses up its track's slot, which stays empty.
    if (section == Section::track && assignments.trackSettingsCount < TrackAssignments::capacity) {
      assignments.trackSettings[static_cast<std::size_t>(assignments.trackSettingsCount++)] =
          firstWord(reader.text());
    }
  }
  return LoadResult::loaded;
}
