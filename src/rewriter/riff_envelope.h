// src/rewriter/riff_envelope.h
// RMID files: a RIFF chunk of form type "RMID" whose "data" chunk holds a
// Standard MIDI File, often with a LIST chunk of song information after it.
// The SMF inside is converted as a file of its own (the input ends, for the
// converter, where the data chunk ends), and the envelope is written back
// around the result: every other chunk byte for byte in its place, the data
// chunk's size and the RIFF size patched through remembered output positions
// as the track lengths are, and a pad byte after a data chunk of odd length.
// Nothing of the file is held in memory; RIFF sizes are little-endian.
#pragma once

#include <cstdint>

#include "io/byte_streams.h"
#include "mapping/conversion_run.h"

namespace tonewarp {

struct RmidEnvelope {
  std::uint64_t dataStart = 0;    // input offset of the data chunk's contents
  std::uint64_t dataSize = 0;     // their size as declared
  std::uint64_t riffEnd = 0;      // input offset where the RIFF chunk ends, or the file if sooner
  std::int64_t dataSizePos = -1;  // output position of the data chunk's size field
};

// True when the input begins with "RIFF", has the form type "RMID" and holds
// a "data" chunk; `envelope` then says where. The input is back at its first
// byte in either case.
bool findRmidData(InputStream& input, RmidEnvelope& envelope);

// Copies everything before the data chunk's contents (its size a placeholder)
// and makes the input end where the chunk does.
void openRmidData(ConversionRun& run, RmidEnvelope& envelope);

// After the converted SMF: pads it to an even length, copies what follows the
// data chunk up to the end of the RIFF chunk and patches both sizes. False,
// with nothing patched, when a size has grown past its four bytes.
bool closeRmidData(ConversionRun& run, const RmidEnvelope& envelope);

}  // namespace tonewarp
