// src/settings/settings_reader.h
// The settings file reader: the one definition of the settings file format.
// loadSettings resets the tables and fills them from one settings file, section
// by section, in file order; what is derived from the tables is built at the
// end of the load. The content of a file never
// causes an error: malformed lines are read as far as they go, lines beyond a
// capacity are ignored.
#pragma once

#include <string>
#include <string_view>

#include "settings/conversion_tables.h"
#include "settings/load_result.h"

namespace tonewarp {

// `loaded` when the file was read (whatever it held), `unreadable` with the
// system's reason when it cannot be opened or a read of it fails. The tables
// are reset first in either case. Tone and kit
// lines are stored only while `tables.records` holds storage (see RecordStorage).
LoadResult loadSettings(ConversionTables& tables, const std::string& fileName);

// The same load, recording in `check` (when not null) each line the reader
// skipped, cut or read otherwise than its author probably meant; the check
// of settings_check.h builds on it.
struct SettingsFindings;
LoadResult readSettingsRecording(ConversionTables& tables, const std::string& fileName,
                                 SettingsFindings* check);
// The same from the text of a settings file held in memory: always `loaded`.
LoadResult loadSettingsText(ConversionTables& tables, std::string_view text);

}  // namespace tonewarp
