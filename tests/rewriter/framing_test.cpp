// tests/rewriter/framing_test.cpp
#include "rewriter/framing.h"

#include <gtest/gtest.h>

#include "support/conversion.h"

namespace tonewarp {

namespace {

TEST(Framing, ChunkLengthsThatFitFourBytes) {
  struct LengthCase {
    std::int64_t length;
    bool fits;
  };
  // clang-format off
  const LengthCase cases[] = {
    {0, true}, {4, true}, {0x7FFFFFFF, true}, {0xFFFFFFFF, true},
    {0x100000000, false}, {0x1000000FF, false}, {-1, false},
  };
  // clang-format on
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(fitsChunkLength(c.length), c.fits);
  }
}

TEST(Framing, ATrackPastFourGibibytesIsNotFinished) {
  // The output holds a track header and an end of track; the track's length
  // position is set 4 GiB further back, as if that much had been written
  // since, which a test cannot afford to write.
  TempDir dir;
  ConverterState state;
  for (const std::int64_t extra :
       {std::int64_t{0}, std::int64_t{0x100000000} - 4, std::int64_t{0x100000000}}) {
    SCOPED_TRACE(extra);
    FileRun f(state, {});
    OutputFile& output = f.run.output;
    ASSERT_TRUE(output.create(dir.file("out.mid")));
    output.writeBytes('M', 'T', 'r', 'k', 0, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00);
    f.trackLengthPos = 4 - extra;
    const TrackEnd end = finishTrack(f);
    ASSERT_TRUE(output.close());
    if (extra == 0) {
      EXPECT_EQ(end, TrackEnd::finished);
      EXPECT_EQ(f.trackIndex, 1);
      EXPECT_EQ(hexOf(readFile(dir.file("out.mid"))), "4D 54 72 6B 00 00 00 04 00 FF 2F 00");
    } else {
      // 2^32 and 2^32 + 4 bytes: neither fits, and nothing is patched or counted.
      EXPECT_EQ(end, TrackEnd::tooLong);
      EXPECT_EQ(f.trackIndex, 0);
      EXPECT_EQ(hexOf(readFile(dir.file("out.mid"))), "4D 54 72 6B 00 00 00 00 00 FF 2F 00");
    }
  }
}

}  // namespace

}  // namespace tonewarp
