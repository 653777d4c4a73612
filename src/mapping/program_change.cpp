// src/mapping/program_change.cpp
#include "mapping/program_change.h"

// Pass-through until entry selection lands: the program byte is copied.
void handleProgramChange(ConversionRun& run, int /*channel*/, int programByte) {
  run.output.putByte(programByte);
}

void emitDefaultBank(ConversionRun& /*run*/, int /*channel*/) {}

void selectEntry(ConversionRun& /*run*/, int /*channel*/) {}
