// src/driver/batch.h
// The batch driver: the settings found and read once, the track assignment
// files read, the inputs listed, every name the run writes checked, then one
// conversion per listed file (one after the other, or --jobs side by side),
// the placement of each output and the console messages. Returns the exit
// status.
#pragma once

#include "driver/messages.h"
#include "driver/options.h"
#include "rewriter/converter_state.h"

namespace tonewarp {

// `console` is set up for the run: its streams, and whether it shows progress.
int runConversion(const Console& console, ConverterState& state, const CommandLine& line,
                  const Environment& environment);

}  // namespace tonewarp
