// src/mapping/program_change.h
// Program change and entry selection: writes a bank select before every program
// change, switches the channel between normal and rhythm part by the source
// module's rules, selects the matching tone or drum kit entry, patches the bank
// select values already written and writes the destination program and the
// entry's part adjustments. What a selection gives is kept for the search that
// made it (kept_selections.h), and a program change that searches for the
// same is written from there (kept_program_change.h).
#pragma once

#include <cstdint>

#include "mapping/conversion_report.h"
#include "mapping/conversion_run.h"

namespace tonewarp {

// On entry the delta time and the Cn status byte are written; `programByte` is
// read but not written. The events written after the Cn (the program, part
// adjustments, part set-up) break the source's running status: always
// `statusBroken`.
EventEnd handleProgramChange(ConversionRun& run, int channel, int programByte);

// Once the channel maps are made for a load: the kept selections
// (kept_selections.h) are forgotten, and what the load's program changes
// ask is worked out for them.
void startSelections(ConversionRun& run);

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
// it would have without this. A channel that has a program (a part that a
// GS rhythm-part message merges into channel 10) has the entry of that program
// selected the same way. When no line is found the channel has no entry.
void selectEntrySilently(ConversionRun& run, int channel);

// At the F7 of a GS rhythm-part message that sets the rhythm map of the
// channel's part to `map` (0: a melodic part), where no program change
// follows it (a GS destination, or the input ends inside the message): the
// part takes that kind, and a part that changes kind has no entry until it
// selects one; its channel maps follow.
void takeRhythmPartMessage(ConversionRun& run, int channel, int map);

// After the last byte of such a message, for a destination that needs a
// program change after it (rhythmMessageNeedsProgramChange): the part takes
// the kind as above, then a program change on the channel, delta 0, sets
// the part up again for the destination, with its default bank where it has
// no bank select and program 0 where it has no program.
void appendPartProgramChange(ConversionRun& run, int channel, int map);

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
