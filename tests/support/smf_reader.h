// tests/support/smf_reader.h
// A strict reading of a Standard MIDI File, written apart from the converter
// so that the tests and the fuzz targets judge its output by other code:
// "MThd" of length 6, then nothing but whole "MTrk" chunks to the end of the
// file. Each chunk's events fill it exactly: delta times of at most four
// bytes, channel messages with data bytes below 0x80 (running status only
// after a channel message), F0/F7 with a length, meta events with a type
// below 0x80, and the end-of-track event FF 2F 00 once, as the last event.
// By default the header's track count is reported, not compared with the
// chunks: a whole input keeps its count as it was.
//
// This is the one place for these rules: the unit tests, the fuzz targets and
// their corpus maker all read through it, so it uses nothing but the
// standard library (neither the converter nor the test fixtures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonewarp {

using Bytes = std::vector<std::uint8_t>;

// Where a reading may be looser or stricter than the defaults above.
struct SmfRules {
  // A channel message may also run on the last channel status across meta and
  // exclusive events, as real files do and the converter accepts (it writes
  // the status byte again).
  bool runningAfterMeta = false;
  // Meta events may have a type of 0x80 or above.
  bool anyMetaType = false;
  // The header's track count must equal the number of track chunks.
  bool tracksAsDeclared = false;
  // Whether the reading keeps each track's bytes and events; without them it
  // says only whether the file is valid and how many tracks it holds (the
  // tracks then are empty), at less cost.
  bool keepTracks = true;
};

// One event of a track, by offsets into that track's events.
struct SmfEvent {
  std::size_t end = 0;     // just past the event
  int status = 0;          // with running status resolved
  int metaType = -1;       // of a meta event, else -1
  std::size_t dataAt = 0;  // the channel message's data bytes, or the meta or exclusive body
  std::size_t dataSize = 0;
};

struct SmfReading {
  bool valid = false;
  std::string fault;       // what is wrong, when not valid
  Bytes header;            // the 14 bytes of the header chunk
  int declaredTracks = 0;  // the header's track count
  // The events of each track chunk, end of track included, and what they
  // hold; when not valid, those of the tracks before the fault.
  std::vector<Bytes> tracks;
  std::vector<std::vector<SmfEvent>> events;
};

SmfReading readSmf(const std::uint8_t* file, std::size_t size, const SmfRules& rules = {});
inline SmfReading readSmf(const Bytes& file, const SmfRules& rules = {}) {
  return readSmf(file.data(), file.size(), rules);
}

// Reads one track's events (a chunk's bytes after its length); an empty fault
// means they read, and `read` then holds every event in order.
std::string readTrackEvents(const std::uint8_t* events, std::size_t size, const SmfRules& rules,
                            std::vector<SmfEvent>& read);

// The offsets in `events` (one track's events, as read above) at which each
// event ends; empty when the events do not read.
std::vector<std::size_t> eventEnds(const Bytes& events);

}  // namespace tonewarp
