// tests/support/smf_reader.h
// A strict reading of a converted Standard MIDI File, written apart from the
// converter so that the tests judge its output by other code: "MThd" of
// length 6, then nothing but whole "MTrk" chunks to the end of the file. Each
// chunk's events fill it exactly: delta times of at most four bytes, channel
// messages with data bytes below 0x80 (running status only after a channel
// message), F0/F7 with a length, meta events, and the end-of-track event
// FF 2F 00 once, as the last event. The header's track count is reported,
// not compared with the chunks: a whole input keeps its count as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/bytes.h"

struct SmfReading {
  bool valid = false;
  std::string fault;          // what is wrong, when not valid
  Bytes header;               // the 14 bytes of the header chunk
  int declaredTracks = 0;     // the header's track count
  std::vector<Bytes> tracks;  // the events of each track chunk, end of track included
};

SmfReading readSmf(const Bytes& file);

// The offsets in `events` (one track's events, as read above) at which each
// event ends; empty when the events do not read.
std::vector<std::size_t> eventEnds(const Bytes& events);
