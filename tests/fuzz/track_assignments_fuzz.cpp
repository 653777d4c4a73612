// tests/fuzz/track_assignments_fuzz.cpp
// The track assignment reader on arbitrary bytes, compared with a model of the
// file format written straight from its rules over the bytes in memory: the
// first byte of a line decides its class; a comment's rest is 254 bytes at
// most and a header's rest or a value text 126, each through the line feed; a
// key field runs to the first comma, across line ends; in [TRACK] the first
// word of a value text (the text ends at a NUL byte) names the next track's
// settings file, 48 names at most, a text without a word still using a slot.
//
// Layout of an input: a flag byte, an offset byte, then the file. Flag 0x01
// puts comment lines in front so that the file straddles the reader's 64 KiB
// buffer; 0x02 reads the file twice, the second load continuing the table.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "io/byte_streams.h"
#include "settings/track_assignments.h"

using namespace tonewarp;

namespace {

struct Model {
  std::array<std::string, TrackAssignments::capacity> names;
  int count = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void modelLoad(Model& model, std::string_view file) {
  std::size_t pos = 0;
  auto piece = [&](std::size_t limit) {
    const std::size_t start = pos;
    while (pos < file.size() && pos - start < limit) {
      if (file[pos++] == '\n') break;
    }
    return file.substr(start, pos - start);
  };
  enum { none, track, channel } section = none;
  while (pos < file.size()) {
    const char first = file[pos++];
    if (first == ';') {
      piece(254);
    } else if (first == '[') {
      const std::string_view header = piece(126);
      if (header.substr(0, 6) == "TRACK]") {
        section = track;
      } else if (header.substr(0, 3) == "CH]") {
        section = channel;
      }
    } else {
      const std::size_t comma = file.find(',', pos);
      if (comma == std::string_view::npos) break;
      pos = comma + 1;
      std::string_view text = piece(126);
      text = text.substr(0, text.find('\0'));
      std::size_t begin = 0;
      while (begin < text.size() && isBlank(text[begin])) ++begin;
      std::size_t end = begin;
      while (end < text.size() && !isBlank(text[end])) ++end;
      if (section == track && model.count < TrackAssignments::capacity) {
        model.names[model.count++] = std::string(text.substr(begin, end - begin));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  static const std::string path = fuzz::scratchDir() + "/in.trk";

  std::string file;
  if ((flags & 0x01) != 0) file = fuzz::commentFiller(InputStream::bufferSize - (data[1] & 0x7F) - 3);
  file.append(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (!fuzz::writeWhole(path, file.data(), file.size())) fuzz::propertyFailed("cannot write the file");

  const int loads = (flags & 0x02) != 0 ? 2 : 1;
  auto assignments = std::make_unique<TrackAssignments>();
  Model model;
  for (int i = 0; i < loads; ++i) {
    if (loadTrackAssignments(*assignments, path) != LoadResult::loaded)
      fuzz::propertyFailed("the file was not read");
    modelLoad(model, file);
  }
  if (assignments->trackSettingsCount != model.count) {
    fuzz::propertyFailed("track count", std::to_string(assignments->trackSettingsCount) + " read, " +
                                            std::to_string(model.count) + " expected");
  }
  for (int t = 0; t < TrackAssignments::capacity; ++t) {
    if (assignments->nameOf(t) != model.names[t])
      fuzz::propertyFailed("track name", "track " + std::to_string(t));
  }
  if (!assignments->nameOf(-1).empty() || !assignments->nameOf(TrackAssignments::capacity).empty()) {
    fuzz::propertyFailed("a track outside the table has a name");
  }
  return 0;
}
