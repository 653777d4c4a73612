// tests/io/byte_streams_test.cpp
#include "io/byte_streams.h"

#include <gtest/gtest.h>

#include "io/var_len.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

TEST(OutputFile, StepBackAndPatchAcrossFlushedBlocks) {
  // Larger than the buffer, so that steps back and patches reach bytes that
  // are already in the file, and the stale tail must be cut off at the close.
  TempDir dir;
  const std::string path = dir.file("out");
  // With B for the buffer size, 3B + 123 bytes are written first; stepping back 1.5B keeps 1.5B +
  // 123 of them, and the final file is three bytes longer than that.
  const std::int64_t size = 3 * static_cast<std::int64_t>(OutputFile::bufferSize) + 123;
  Bytes expected;
  {
    OutputFile out;
    ASSERT_TRUE(out.create(path));
    for (std::int64_t i = 0; i < size; ++i) out.putByte(static_cast<int>(i & 0xFF));
    // Step back over 1.5 buffers and write something shorter in their place.
    out.seekFromEnd(-static_cast<std::int64_t>(OutputFile::bufferSize * 3 / 2));
    out.writeBytes(0xAA, 0xBB);
    // Patch the first bytes of the file, then return to the end.
    out.seekTo(1);
    out.writeBytes(0x11, 0x22);
    // The end is the one just after AA BB, not that of the longer stale file, so CC must land
    // directly behind them.
    out.seekFromEnd(0);
    out.putByte(0xCC);
    EXPECT_TRUE(out.close());
    const std::int64_t kept = size - static_cast<std::int64_t>(OutputFile::bufferSize * 3 / 2);
    for (std::int64_t i = 0; i < kept; ++i) expected.push_back(static_cast<std::uint8_t>(i & 0xFF));
    expected[1] = 0x11;
    expected[2] = 0x22;
    expected.insert(expected.end(), {0xAA, 0xBB, 0xCC});
  }
  EXPECT_EQ(readFile(path), expected);
}

TEST(OutputFile, WriteErrorIsReported) {
  if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  OutputFile out;
  ASSERT_TRUE(out.create("/dev/full"));
  // More than one buffer holds, so a write reaches the device before the close; the putByte calls
  // are not checked here, so close has to report the failure.
  for (std::size_t i = 0; i < OutputFile::bufferSize + 10; ++i) out.putByte(0);
  EXPECT_FALSE(out.close());
}

TEST(InputStream, EndOfInputStaysEnded) {
  TempDir dir;
  writeFile(dir.file("in"), hex("01 02"));
  InputStream in;
  ASSERT_TRUE(in.open(dir.file("in")));
  EXPECT_EQ(in.getByte(), 1);
  EXPECT_EQ(in.getByte(), 2);
  // Taking the last byte does not end the stream; only the read that finds nothing does, and such
  // reads leave the position alone.
  EXPECT_FALSE(in.ended());
  EXPECT_EQ(in.getByte(), -1);
  EXPECT_TRUE(in.ended());
  EXPECT_EQ(in.getByte(), -1);
  EXPECT_EQ(in.position(), 2u);
  EXPECT_FALSE(in.open(dir.path())) << "a directory is no input";
}

TEST(VarLen, WriteAndRead) {
  struct VarLenCase {
    std::int32_t value;
    const char* bytes;
  };
  // Values at the edges of the seven-bit groups: 127 is the last to fit one byte, while 128 splits
  // into 1 and 0, written 81 00 with the high bit marking that more follows.
  const VarLenCase cases[] = {
      {0, "00"},
      {127, "7F"},
      {128, "81 00"},
      {0x3FFF, "FF 7F"},
      {0x1FFFFF, "FF FF 7F"},
      {0x0FFFFFFF, "FF FF FF 7F"},
  };
  TempDir dir;
  for (const VarLenCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    {
      OutputFile out;
      ASSERT_TRUE(out.create(dir.file("v")));
      writeVarLen(out, c.value);
      ASSERT_TRUE(out.close());
    }
    EXPECT_EQ(hexOf(readFile(dir.file("v"))), c.bytes);
    InputStream in;
    ASSERT_TRUE(in.open(dir.file("v")));
    OutputFile copy;
    ASSERT_TRUE(copy.create(dir.file("copy")));
    // The caller reads the first byte and hands it in; readVarLen takes the rest from the stream
    // itself.
    EXPECT_EQ(readVarLen(in, copy, in.getByte()), c.value);
  }
}

TEST(VarLen, ReadingStopsAfterFourBytesAndAtTheEnd) {
  struct StopCase {
    const char* name;
    const char* input;
    std::int32_t value;
    std::uint64_t consumed;
  };
  // 81 00 gives (1 << 7) | 0 = 128 and leaves 40 unread. Four FF bytes fill 28 bits, and the
  // fourth ends the quantity although its high bit is set. After 81 82 the missing byte adds
  // nothing, giving 130.
  const StopCase cases[] = {
      {"81 00 reads two bytes", "81 00 40", 128, 2},
      {"five-byte quantity stops after four", "FF FF FF FF 7F", 0x0FFFFFFF, 4},
      {"runs into the end of the input", "81 82", (1 << 7) | 2, 2},
  };
  TempDir dir;
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("v"), hex(c.input));
    InputStream in;
    ASSERT_TRUE(in.open(dir.file("v")));
    OutputFile out;
    ASSERT_TRUE(out.create(dir.file("o")));
    EXPECT_EQ(readVarLen(in, out, in.getByte()), c.value);
    EXPECT_EQ(in.position(), c.consumed);
  }
}

}  // namespace

}  // namespace tonewarp
