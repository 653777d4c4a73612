// src/settings/settings_reader.h
// The settings file reader: the one definition of the settings file format.
// loadSettings resets the tables and the channel state and fills them from one
// settings file, section by section, in file order. The content of a file never
// causes an error: malformed lines are read as far as they go, lines beyond a
// capacity are ignored.
#pragma once

#include <cstdint>
#include <string>

#include "settings/conversion_tables.h"

// Returns -1 when the file was read (whatever it held), 1 when it cannot be
// opened. The tables are reset first in either case. Tone and kit lines are
// stored only while `tables.records` holds storage (see RecordStorage).
std::int16_t loadSettings(ConversionTables& tables, ChannelStates& channels, const std::string& fileName);
