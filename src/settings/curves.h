// src/settings/curves.h
// The one value transform behind every rescaling rule: the value is bent
// through one of eight fixed curves, scaled by a rate in percent and shifted by
// an offset. applyCurve never limits its result; each caller clamps it (0..127,
// or 1..127 for note-on velocities) at full width and then writes the low 8 bits.
#pragma once

#include <array>
#include <cstdint>

namespace tonewarp {

// CurveTable[curve][value], curve 0..7, value 0..127.
using CurveTable = std::array<std::array<std::int8_t, 128>, 8>;
const CurveTable& curveTable();

// Limits `value` to low..high in place; the lower bound is tested first.
template <typename T>
void clampValue(T& value, T low, T high) {
  if (value < low) {
    value = low;
  } else if (value > high) {
    value = high;
  }
}

extern const CurveTable curveTableData;

// offset + rate * entry / 100 (truncated towards zero), computed in 32 bits. A
// curve number outside 0..7 uses curve 0; a value outside 0..127 is limited to
// 0..127 before the lookup, so nothing is read outside the table.
inline std::int32_t applyCurve(int curve, int value, int rate, int offset) {
  if (curve < 0 || curve > 7) curve = 0;
  clampValue(value, 0, 127);
  const std::int32_t bent = curveTableData[curve][value];
  // rate is 16-bit, so rate * 127 fits 32 bits; division truncates towards zero.
  return offset + (rate * bent) / 100;
}

// The value of a rescaling rule (a [CC CHANGE], [NRPN CHANGE] or [RPN CHANGE]
// line: its curve, rate and offset) for a value as read, 0..255: limited to
// 0..127. The controller value rows of a load hold it for the [CC CHANGE]
// rules and values below 128; mapController (mapping) computes the rest.
template <typename Rule>
std::uint8_t ruleValue(const Rule& rule, int value) {
  std::int32_t x = applyCurve(rule.curve, value, rule.rate, rule.offset);
  clampValue(x, 0, 127);
  return static_cast<std::uint8_t>(x);
}

}  // namespace tonewarp
