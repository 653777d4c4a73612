// tests/support/smf_reader.cpp
#include "support/smf_reader.h"

#include <cstdint>
#include <cstring>

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Reads one track's events; an empty fault means they read, and `ends` then
// holds the end of every event.
std::string readEvents(const Bytes& events, std::vector<std::size_t>& ends) {
  std::size_t p = 0;
  const std::size_t n = events.size();
  int running = 0;  // the last channel status, 0 after anything else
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
    if (ended) return "an event after the end of track at " + std::to_string(p);
    std::uint32_t delta = 0;
    if (!quantity(delta)) return "a delta time cut or longer than four bytes at " + std::to_string(p);
    if (p >= n) return "no event after the delta time at " + std::to_string(p);
    int status = events[p];
    if (status < 0x80) {
      if (running == 0) return "running status without a channel status at " + std::to_string(p);
      status = running;
    } else {
      ++p;
    }
    if (status < 0xF0) {
      const int dataBytes = (status >> 4) == 0xC || (status >> 4) == 0xD ? 1 : 2;
      for (int i = 0; i < dataBytes; ++i) {
        if (p >= n || events[p] >= 0x80)
          return "a channel message cut or with a status in its data at " + std::to_string(p);
        ++p;
      }
      running = status;
    } else if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
      int type = -1;
      if (status == 0xFF) {
        if (p >= n || events[p] >= 0x80) return "a meta event without a type at " + std::to_string(p);
        type = events[p++];
      }
      std::uint32_t length = 0;
      if (!quantity(length) || length > n - p) return "a length past the chunk at " + std::to_string(p);
      if (type == 0x2F) {
        if (length != 0) return "an end of track with data";
        ended = true;
      }
      p += length;
      running = 0;
    } else {
      return "status " + std::to_string(status) + " at " + std::to_string(p);
    }
    ends.push_back(p);
  }
  if (!ended) return "no end of track";
  return {};
}

}  // namespace

std::vector<std::size_t> eventEnds(const Bytes& events) {
  std::vector<std::size_t> ends;
  if (!readEvents(events, ends).empty()) ends.clear();
  return ends;
}

SmfReading readSmf(const Bytes& file) {
  SmfReading reading;
  const std::uint8_t* d = file.data();
  const std::size_t size = file.size();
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
    if (length > size - p - 8) {
      reading.fault = "track " + std::to_string(reading.tracks.size()) + " runs past the end";
      return reading;
    }
    Bytes events(d + p + 8, d + p + 8 + length);
    std::vector<std::size_t> ends;
    const std::string fault = readEvents(events, ends);
    if (!fault.empty()) {
      reading.fault = "track " + std::to_string(reading.tracks.size()) + ": " + fault;
      return reading;
    }
    reading.tracks.push_back(std::move(events));
    p += 8 + length;
  }
  reading.valid = true;
  return reading;
}
