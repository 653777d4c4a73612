// src/settings/curves.cpp
#include "settings/curves.h"

namespace tonewarp {

namespace {

using CurveData = std::array<std::int8_t, 128>;
using HalfCurveData = std::array<std::int8_t, 64>;

// Above the straight line by at most 15, never below it; non-decreasing.
constexpr CurveData curve1 = {
    0,   2,   4,   5,   7,   8,   10,  12,  13,  14,  15,  17,  18,  20,  21,  23,   // 0
    24,  25,  27,  28,  29,  31,  32,  33,  34,  35,  37,  38,  39,  40,  42,  43,   // 16
    44,  45,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  59,  59,  61,   // 32
    62,  63,  64,  65,  66,  67,  68,  70,  71,  72,  73,  74,  75,  76,  77,  78,   // 48
    79,  79,  80,  81,  82,  83,  84,  85,  86,  87,  87,  88,  89,  90,  90,  91,   // 64
    92,  93,  94,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 103, 104, 105,  // 80
    106, 106, 107, 108, 109, 110, 110, 111, 111, 112, 113, 114, 114, 115, 115, 116,  // 96
    117, 118, 119, 119, 120, 120, 121, 121, 122, 122, 123, 123, 124, 125, 126, 127,  // 112
};

// Never below curve 1, at most 29 above the straight line; non-decreasing.
constexpr CurveData curve2 = {
    0,   3,   7,   9,   11,  13,  15,  17,  20,  23,  25,  26,  28,  30,  32,  34,   // 0
    35,  37,  39,  41,  43,  44,  46,  47,  49,  50,  52,  53,  54,  55,  57,  59,   // 16
    60,  61,  62,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,   // 32
    77,  78,  79,  80,  81,  82,  83,  83,  84,  85,  86,  87,  87,  88,  88,  89,   // 48
    90,  91,  92,  93,  94,  94,  95,  95,  96,  97,  98,  98,  99,  100, 100, 101,  // 64
    102, 103, 103, 104, 104, 105, 105, 106, 107, 107, 108, 108, 109, 110, 111, 111,  // 80
    112, 112, 113, 113, 114, 115, 115, 116, 116, 117, 117, 118, 119, 119, 120, 120,  // 96
    121, 121, 121, 122, 122, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127, 127,  // 112
};

// The lower half of curve 5 (v = 0..63); the upper half mirrors it through
// the middle point, so the curve draws values towards 64.
constexpr HalfCurveData curve5Lower = {
    0,  2,  3,  5,  7,  9,  11, 13, 15, 16, 17, 19, 20, 22, 24, 25,  // 0
    26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44,  // 16
    45, 46, 46, 47, 48, 49, 50, 51, 51, 52, 53, 53, 54, 54, 55, 55,  // 32
    56, 56, 57, 58, 58, 59, 59, 60, 60, 61, 61, 62, 62, 63, 63, 63,  // 48
};

constexpr std::int8_t entry(int value) { return static_cast<std::int8_t>(value); }

// Curves 3, 4 and 6 reflect 1, 2 and 5 about the straight line; curve 4 dips
// below 0 at its low end (-5 at 9), which the callers' clamps bring back.
constexpr CurveTable buildCurveTable() {
  CurveTable t{};
  for (int v = 0; v < 128; ++v) {
    t[0][v] = entry(v);
    t[1][v] = curve1[v];
    t[2][v] = curve2[v];
    t[7][v] = entry(127 - v);
  }
  for (int v = 0; v < 64; ++v) {
    t[5][v] = curve5Lower[v];
    t[5][127 - v] = entry(127 - curve5Lower[v]);
  }
  for (int v = 0; v < 128; ++v) {
    t[3][v] = entry(2 * v - t[1][v]);
    t[4][v] = entry(2 * v - t[2][v]);
    t[6][v] = entry(2 * v - t[5][v]);
  }
  return t;
}

constexpr CurveTable curves = buildCurveTable();

}  // namespace

// Constant-initialised: no guard, no start-up work.
const CurveTable curveTableData = curves;

const CurveTable& curveTable() { return curveTableData; }

}  // namespace tonewarp
