// src/mapping/converter_state.h
// ConverterState: the tables and the channel state that live for the whole
// run. main's driver creates one (one per job when files are converted side by
// side) and passes it down; the converter's pieces take the parts they need by
// reference, so that each can be tested alone with a state of its own. Both
// parts are reset at every settings load; the captured exclusive values in the
// tables are kept from one file to the next.
#pragma once

#include "mapping/channel_state.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

struct ConverterState {
  ConversionTables tables;
  ChannelStates channels{};
};

}  // namespace tonewarp
