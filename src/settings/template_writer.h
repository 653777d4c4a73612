// src/settings/template_writer.h
// The settings template writer (option /cfg): writes the tables in force and the
// tone and drum kit entries selected since the last load, in the settings file
// format, with CR LF line ends, ready to be read back by loadSettings.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "io/with_reason.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

// With a failure, the system's reason (io/with_reason.h).
struct TemplateKinds {
  enum Kind : std::uint8_t {
    written,
    cannotCreate,  // the file cannot be created
    writeFailed,   // writing failed after it was created (a full disk, say)
  };
};
using TemplateResult = WithReason<TemplateKinds>;

// What a conversion took of the tables of its last load: the tone and kit
// entries it selected, by index in order of first selection, and whether its
// title went into the song (the template then has an empty title).
struct ConversionUse {
  std::span<const std::int16_t> toneEntries, drumKits;
  bool titleTaken = false;
};

TemplateResult writeSettingsTemplate(const ConversionTables& tables, const ConversionUse& use,
                                     const std::string& fileName);
// The text writeSettingsTemplate writes.
std::string settingsTemplateText(const ConversionTables& tables, const ConversionUse& use);

}  // namespace tonewarp
