// src/io/var_len.cpp
#include "io/var_len.h"

#include <algorithm>

namespace tonewarp {

namespace {

// Reads and writes MIDI variable-length quantities. Both readers share one loop and differ only in
// the sink that receives each further byte, so they consume the same bytes and return the same
// value; the first byte never reaches the sink.
template <typename Sink>
std::int32_t readQuantity(InputStream& input, int first, Sink sink) {
  if (first < 0) return 0;  // the end of the input: nothing more to read
  std::int32_t value = first & 0x7F;
  int last = first;
  for (int count = 1; (last & 0x80) != 0 && count < 4; ++count) {
    last = input.getByte();
    if (last < 0) break;
    sink(last);
    value = (value << 7) | (last & 0x7F);
  }
  return value;
}

}  // namespace

std::int32_t readVarLenTail(InputStream& input, OutputFile& output, int first) {
  return readQuantity(input, first, [&output](int b) { output.putByte(b); });
}

std::int32_t skipVarLen(InputStream& input, int first) {
  return readQuantity(input, first, [](int) {});
}

void writeVarLen(OutputFile& output, std::int32_t value) {
  value = std::clamp<std::int32_t>(value, 0, maxVarLen);
  std::uint32_t buffer = static_cast<std::uint32_t>(value) & 0x7F;
  while ((value >>= 7) > 0) {
    // Packs the last group lowest, so that the loop below can send bytes from the low end: 200
    // gives 0x4881, written as 81 48.
    buffer = (buffer << 8) | 0x80 | (static_cast<std::uint32_t>(value) & 0x7F);
  }
  for (;;) {
    output.putByte(static_cast<int>(buffer & 0xFF));
    if ((buffer & 0x80) == 0) break;
    buffer >>= 8;
  }
}

}  // namespace tonewarp
