// tests/support/smf_reader.cpp
#include "support/smf_reader.h"

#include <cstring>

namespace tonewarp {

namespace {

// Reads four bytes without a check, so callers first make sure they are there. Each byte is
// widened to unsigned before its shift, which keeps a first byte of 0x80 or more out of an int's
// sign bit. 00 00 01 02 gives 258.
std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

// Walks the events with one offset, p, and returns at the first fault; events read before it stay
// in `read`.
std::string readTrackEvents(const std::uint8_t* events, std::size_t size, const SmfRules& rules,
                            std::vector<SmfEvent>& read) {
  std::size_t p = 0;
  const std::size_t n = size;
  int running = 0;  // the last channel status, 0 when none may run on
  // Gathers seven bits per byte, highest first, until a byte has its top bit clear: 81 48 gives 1
  // * 128 + 72 = 200. Fails when the data runs out or the fourth byte still asks for another.
  auto quantity = [&](std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (p >= n) return false;
      const std::uint8_t b = events[p++];
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  bool ended = false;
  while (p < n) {
    // Tested before the delta time is read, so even one stray byte after the end of track gets
    // this fault.
    if (ended) return "an event after the end of track at " + std::to_string(p);
    std::uint32_t delta = 0;
    if (!quantity(delta)) return "a delta time cut or longer than four bytes at " + std::to_string(p);
    if (p >= n) return "no event after the delta time at " + std::to_string(p);
    SmfEvent event;
    int status = events[p];
    // A byte below 0x80 is already the first data byte, so p stays on it and the last channel
    // status applies.
    if (status < 0x80) {
      if (running == 0) return "running status without a channel status at " + std::to_string(p);
      status = running;
    } else {
      ++p;
    }
    event.status = status;
    if (status < 0xF0) {
      const int dataBytes = (status >> 4) == 0xC || (status >> 4) == 0xD ? 1 : 2;
      event.dataAt = p;
      for (int i = 0; i < dataBytes; ++i) {
        if (p >= n || events[p] >= 0x80)
          return "a channel message cut or with a status in its data at " + std::to_string(p);
        ++p;
      }
      event.dataSize = static_cast<std::size_t>(dataBytes);
      running = status;
    } else if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
      if (status == 0xFF) {
        // Only FF sets the type. F0 and F7 keep -1, so the end-of-track test further down cannot
        // match them.
        if (p >= n || (events[p] >= 0x80 && !rules.anyMetaType))
          return "a meta event without a type at " + std::to_string(p);
        event.metaType = events[p++];
      }
      std::uint32_t length = 0;
      // p never passes n, so n - p cannot wrap, whereas adding a large length to p could on a
      // narrow size type.
      if (!quantity(length) || length > n - p) return "a length past the chunk at " + std::to_string(p);
      if (event.metaType == 0x2F) {
        if (length != 0) return "an end of track with data";
        ended = true;
      }
      event.dataAt = p;
      event.dataSize = length;
      p += length;
      if (!rules.runningAfterMeta) running = 0;
    } else {
      return "status " + std::to_string(status) + " at " + std::to_string(p);
    }
    event.end = p;
    if (rules.keepTracks) read.push_back(event);
  }
  if (!ended) return "no end of track";
  return {};
}

std::vector<std::size_t> eventEnds(const Bytes& events) {
  std::vector<SmfEvent> read;
  std::vector<std::size_t> ends;
  // A fault leaves the earlier events in `read`, so the ends are copied only after a complete
  // reading.
  if (readTrackEvents(events.data(), events.size(), {}, read).empty()) {
    for (const SmfEvent& e : read) ends.push_back(e.end);
  }
  return ends;
}

SmfReading readSmf(const std::uint8_t* d, std::size_t size, const SmfRules& rules) {
  SmfReading reading;
  // The size test comes first because the other two read from the buffer.
  if (size < 14 || std::memcmp(d, "MThd", 4) != 0 || bigEndian32(d + 4) != 6) {
    reading.fault = "no header chunk of length 6";
    return reading;
  }
  reading.header.assign(d, d + 14);
  reading.declaredTracks = (d[10] << 8) | d[11];
  std::size_t p = 14;
  while (p < size) {
    if (size - p < 8 || std::memcmp(d + p, "MTrk", 4) != 0) {
      reading.fault = "bytes at " + std::to_string(p) + " that are no track chunk";
      return reading;
    }
    const std::uint32_t length = bigEndian32(d + p + 4);
    // At least eight bytes remain here, so the subtraction cannot wrap.
    if (length > size - p - 8) {
      reading.fault = "track " + std::to_string(reading.tracks.size()) + " runs past the end";
      return reading;
    }
    std::vector<SmfEvent> events;
    const std::string fault = readTrackEvents(d + p + 8, length, rules, events);
    if (!fault.empty()) {
      reading.fault = "track " + std::to_string(reading.tracks.size()) + ": " + fault;
      return reading;
    }
    if (rules.keepTracks) {
      reading.tracks.emplace_back(d + p + 8, d + p + 8 + length);
    } else {
      // An empty entry still counts the track, which the fault texts and the declared-count test
      // rely on.
      reading.tracks.emplace_back();
    }
    reading.events.push_back(std::move(events));
    p += 8 + length;
  }
  if (rules.tracksAsDeclared && reading.tracks.size() != static_cast<std::size_t>(reading.declaredTracks)) {
    reading.fault = "the header says " + std::to_string(reading.declaredTracks) + " tracks, the file has " +
                    std::to_string(reading.tracks.size());
    return reading;
  }
  reading.valid = true;
  return reading;
}

}  // namespace tonewarp
