// src/mapping/control_change.cpp
#include "mapping/control_change.h"

// Pass-through until control change mapping lands: controller and value are copied.
void handleControlChange(ConversionRun& run, int /*channel*/, int controller) {
  const int value = run.input.getByte();
  run.output.writeBytes(controller, value);
}

std::uint8_t mapController(const ConversionTables& /*tables*/, int /*controller*/, int value) {
  return static_cast<std::uint8_t>(value);
}

std::uint8_t adjustPartController(ConversionRun& /*run*/, int value, int /*channel*/, int /*k*/) {
  return static_cast<std::uint8_t>(value);
}
