// src/rewriter/exclusive.cpp
#include "rewriter/exclusive.h"

#include "rewriter/var_len.h"

// Pass-through until the exclusive rewriter lands: the length and the data
// bytes are copied, stopping at the end of the input.
void handleExclusive(ConversionRun& run, int firstLengthByte) {
  run.output.putByte(firstLengthByte);
  const std::int32_t length = readVarLen(run.input, run.output, firstLengthByte);
  for (std::int32_t i = 0; i < length; ++i) {
    const int b = run.input.getByte();
    if (b < 0) break;
    run.output.putByte(b);
  }
}
