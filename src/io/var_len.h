// src/io/var_len.h
// Variable-length quantities of the Standard MIDI File: seven bits per byte,
// most significant group first, bit 7 set on every byte but the last.
#pragma once

#include <cstdint>

#include "io/byte_streams.h"

namespace tonewarp {

constexpr std::int32_t maxVarLen = 0x0FFFFFFF;  // the largest value four bytes hold

// `first` is the first byte of the quantity, already read (and, where the
// caller wants it, written). Reads the rest from `input`, copying each byte to
// `output` unchanged, and returns the value. Reading stops at the end of the
// input (whose -1 is not copied) and after at most four bytes in all, so a
// quantity never runs on through a broken file.
std::int32_t readVarLenTail(InputStream& input, OutputFile& output, int first);
inline std::int32_t readVarLen(InputStream& input, OutputFile& output, int first) {
  // Most delta times and lengths take one byte: nothing more to read.
  if (static_cast<unsigned>(first) < 0x80) return first;
  return readVarLenTail(input, output, first);
}

// The same without copying: the bytes are only consumed.
std::int32_t skipVarLen(InputStream& input, int first);

// Writes `value` (0..0x0FFFFFFF; larger values are limited to it) in one to four bytes.
void writeVarLen(OutputFile& output, std::int32_t value);

}  // namespace tonewarp
