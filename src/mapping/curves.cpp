// src/mapping/curves.cpp
#include "mapping/curves.h"

const CurveTable& curveTable() {
  // Built once, on the first call; later calls return the same table.
  static const CurveTable table = [] {
    CurveTable t{};
    for (int v = 0; v < 128; ++v) {
      for (auto& curve : t) curve[v] = static_cast<std::int8_t>(v);
    }
    return t;
  }();
  return table;
}

std::int32_t applyCurve(int curve, int value, int rate, int offset) {
  if (curve < 0 || curve > 7) curve = 0;
  clampValue(value, 0, 127);
  const std::int32_t entry = curveTable()[curve][value];
  // The division drops the fraction before the offset is added: value 101, rate 50, offset 10
  // gives 5050 / 100 = 50, then 60.
  return offset + (rate * entry) / 100;
}
