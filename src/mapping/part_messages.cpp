// src/mapping/part_messages.cpp
#include "mapping/part_messages.h"

// Not written yet: the part writers leave the output as it is.
void emitPartMode(ConversionRun& /*run*/, int /*channel*/) {}
void emitGsRhythmPart(ConversionRun& /*run*/, int /*channel*/, int /*map*/) {}
void emitKorgPartMode(ConversionRun& /*run*/, int /*channel*/, int /*first*/, int /*second*/) {}
void emitModuleReset(ConversionRun& /*run*/) {}
void emitVoiceReserve(ConversionRun& /*run*/) {}
