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

std::int16_t loadTrackAssignments(TrackAssignments& assignments, const std::string& fileName) {
  LineReader reader;
  if (!reader.open(fileName)) return 1;
  Section section = Section::none;
  for (;;) {
    const int first = reader.firstByte();
    if (first < 0) break;
    if (first == ';') {
      reader.skipComment();
      continue;
    }
    if (first == '[') {
      reader.readText();
      const std::string_view header = reader.piece();
      if (header.substr(0, 6) == "TRACK]") {
        section = Section::track;
      } else if (header.substr(0, 3) == "CH]") {
        section = Section::channel;
      }
      continue;
    }
    if (!reader.skipKeyField()) break;  // no value text: nothing is stored
    reader.readText();
    // A text without a word still uses up its track's slot, which stays empty.
    if (section == Section::track && assignments.trackSettingsCount < TrackAssignments::capacity) {
      assignments.trackSettings[static_cast<std::size_t>(assignments.trackSettingsCount++)] =
          firstWord(reader.text());
    }
  }
  return -1;
}
