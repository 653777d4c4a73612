// src/mapping/conversion_run.h
// ConversionRun: what the channel message handlers are handed for one
// convertFile call. It holds the two streams, refers to the tables of the
// settings load in force (read-only: a load replaces them, a conversion never
// writes them), copies the options, and owns what mapping keeps while a file
// is converted: the channel states, the notes the pedal conversion holds, the
// channel maps, the entries used, the part set-ups written and the selections
// kept. Those are written only by the functions of mapping; the rewriter,
// which makes the run and keeps the event in hand (rewriter/event_cursor.h),
// asks mapping through them. The handlers read the further bytes of their
// event from `input` and write through `output`; the event loop keeps the
// invariant that when a handler starts, the write position is the output's
// end.
#pragma once

#include <cstdint>

#include "io/byte_streams.h"
#include "mapping/channel_maps.h"
#include "mapping/channel_state.h"
#include "mapping/conversion_report.h"
#include "mapping/held_notes.h"
#include "mapping/kept_selections.h"
#include "mapping/part_set_ups.h"
#include "mapping/used_entries.h"
#include "settings/conversion_tables.h"
#include "settings/convert_options.h"

namespace tonewarp {

struct ConversionRun {
  ConversionRun(const ConversionTables& loaded, const ConvertOptions& given)
      : tables(loaded), options(given) {}
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  InputStream input;
  OutputFile output;
  const ConversionTables& tables;
  const ConvertOptions options;
  // Where what the conversion changes is recorded (--report); null: nowhere.
  ConversionReport* report = nullptr;

  ChannelStates channels{};
  HeldNoteTable held{};
  UsedEntries used;
  PartSetUps setUps;
  KeptSelections selections;
  // What the handlers and the event loop's fast path decide from; made at
  // every load (startLoad), before the first event.
  ChannelMaps maps;
};

// What a handler leaves to the event loop once it has written its event.
enum class EventEnd : std::uint8_t {
  written,
  // Written, with further events after it that break the source's running
  // status: the next event writes its status byte.
  statusBroken,
  // Taken back whole: the output ends at the event's delta time again, and
  // that delta time goes on to the next event, which writes its status byte.
  dropped,
};

}  // namespace tonewarp
