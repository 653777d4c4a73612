// src/mapping/control_change.h
// Control change mapping: [CC CHANGE] rules, bank select bookkeeping, RPN and
// NRPN data entry rules, part controller adjustments of the selected entry, the
// sustain pedal conversion of /p, and controllers 71..74 to and from the NRPNs
// a GS module uses for them. What a controller number is comes from the run's
// controller kinds (channel_maps.h), which the plain path reads too; the
// bookkeeping of bank select and of the part controllers is here once, for both.
#pragma once

#include <cstdint>

#include "mapping/conversion_run.h"
#include "settings/curves.h"

// `channel` 0..15 after the rhythm merge, `controller` the first data byte.
// Reads the value byte and writes the rest of the event.
void handleControlChange(ConversionRun& run, int channel, int controller);

// The value after the first [CC CHANGE] rule of the controller (clamped to
// 0..127), or `value` unchanged when there is none; both 0..255 as read.
inline std::uint8_t mapController(const ConversionTables& tables, int controller, int value) {
  const LoadIndexes& indexes = tables.indexes;
  if (controller < 128 && value < 128) {
    return indexes.controllerValues()[static_cast<std::size_t>(controller)][static_cast<std::size_t>(value)];
  }
  const int rule = indexes.firstCcRule[static_cast<std::uint8_t>(controller)];
  return rule < 0 ? static_cast<std::uint8_t>(value) : ccRuleValue(tables.ccRules[static_cast<std::size_t>(rule)], value);
}

// The value to write for part controller k (0..3 in partControllers order):
// the selected entry's adjustment applied, limited to 0..127. Records the
// channel's partSource and partSent.
inline std::uint8_t adjustPartController(ConversionRun& run, int value, int channelNumber, int k) {
  constexpr std::int32_t absoluteAdjust = 1000;  // a partAdjust of 1000 or more sets the value
  ChannelState& channel = run.channels[channelNumber];
  std::int32_t r = value;
  if (const ToneEntry* entry = selectedEntry(run.tables, channel)) {
    const std::int32_t adjust = entry->partAdjust[static_cast<std::size_t>(k)];
    r = adjust >= absoluteAdjust ? adjust - absoluteAdjust : value + adjust;
  }
  clampValue(r, 0, 127);
  channel.partSource[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
  channel.partSent[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(r);
  return static_cast<std::uint8_t>(r);
}

// A bank select MSB (`msb`) or LSB with value `m` whose value byte is written
// at `position`. /b (`exchange`): an LSB that came before its MSB is taken for
// the MSB and the other way round. Only the values change; the positions
// still point at the bytes of controllers 0 and 32, where the program change
// patches them.
inline void recordBankSelect(ChannelState& channel, bool msb, std::uint8_t m, std::int64_t position, bool exchange) {
  if (!msb) {
    channel.bankLsbPos = position;
    channel.bankLsb = m;
    return;
  }
  channel.bankMsbPos = position;
  channel.bankMsb = m;
  if (exchange && channel.bankLsb != unset) {
    channel.bankMsb = channel.bankLsb;
    channel.bankLsb = m;
  }
}
