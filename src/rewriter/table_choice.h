// src/rewriter/table_choice.h
// What a detection means for the settings library: which shipped table
// converts a song of the detected family to a destination family, and
// whether a song clearly contradicts the [SOURCE] module of a settings file
// given by name. The shipped tables are a fixed list, one row per file of
// the library (cfg/), with the families of its [SOURCE] and [DESTINATION].
//
// "Clearly contradicts" means: the song holds a reset or mode message of a
// family other than the source's (module_messages.h: isResetMessage, the
// kinds of strength `reset` and the inexact resets, which a conversion keeps
// but which show as plainly what the song was made for), and none of the
// source's family. GM System On neither
// contradicts nor supports a table: every family plays General MIDI songs,
// and XG and GS songs often send it before their own reset. So a song
// without a reset, or with GM System On alone, is never refused, whatever
// its part messages and bank numbers say; a mixed song that holds the
// source's reset is not refused either. A source whose maker is none of the
// known ones contradicts nothing.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "rewriter/module_detection.h"
#include "rewriter/module_family.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

struct ShippedTable {
  std::string_view name;  // the file name in the library
  ModuleFamily source, destination;
};
// Every table of the library, by source family, then destination.
std::span<const ShippedTable> shippedTables();

enum class TableChoiceKind {
  convert,      // `name` converts it
  alreadyMade,  // the song was made for the destination family: left as it is
  noTable,      // no shipped table converts this family to the destination
};
struct TableChoice {
  TableChoiceKind kind = TableChoiceKind::noTable;
  std::string_view name;  // with `convert`
};

// The shipped table for a song of family `detected` played on `destination`.
// The same family is alreadyMade. Mixed and unknown songs have noTable to
// any destination, and neither has the model-16h family to another family,
// nor maker 42 to General MIDI level 2.
TableChoice chooseShippedTable(ModuleFamily detected, ModuleFamily destination);

// True when the song clearly contradicts `source` (the contract above).
bool contradictsSource(const ModuleDetection& detection, const ModuleId& source);
// The same from the families whose resets the song holds, a familyBit each
// (as a conversion tells them: ConvertResult::resetFamilies), so that a
// conversion under a named table needs no reading of its own to be judged.
bool contradictsSource(std::uint16_t resetFamilies, const ModuleId& source);
// The families of the song's resets, a familyBit each, General MIDI and
// inexact resets included.
std::uint16_t resetFamilyBits(const ModuleDetection& detection);

// The song's reset families other than General MIDI, each once, in the
// order of their first reset, inexact ones included: what a refusal names
// as made for.
std::vector<ModuleFamily> resetFamilies(const ModuleDetection& detection);

}  // namespace tonewarp
