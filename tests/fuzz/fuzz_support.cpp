// tests/fuzz/fuzz_support.cpp
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/smf_reader.h"
#include "support/var_len_bytes.h"

namespace tonewarp {

namespace fuzz {

// The settings and SMF of the result are views into the given buffer, which must stay alive and
// unchanged while the case is used.
ConversionCase splitCase(const std::uint8_t* data, std::size_t size) {
  ConversionCase c;
  if (size > 0) c.flags = data[0];
  if (size > 1) {
    // The byte 0x45 gives 5 tracks and, through bit 6, the reset option; 0x3F gives 63, cut to 48.
    c.assignedTracks = std::min(data[1] & 0x3F, 48);
    c.repeatEvents = data[1] == repeatShapedEvents;
    // The repeat value FF also has bits 6 and 7 set. It must not turn on both options as well, so
    // they are read only for other values.
    if (!c.repeatEvents) {
      c.addReset = (data[1] & secondFlag::addReset) != 0;
      c.resetGapMs = (data[1] & secondFlag::resetGap) != 0 ? 50 : 0;
    }
  }
  // With fewer than two bytes the rest starts at the very end and is empty, instead of starting
  // past the buffer.
  const std::size_t start = size < 2 ? size : 2;
  const std::string_view rest(reinterpret_cast<const char*>(data) + start, size - start);
  // The first separator splits the case, and a later one stays in the SMF bytes. Settings that
  // contain the separator therefore do not come back whole from joinCase.
  const std::size_t at = rest.find(caseSeparator);
  if (at == std::string_view::npos) {
    c.smf = rest;
  } else {
    c.settings = rest.substr(0, at);
    c.smf = rest.substr(at + caseSeparator.size());
  }
  return c;
}

Bytes joinCase(std::uint8_t flags, std::uint8_t assignedTracks, std::string_view settings, const Bytes& smf) {
  Bytes out{flags, assignedTracks};
  out.insert(out.end(), settings.begin(), settings.end());
  out.insert(out.end(), caseSeparator.begin(), caseSeparator.end());
  out.insert(out.end(), smf.begin(), smf.end());
  return out;
}

namespace {

std::string makeScratchDir() {
  std::string base = "/dev/shm";
  if (!std::filesystem::is_directory(base)) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string pattern = base + "/tonewarp-fuzz-XXXXXX";
  // mkdtemp writes the final name over the X characters in place, so the pattern itself is the
  // path returned.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

void removeScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir(), ignored);
}

}  // namespace

const std::string& scratchDir() {
  static const std::string dir = [] {
    std::string made = makeScratchDir();
    return made;
  }();
  // Exit handlers and the destructors of statics run in reverse order of registration. Registering
  // after the path is built makes the removal run first, while the string it reads through
  // scratchDir() still exists.
  static const bool cleanupRegistered = std::atexit(removeScratchDir) == 0;
  (void)cleanupRegistered;
  return dir;
}

bool writeWhole(const std::string& path, const void* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const auto* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    // A write may take only part of the data, so the loop goes on from where it stopped. A return
    // of 0 counts as a failure, which keeps the loop from spinning.
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  // close comes first in the condition so that the descriptor is released after a failed write
  // too.
  return ::close(fd) == 0 && ok;
}

SmfShape checkSmf(const std::uint8_t* d, std::size_t size, bool runningAfterMeta) {
  SmfRules rules;
  rules.runningAfterMeta = runningAfterMeta;
  rules.tracksAsDeclared = true;
  rules.keepTracks = false;  // the shape alone: no copy of the events
  const SmfReading reading = readSmf(d, size, rules);
  SmfShape shape;
  shape.valid = reading.valid;
  if (reading.valid) {
    shape.tracks = static_cast<int>(reading.tracks.size());
  } else {
    shape.fault = reading.fault;
  }
  return shape;
}

namespace {

int dataBytesOf(int status) {
  // The low four bits are the channel and do not matter here: 0xC5 is a program change with one
  // data byte, 0x95 a note-on with two.
  const int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

void putQuantity(Bytes& out, std::uint32_t value) {
  const std::vector<std::uint8_t> bytes = varLenBytes(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

Bytes shapeValidSmf(const std::uint8_t* d, std::size_t n) {
  // Written straight into the file, one event after the other; an event that
  // the recipe cuts off is taken back and the recipe ends there.
  std::size_t i = 0;
  auto next = [&]() -> int { return i < n ? d[i++] : -1; };
  const int format = n > 0 ? d[0] % 3 : 1;
  const bool runningAfterMeta = n > 0 && (d[0] & 0x80) != 0;
  const int division = n > 2 ? (d[1] << 8) | d[2] : 96;
  // A recipe of fewer than three bytes has no events left and gives one track that holds only its
  // end.
  i = n < 3 ? n : 3;

  Bytes out{'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            static_cast<std::uint8_t>(format),
            0,
            0,
            static_cast<std::uint8_t>(division >> 8),
            static_cast<std::uint8_t>(division)};
  out.reserve(n * 2 + 64);
  std::size_t tracks = 0;
  std::size_t trackStart = 0;  // of the current chunk's data
  int running = 0;             // the running status of the current track, 0: none
  // The four zeros are the chunk length, filled in by closeTrack. The start is kept as an index
  // because growing the vector may move its data.
  auto openTrack = [&] {
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    trackStart = out.size();
    running = 0;
  };
  // The caller must already have written a delta time, since only the event FF 2F 00 is added
  // here. The length counts those three bytes too.
  auto closeTrack = [&] {
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    const auto length = static_cast<std::uint32_t>(out.size() - trackStart);
    out[trackStart - 4] = static_cast<std::uint8_t>(length >> 24);
    out[trackStart - 3] = static_cast<std::uint8_t>(length >> 16);
    out[trackStart - 2] = static_cast<std::uint8_t>(length >> 8);
    out[trackStart - 1] = static_cast<std::uint8_t>(length);
    ++tracks;
  };
  auto put = [&out](int b) { out.push_back(static_cast<std::uint8_t>(b)); };

  openTrack();
  for (;;) {
    const std::size_t mark = out.size();
    bool complete = false;
    for (int k = 0; k < 4; ++k) {  // the delta time
      int b = next();
      if (b < 0) break;
      // Clearing bit 7 of the fourth byte ends the quantity there: FF FF FF FF becomes FF FF FF
      // 7F.
      if (k == 3) b &= 0x7F;
      put(b);
      if ((b & 0x80) == 0) {
        complete = true;
        break;
      }
    }
    int kind = complete ? next() : -1;
    if (kind < 0) {
      out.resize(mark);
      out.push_back(0x00);  // the delta time of the final end of track
      break;
    }
    // Without a running status a data byte cannot start an event, so it is turned into a status:
    // 0x3C becomes 0xBC, and 0x7F becomes the meta byte 0xFF.
    if (kind < 0x80 && running == 0) kind |= 0x80;

    if (kind < 0xF0) {
      int dataBytes = dataBytesOf(kind < 0x80 ? running : kind);
      if (kind < 0x80) {  // a data byte on the running status
        put(kind);
        --dataBytes;
      } else {
        put(kind);
        running = kind;
      }
      for (; dataBytes > 0; --dataBytes) {
        const int b = next();
        if (b < 0) break;
        put(b & 0x7F);
      }
      complete = dataBytes == 0;
    } else if (kind == 0xF0 || kind == 0xF7 || kind == 0xFF) {
      complete = false;
      put(kind);
      if (!runningAfterMeta) running = 0;
      const int type = kind == 0xFF ? next() : 0;
      // A missing type is -1, which masks to 0x7F and so is not taken for the end of the track; it
      // goes on to be cut off below.
      if ((type & 0x7F) == 0x2F) {  // the end of this track
        // closeTrack writes the whole end event, so the FF just put is taken back. The delta time
        // before it stays and serves that event.
        out.pop_back();
        closeTrack();
        openTrack();
        continue;
      }
      if (kind == 0xFF && type >= 0) put(type & 0x7F);
      const int first = type < 0 ? -1 : next();
      const int second = (first & 0x80) != 0 ? next() : 0;
      if (first >= 0 && second >= 0) {
        std::uint32_t length = static_cast<std::uint32_t>(first & 0x7F);
        // Two length bytes give 14 bits: 0x81 0x05 is 1 * 128 + 5 = 133.
        if ((first & 0x80) != 0) length = (length << 7) | static_cast<std::uint32_t>(second & 0x7F);
        // A length beyond the rest of the recipe leaves the event incomplete, which ends the
        // recipe.
        if (length <= n - i) {
          putQuantity(out, length);
          out.insert(out.end(), d + i, d + i + length);
          i += length;
          complete = true;
        }
      }
    } else {  // F1..FE but F7: the end of this track
      closeTrack();
      openTrack();
      continue;
    }
    if (!complete) {
      // The mark lies before the delta time, so the whole partial event goes; a new zero delta
      // then precedes the end event.
      out.resize(mark);
      out.push_back(0x00);
      break;
    }
  }
  closeTrack();
  out[10] = static_cast<std::uint8_t>(tracks >> 8);
  out[11] = static_cast<std::uint8_t>(tracks);
  return out;
}

Bytes repeatRecipe(const std::uint8_t* data, std::size_t size, std::size_t atLeast) {
  Bytes out(data, data + size);
  // Without this return a recipe of exactly three bytes would add nothing on each pass and the
  // loop would never end. Only whole repeats are added: 13 bytes with a goal of 20480 grow by 10
  // each time to 20483.
  if (size <= 3) return out;
  while (out.size() < atLeast) out.insert(out.end(), data + 3, data + size);
  return out;
}

std::string commentFiller(std::size_t size) {
  std::string out;
  while (size > 0) {
    std::size_t line = std::min<std::size_t>(size, 200);
    // Each line needs at least the semicolon and the newline. For 201 bytes the first line takes
    // 199, leaving 2 for the last.
    if (size - line == 1) --line;  // no line of a single byte is left for the end
    out += ';';
    out.append(line - 2, 'x');
    out += '\n';
    size -= line;
  }
  return out;
}

void propertyFailed(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n*** property failed: %s\n", what);
  if (!detail.empty()) std::fprintf(stderr, "    %s\n", detail.c_str());
  std::fflush(stderr);
  // abort runs no exit handlers, so a scratch directory already made stays on disk after a
  // failure.
  std::abort();
}

}  // namespace fuzz

namespace fuzz {

Bytes smfOfCase(const ConversionCase& c) {
  Bytes smf(c.smf.begin(), c.smf.end());
  if ((c.flags & caseFlag::shapeSmf) != 0) {
    // The repeat works on the recipe, so it must come before shaping, which adds the header and
    // track ends. Without the shaping flag the repeat value has no effect here.
    if (c.repeatEvents) smf = repeatRecipe(smf.data(), smf.size(), repeatedSize);
    smf = shapeValidSmf(smf.data(), smf.size());
  }
  return smf;
}

}  // namespace fuzz

}  // namespace tonewarp
