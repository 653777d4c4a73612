// src/mapping/program_change.h
// Program change and entry selection: writes a bank select before every program
// change, switches the channel between normal and rhythm part by the source
// module's rules, selects the matching tone or drum kit entry, patches the bank
// select values already written and writes the destination program and the
// entry's part adjustments.
#pragma once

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
// it would have without this. A channel that has a program (a part that a
// GS rhythm-part message merges into channel 10) has the entry of that program
// selected the same way.
void selectEntrySilently(ConversionRun& run, int channel);

}  // namespace tonewarp
