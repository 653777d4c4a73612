// src/mapping/notes.cpp
#include "mapping/notes.h"

// Pass-through until note mapping lands: the event's two data bytes are copied.
void handleNote(ConversionRun& run, int /*status*/, int note) {
  const int velocity = run.input.getByte();
  run.output.writeBytes(note, velocity);
}

void writeHeldNotesAtTrackEnd(ConversionRun& /*run*/) {}
