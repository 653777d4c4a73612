// src/rewriter/plain_events.h
// The plain path of the event loop: runs of events that need no step back and
// no bytes beyond their own (notes without /p, key and channel pressure, pitch
// bends, and the controllers the handlers need not see) are read and written
// straight from the stream buffers, with the running state in locals. Each is
// written exactly as readEventHead and its handler would write it; the handlers
// stay the reference, and a conversion can be run without this path to compare.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/conversion_run.h"

// What the plain path needs beyond the run: derived from the options and the
// tables of the current settings load, made again when the load changes.
struct PlainSetup {
  std::uint32_t load = 0;
  bool valid = false;
  bool merge = false;
  bool pedal = false;
  bool bankException = false;
  // Bit k: events of status kind k (status >> 4) are left to the handlers.
  unsigned handlerKinds = 0;
  // Per controller below 128: its ControllerKind, with those the handler
  // takes under the present options and destination turned into handlerController.
  std::array<std::uint8_t, 128> controllers{};
};

// Brings `setup` up to date with the options and the current settings load.
void preparePlainSetup(ConversionRun& run, PlainSetup& setup);

// Handles plain events from the input's cursor on and returns how many; 0 when
// the next event is not one, or might not lie whole in the buffers, or its
// progress display is due (`counting`: progress is shown).
int runPlainEvents(ConversionRun& run, const PlainSetup& setup, bool counting);
