// src/mapping/part_messages.h
// The destination's part set-up, reset and voice reserve messages. The four
// reset bodies are also what the exclusive rewriter recognises in the source.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/conversion_run.h"

namespace tonewarp {

// The bytes after F0 and the length byte of each reset message.
constexpr std::array<std::uint8_t, 10> gsResetBody = {0x41, 0x10, 0x42, 0x12, 0x40,
                                                      0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr std::array<std::uint8_t, 10> gsModel1ResetBody = {0x41, 0x10, 0x42, 0x12, 0x00,
                                                            0x00, 0x7F, 0x00, 0x01, 0xF7};
constexpr std::array<std::uint8_t, 5> gmSystemOnBody = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr std::array<std::uint8_t, 5> gm2SystemOnBody = {0x7E, 0x7F, 0x09, 0x03, 0xF7};
constexpr std::array<std::uint8_t, 8> xgSystemOnBody = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The GS checksum of a message whose address and data bytes add up to `sum`:
// the value that makes the sum with it a multiple of 128.
constexpr int gsChecksum(int sum) { return (128 - sum % 128) % 128; }

// Precondition for the three part writers: the last byte written is the Cn of
// a program change whose data byte is still to come; afterwards the output
// ends with Cn again.
void emitPartMode(ConversionRun& run, int channel);
void emitGsRhythmPart(ConversionRun& run, int channel, int map);
void emitKorgPartMode(ConversionRun& run, int channel, int first, int second);

// The reset a destination gets: XG System On for XG, the GS reset of its
// model for GS, GM2 System On for General MIDI level 2, GM System On for
// every other.
ResetKind resetKindFor(const ModuleId& destination);

// Whether GM2 System On counts as a reset: only where the source or the
// destination is General MIDI level 2; between other modules it is copied.
bool recognisesGm2Reset(const ConversionTables& tables);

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
