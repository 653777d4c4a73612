// src/mapping/program_change.h
// Program change and entry selection: writes a bank select before every program
// change, switches the channel between normal and rhythm part by the source
// module's rules, selects the matching tone or drum kit entry, patches the bank
// select values already written and writes the destination program and the
// entry's part adjustments.
#pragma once

#include <cstdint>

#include "mapping/conversion_report.h"
#include "mapping/conversion_run.h"

namespace tonewarp {

// On entry the delta time and the Cn status byte are written; `programByte` is
// read but not written.
void handleProgramChange(ConversionRun& run, int channel, int programByte);

// Precondition: the last byte written is Cn. Writes Bn 00 M 00 20 L 00 Cn in
// place of it with the default bank values, recording their positions.
void emitDefaultBank(ConversionRun& run, int channel);

// Right after a Cn status byte: selects the entry, patches the bank select,
// writes the program data byte and any part adjustments.
void selectEntry(ConversionRun& run, int channel);

// At the first note on a channel that has had no program change since the
// settings were loaded (its program is still unset): the program becomes 0 and
// the entry for program 0 on the channel's default bank is selected, as a
// program change would select it, and recorded as used. Nothing is written and
// the bank select state stays as it is, so a later program change behaves as
// it would have without this.
void selectEntrySilently(ConversionRun& run, int channel);

// What a program change after bank MSB `bankMsb` makes of a channel under the
// source's conventions: for maker 43 MSB 127 a rhythm part and any other MSB a
// normal part; for maker 42 the bank and program decide, by the table of its
// model. Every other source, and a maker-42 model without such a table,
// leaves the part as it is.
enum class ProgramPart { normal, rhythm, unchanged };
ProgramPart partKindOf(const ModuleId& source, int bankMsb, int program);

// The key a program change searches for on a channel of this part kind that
// has no selected entry: the bank values given (unset: none) through the
// [CC CHANGE] rules of controllers 0 and 32, as the control change handler
// keeps them, and for a value not given the default of the source's maker.
ProgramKey selectionKeyOf(const ConversionTables& tables, bool rhythm, std::uint8_t bankMsb,
                          std::uint8_t bankLsb, std::uint8_t program);

// The entry the search of a program change finds for `key`: its index among
// the drum kits (rhythm part) or the tone entries, or noEntry. Pure: nothing
// is selected or recorded. The tables must hold their records.
int findEntryFor(const ConversionTables& tables, bool rhythm, const ProgramKey& key);

}  // namespace tonewarp
