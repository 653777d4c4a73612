// src/settings/run_state.h
// RunState: everything that lives for the whole run. main creates one and passes
// it down; the converter's pieces take the parts they need by reference, so
// that each can be tested alone with a RunState of its own. There is no mutable
// global state anywhere in the program.
#pragma once

#include "settings/conversion_tables.h"
#include "settings/track_assignments.h"

struct RunState {
  ConversionTables tables;      // reset at every settings load
  ChannelStates channels{};     // reset at every settings load
  TrackAssignments trackAssignments;  // filled from ".trk" arguments
};
