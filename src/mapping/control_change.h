// src/mapping/control_change.h
// Control change mapping: [CC CHANGE] rules, bank select bookkeeping, RPN and
// NRPN data entry rules, part controller adjustments of the selected entry, the
// sustain pedal conversion of /p, controllers 71..74 to and from the NRPNs
// a GS module uses for them, and the drum instrument NRPNs (MSB 0x18..0x1F)
// of a rhythm part, whose LSB (a note) goes through the part's note map. What
// a controller number is comes from the run's
// controller kinds (channel_maps.h), from which the plain path's classes are
// made too: it writes only the controllers that keep no state, and leaves
// bank select, the part controllers and the rest to this handler.
#pragma once

#include <cstdint>

#include "mapping/conversion_run.h"
#include "settings/curves.h"

namespace tonewarp {

// `channel` 0..15 after the rhythm merge, `controller` the first data byte;
// `statusWritten`: the event loop wrote the event's status byte. Reads the
// value byte and writes the rest of the event.
void handleControlChange(ConversionRun& run, int channel, int controller, bool statusWritten);

// The value after the first [CC CHANGE] rule of the controller (clamped to
// 0..127), or `value` unchanged when there is none; both 0..255 as read.
inline std::uint8_t mapController(const ConversionTables& tables, int controller, int value) {
  const LoadIndexes& indexes = tables.indexes;
  if (controller < 128 && value < 128) {
    return indexes.controllerValues()[static_cast<std::size_t>(controller)][static_cast<std::size_t>(value)];
  }
  const int rule = indexes.firstCcRule[static_cast<std::uint8_t>(controller)];
  return rule < 0 ? static_cast<std::uint8_t>(value)
                  : ruleValue(tables.ccRules[static_cast<std::size_t>(rule)], value);
}

// A data entry value (after its [CC CHANGE] rule) through the RPN rule and
// then the NRPN rule of the selection, as handleControlChange writes it.
int dataEntryValue(const ConversionTables& tables, const ParameterSelection& selection, int value);

// The value to write for part controller k (0..3 in partControllers order):
// the selected entry's adjustment applied, limited to 0..127. Records the
// channel's partSource and partSent.
std::uint8_t adjustPartController(ConversionRun& run, int value, int channel, int k);

}  // namespace tonewarp
