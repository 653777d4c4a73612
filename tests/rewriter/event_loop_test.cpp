// tests/rewriter/event_loop_test.cpp
#include "rewriter/event_loop.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

const Bytes endOfTrack = hex("00 FF 2F 00");

struct LoopCase {
  const char* name;
  Bytes events;    // one track, without its end-of-track event
  Bytes expected;  // the converted track, without its end-of-track event
};

TEST(EventLoop, RunningStatus) {
  // clang-format off
  const LoopCase cases[] = {
    {"running status stays running status",
     hex("00 90 3C 40  00 3E 40"), hex("00 90 3C 40  00 3E 40")},
    {"a repeated note-on status is left out",
     hex("00 90 3C 40  00 90 3E 40"), hex("00 90 3C 40  00 3E 40")},
    {"a repeated control change status stays",
     hex("00 B0 07 64  00 B0 0A 40"), hex("00 B0 07 64  00 B0 0A 40")},
    {"a meta event of length 0 is copied",
     hex("00 FF 21 00"), hex("00 FF 21 00")},
    {"running status across a text event takes the last channel status",
     hex("00 90 3C 40  00 FF 01 01 41  10 3C 00"), hex("00 90 3C 40  00 FF 01 01 41  10 90 3C 00")},
    {"F1..FE lose the byte after them",
     hex("00 F3 01  00 90 3C 40"), hex("00 F3  00 90 3C 40")},
  };
  // clang-format on
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(smfFile({c.events + endOfTrack}));
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
  }
}

}  // namespace
