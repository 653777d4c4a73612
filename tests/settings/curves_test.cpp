/*
 * Checks the table of eight value curves and the two functions that turn a value into its
 * converted result. The table is tested first, by sampled entries and then by relations that tie
 * the curves to one another over all 128 values. After that come the scaling step, which may leave
 * the 0 to 127 range, and the clamp, which brings a number back between two bounds.
 */
#include "settings/curves.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tonewarp {

namespace {

// Adds no range check of its own, so callers keep curve within 0 to 7 and v within 0 to 127.
int at(int curve, int v) { return curveTable()[curve][v]; }

TEST(Curves, SampleValuesOfAllEightCurves) {
  // The columns of the expected table: both ends, the two middle values 63 and 64, and 9, where
  // curve 4 is lowest.
  const int values[] = {0, 1, 9, 16, 32, 48, 63, 64, 80, 96, 112, 127};
  // clang-format off
  const int expected[8][12] = {
    {  0,   1,   9,  16,  32,  48,  63,  64,  80,  96, 112, 127},
    {  0,   2,  14,  24,  44,  62,  78,  79,  92, 106, 117, 127},
    {  0,   3,  23,  35,  60,  77,  89,  90, 102, 112, 121, 127},
    {  0,   0,   4,   8,  20,  34,  48,  49,  68,  86, 107, 127},
    {  0,  -1,  -5,  -3,   4,  19,  37,  38,  58,  80, 103, 127},
    {  0,   2,  16,  26,  45,  56,  63,  64,  72,  83, 102, 127},
    {  0,   0,   2,   6,  19,  40,  63,  64,  88, 109, 122, 127},
    {127, 126, 118, 111,  95,  79,  64,  63,  47,  31,  15,   0},
  };
  // clang-format on
  for (int curve = 0; curve < 8; ++curve) {
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(at(curve, values[i]), expected[curve][i]) << "curve " << curve << ", v = " << values[i];
    }
  }
}

// The shapes the constant data must have: a digit copied wrong breaks one.
TEST(Curves, ShapeOfTheConstantData) {
  for (int v = 0; v < 128; ++v) {
    SCOPED_TRACE(v);
    EXPECT_GE(at(1, v), v);
    EXPECT_LE(at(1, v), v + 15);
    EXPECT_GE(at(2, v), at(1, v));
    EXPECT_LE(at(2, v), v + 29);
    // Equal neighbours are allowed, as at 45 and 46 on curve 1; the guard keeps v - 1 from
    // becoming -1.
    if (v > 0) {
      EXPECT_GE(at(1, v), at(1, v - 1));
      EXPECT_GE(at(2, v), at(2, v - 1));
    }
    // Curve 5 is symmetric about its centre, so the bounds below need only the lower half: 31
    // gives 44, hence 96 gives 127 - 44 = 83.
    EXPECT_EQ(at(5, 127 - v), 127 - at(5, v));
    if (v < 64) {
      EXPECT_GE(at(5, v), v);
      EXPECT_LE(at(5, v), v + 13);
    }
    // Curves 3, 4 and 6 mirror curves 1, 2 and 5 across the straight line: at 64, curve 1 gives 79
    // and curve 3 gives 49, together 128.
    EXPECT_EQ(at(3, v) + at(1, v), 2 * v);
    EXPECT_EQ(at(4, v) + at(2, v), 2 * v);
    EXPECT_EQ(at(6, v) + at(5, v), 2 * v);
    EXPECT_EQ(at(0, v), v);
    EXPECT_EQ(at(7, v), 127 - v);
    // Curve 4 is the only one below 0: at 1..24, lowest -5 at 9.
    EXPECT_EQ(at(4, v) < 0, v >= 1 && v <= 24);
    for (int curve = 0; curve < 8; ++curve) {
      EXPECT_GE(at(curve, v), curve == 4 ? -5 : 0) << "curve " << curve;
      EXPECT_LE(at(curve, v), 127) << "curve " << curve;
    }
  }
  // Curve 7 is left out because it runs from 127 down to 0.
  for (int curve = 0; curve < 7; ++curve) {
    EXPECT_EQ(at(curve, 0), 0);
    EXPECT_EQ(at(curve, 127), 127);
  }
  // Spot checks that the shape rules cannot see.
  EXPECT_EQ(at(1, 45), 59);
  EXPECT_EQ(at(1, 46), 59);
  EXPECT_EQ(at(2, 127), 127);
  EXPECT_EQ(at(5, 61), 63);
}

