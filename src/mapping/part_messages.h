// src/mapping/part_messages.h
// The destination's part set-up, reset and voice reserve messages; the reset
// bodies and which reset a destination gets are module_rules.h's.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/conversion_run.h"
#include "mapping/module_rules.h"

namespace tonewarp {

// Precondition for the three part writers: the last byte written is the Cn of
// a program change whose data byte is still to come; afterwards the output
// ends with Cn again.
void emitPartMode(ConversionRun& run, int channel);
void emitGsRhythmPart(ConversionRun& run, int channel, int map);
void emitKorgPartMode(ConversionRun& run, int channel, int first, int second);

// After the F0/F7 of an exclusive event whose length and body were stepped
// back over: writes the destination's reset (and, for some, further events).
void emitModuleReset(ConversionRun& run);

// After a complete event: writes the [VOICE RESERVE] message with delta 0, or
// nothing when the settings have no such section.
void emitVoiceReserve(ConversionRun& run);

// The [VOICE RESERVE] message from its length byte to its F7, after an F0
// already written (the settings must have the section).
void writeVoiceReserveMessage(ConversionRun& run);

}  // namespace tonewarp
