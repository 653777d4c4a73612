// src/rewriter/file_run.h
// FileRun: the rewriter's state of one convertFile call. It holds mapping's
// ConversionRun (the streams, the tables in force and the channels, handed to
// every handler), the event cursor, the framing's place in the file (the
// track and where its length goes), the channels each track uses, the
// progress count and whether the [TITLE] text has been taken; it refers to
// the tables the settings are loaded into and to the captured exclusive
// values of the ConverterState it was made from. Who writes them: the cursor
// the event loop and its fast path (plain_events.h); the track, its length
// position and the completed channels the framing (framing.h), which also
// clears the current track's channels; those the channel messages of the
// track mark, as they are read, the event loop, its fast path and
// exclusive.h (a program change it appends); the captured values the rules
// of exclusive.h, and the event loop clears them for --jobs; the rest the
// event loop.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/conversion_run.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_cursor.h"
#include "rewriter/exclusive_heads.h"

namespace tonewarp {

// The channels that carried channel messages: in the current track, and in
// the completed ones; `shared` once a channel is found in two tracks.
struct ChannelUse {
  std::uint16_t track = 0;
  std::uint16_t completed = 0;
  bool shared = false;
  // With a report: the first track of each channel in `completed`.
  std::array<std::int64_t, channelCount> firstTrackOf{};
  void mark(int channel) { track |= static_cast<std::uint16_t>(1u << (channel & 0x0F)); }
};

// Per status as read: the bit of its channel in ChannelUse (0 from F0 up).
inline constexpr std::array<std::uint16_t, 256> channelBitOfStatus = [] {
  std::array<std::uint16_t, 256> bits{};
  for (unsigned s = 0x80; s < 0xF0; ++s) bits[s] = static_cast<std::uint16_t>(1u << (s & 0x0F));
  return bits;
}();

struct FileRun {
  FileRun(ConverterState& state, const ConvertOptions& options)
      : run(state.tables, options), loadedTables(state.tables), captured(state.captured) {}

  ConversionRun run;
  ConversionTables& loadedTables;  // where each settings load goes; run.tables is the same, read-only
  CapturedValues& captured;
  EventCursor cursor;

  std::int64_t trackIndex = 0;               // tracks completed so far
  std::int64_t trackLengthPos = noPosition;  // output position of the current track's length
  ChannelUse channels;

  std::uint64_t onePercent = 0;  // input bytes per percent of progress
  std::uint16_t progressCount = 0;
  bool titleTaken = false;  // the [TITLE] text of the load in force has gone into the song
  // With ConvertRequest::resetFamilies: the families whose resets the song
  // holds, a bit per ModuleFamily, as the detection reader reads them
  // (noteResetFamily in exclusive.cpp).
  bool watchResetFamilies = false;
  std::uint16_t resetFamilies = 0;
  // The exclusive messages the load in force may act on, for the fast path.
  ExclusiveHeads exclusiveHeads;

  // Constant tables, copied into the run so that the fast path reads them
  // beside the channel maps, through the same pointer.
  std::array<std::uint16_t, 256> repeatableAfter = repeatableStatusAfter;
  std::array<std::uint16_t, 256> channelBits = channelBitOfStatus;
};

// What the cursor does once a handler has written its event.
inline void endEvent(FileRun& f, EventEnd end) {
  if (end == EventEnd::statusBroken) {
    f.cursor.forceStatus = true;
  } else if (end == EventEnd::dropped) {
    f.cursor.dropEvent(f.run.output);
  }
}

}  // namespace tonewarp
