// src/settings/template_writer.h
// The settings template writer (option /cfg): writes the tables in force and the
// tone and drum kit entries selected since the last load, in the settings file
// format, with CR LF line ends, ready to be read back by loadSettings.
#pragma once

#include <cstdint>
#include <string>

#include "settings/conversion_tables.h"

// Returns -1 when the template was written, 4 when the file cannot be created,
// 6 when writing it failed after it was created (a full disk, say).
std::int16_t writeSettingsTemplate(const ConversionTables& tables, const std::string& fileName);
