// src/rewriter/event_cursor.h
// EventCursor: the event in hand, as the rewriter writes it. It holds the
// event's status as read (running status resolved; the rhythm merge changes
// only the byte written, so that a data byte that runs on belongs to the part
// it did in the input) and whether its status byte was written, the last channel status
// of the track (on which a data byte after a meta or exclusive event runs),
// whether the next event must write its status byte, the delta time and the
// output position of its first byte, and the delta time of dropped events
// that the next event carries. One function begins an event (beginEvent):
// the event loop calls it for every event it reads, the fast path for every
// event it hands to a handler but a program change whose status byte the
// rule writes (it writes that byte itself: nothing else of the cursor is
// read before the next event begins), and the running-status rule behind it
// (writesStatusByte) is the one the fast path applies to its own events. Only
// the rewriter writes a cursor; the handlers tell what it is to do through
// the EventEnd they return.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/byte_streams.h"

namespace tonewarp {

// A repeated status byte of these kinds is left out, as running status allows;
// a repeated control change status, and every status from F0 up, is written again.
constexpr bool mayRunOn(std::uint8_t status) {
  return (status >= 0x80 && status <= 0xAF) || (status >= 0xC0 && status <= 0xEF);
}
// Per status written: the status byte whose repetition is left out after it
// (itself where running status allows it), or a value no byte has.
inline constexpr std::array<std::uint16_t, 256> repeatableStatusAfter = [] {
  std::array<std::uint16_t, 256> after{};
  for (unsigned s = 0; s < after.size(); ++s) {
    after[s] = mayRunOn(static_cast<std::uint8_t>(s)) ? static_cast<std::uint16_t>(s) : 0x100;
  }
  return after;
}();

// The running-status rule: 1 when an event's status byte is written, 0 when
// it is left out. `byte` is the byte after the event's delta time (a status
// byte from 0x80 up; below it the event runs on and has none to write),
// `previous` the last status written, `forced` set when the event must write
// its status byte (after a handler broke the running status).
// (`after` is repeatableStatusAfter; the fast path passes a copy that it
// reads beside its other tables.)
[[gnu::always_inline]] inline unsigned writesStatusByte(
    unsigned byte, std::size_t previous, bool forced,
    const std::array<std::uint16_t, 256>& after = repeatableStatusAfter) {
  return forced ? 1u : (byte >> 7) - (byte == after[previous] ? 1u : 0u);
}

// A quick test, true only where writesStatusByte(byte, previous, forced) is
// `byte >> 7`: the status byte is written where it was read (or, for an event
// that runs on, left out as it was). A repeated status byte that the rule
// writes again is left to the rule itself.
[[gnu::always_inline]] inline bool keepsStatusAsRead(unsigned byte, std::size_t previous, bool forced) {
  return forced ? (byte >> 7) != 0 : byte != previous;
}

struct EventCursor {
  // Of the event in hand, as read; before an event begins, the last one's.
  // It is the last status written but for a part merged into channel 10,
  // whose notes are written in channel 10's status: events of that status
  // are all the handlers', so the rule below stays right for every other.
  std::uint8_t status = 0xF1;
  std::uint8_t channelStatus = 0;  // the last channel status of the track as begun, 0 when none
  bool statusWritten = false;      // the event in hand wrote its status byte
  bool forceStatus = false;        // the next event writes its status byte
  std::uint8_t dataByte1 = 0;      // the event's first byte after its status
  std::int32_t delta = 0;          // the event's delta time, carried time included
  std::int64_t deltaPos = 0;       // output position of its first delta byte
  std::int32_t pendingDelta = 0;   // delta time of dropped events, for the next event

  // A track begins: no event repeats F1, so the first event writes its status byte.
  void startTrack() {
    status = 0xF1;
    channelStatus = 0;
  }
  // After events the fast path wrote itself: `last` the last status it wrote
  // (a channel status, as it read it, or F0/F7 after an exclusive message it
  // handed to its handler, which leaves the last channel status as it was),
  // and whether the next must be written.
  void ranOn(std::uint8_t last, bool force) {
    status = last;
    if (last < 0xF0) channelStatus = last;
    forceStatus = force;
  }
  // Takes the event in hand back: the output ends at its delta time again, the
  // delta travels on to the next event, and that event writes its status byte.
  void dropEvent(OutputFile& output) {
    output.seekFromEnd(deltaPos - output.end());
    pendingDelta = delta;
    forceStatus = true;
  }
};

// An event whose delta time (`delta`, written from output position
// `deltaPos` on) the output ends with, and `byte` the byte after it as read:
// its status, or its first data byte when it runs on (`dataByte1` then
// `byte` again).
struct EventHead {
  std::int64_t deltaPos;
  std::int32_t delta;
  std::uint8_t byte;
  std::uint8_t dataByte1;
};

// Begins the event: resolves its status (a data byte after a meta or
// exclusive event runs on the last channel status, written again), applies
// `statusOut` (the rhythm merge) to the status byte written for a note or key
// pressure (a merged part's other messages are left out by their handler:
// their own status is written, always), writes the status byte where the
// rule wants it, and takes the carried delta time and any forced status as
// spent. Returns the status as read, which the cursor keeps too (a channel
// status says which channel the event uses).
[[gnu::always_inline]] inline std::uint8_t beginEvent(EventCursor& cursor, OutputFile& out,
                                                      const EventHead& head,
                                                      const std::array<std::uint8_t, 256>& statusOut) {
  const std::uint8_t previous = cursor.status;
  std::uint8_t status = head.byte >= 0x80 ? head.byte : previous;
  unsigned written = writesStatusByte(head.byte, previous, cursor.forceStatus);
  if (head.byte < 0x80 && (previous == 0xF0 || previous == 0xF7 || previous == 0xFF) &&
      cursor.channelStatus != 0) {
    // Running status across a meta or exclusive event: real files rely on
    // it, so the last channel status of the track is taken, written again.
    status = cursor.channelStatus;
    written = 1;
  }
  const std::uint8_t read = status;
  if (status < 0xF0) {
    cursor.channelStatus = status;
    if (statusOut[status] != status) {
      if (status < 0xB0) {
        status = statusOut[status];
      } else {
        written = 1;
      }
    }
  }
  if (out.room() != 0) {
    // Stored whether or not it is written: the write position moves past it only when it is.
    *out.cursor() = status;
    out.moveCursor(out.cursor() + written);
  } else if (written != 0) {
    out.putByte(status);
  }
  cursor.status = read;
  cursor.statusWritten = written != 0;
  cursor.forceStatus = false;
  cursor.dataByte1 = head.dataByte1;
  cursor.delta = head.delta;
  cursor.deltaPos = head.deltaPos;
  cursor.pendingDelta = 0;
  return read;
}

}  // namespace tonewarp