struct CurveCase {
  const char* name;
  int curve, value, rate, offset;
  std::int32_t expected;
};

// The value is limited to 0 to 127, looked up on the curve, scaled by rate as a percentage with
// the fraction dropped towards zero, and shifted by offset. Curve 4 at 9 with rate 50 gives -5 *
// 50 / 100 = -2. A curve number outside 0 to 7 acts as curve 0.
TEST(Curves, ApplyCurve) {
  // clang-format off
  const CurveCase cases[] = {
    {"curve 7 at 0",                         7,   0,  100,    0, 127},
    {"curve 7 at 127",                       7, 127,  100,    0,   0},
    {"rate 50 truncates 63.5",               0, 127,   50,    0,  63},
    {"offset after scaling",                 0,  64,  100,   10,  74},
    {"negative result is left to the clamp", 0,  64,  100,  -80, -16},
    {"curve 4 dips below 0",                 4,   9,  100,    0,  -5},
    {"-2.5 truncates towards zero",          4,   9,   50,    0,  -2},
    {"-0.5 truncates to 0",                  4,   1,   50,    0,   0},
    {"curve 1",                              1,  64,  100,    0,  79},
    {"curve 2",                              2,  64,  100,    0,  90},
    {"curve 3",                              3,  64,  100,    0,  49},
    {"curve 5, upper half",                  5,  96,  100,    0,  83},
    {"curve 6",                              6,  32,  100,    0,  19},
    {"negative rate reverses the range",     0, 100, -100,  127,  27},
    {"curve before rate: 7 at rate 50",      7,   0,   50,    0,  63},
    {"full width, no wrap",                  0, 127,  300,    0, 381},
    {"largest rate does not overflow",       0, 127, 32767,   0, 41614},
    {"curve 8 is the straight line",         8,  64,  100,    0,  64},
    {"curve -1 is the straight line",       -1,  10,  100,    0,  10},
    {"value 200 is taken as 127",            7, 200,  100,    0,   0},
    {"value 255 is taken as 127",            1, 255,  100,    0, 127},
    {"value -3 is taken as 0",               7,  -3,  100,    0, 127},
  };
  // clang-format on
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(applyCurve(c.curve, c.value, c.rate, c.offset), c.expected);
  }
  // Curve 0 at rate 100 and offset 0 must leave each value unchanged.
  for (int v = 0; v < 128; ++v) EXPECT_EQ(applyCurve(0, v, 100, 0), v);
}

TEST(Curves, ClampValue) {
  struct ClampCase {
    std::int32_t value, low, high, expected;
  };
  // clang-format off
  const ClampCase cases[] = {
    {   0, 1, 127,   1},
    { 128, 1, 127, 127},
    {  64, 1, 127,  64},
    {  -5, 0, 127,   0},
    {41614, 0, 127, 127},
    {   5, 9,   2,   9},  // crossed bounds: the lower one is tested first
  };
  // clang-format on
  for (const ClampCase& c : cases) {
    // clampValue writes its result into its first argument, so it gets a copy of the const case.
    std::int32_t v = c.value;
    clampValue(v, c.low, c.high);
    EXPECT_EQ(v, c.expected) << c.value << " in " << c.low << ".." << c.high;
  }
}

}  // namespace

}  // namespace tonewarp
