// tests/io/whole_file_test.cpp
// A song read whole: into memory up to the limit, mapped above it, the same
// bytes either way; and the files it cannot read, with their reasons.
#include "io/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "support/bytes.h"

namespace tonewarp {

namespace {

// The limit is inclusive: 200000 bytes stay in memory at limit 200000 and are mapped at 199999.
// The empty file at limit 0 counts as at the limit, so it is held in memory too.
TEST(WholeFile, InMemoryUpToTheLimitAndMappedAbove) {
  TempDir dir;
  Bytes song;
  // i * 7 wraps at 256 and passes through every byte value before it repeats, so content shifted
  // by a few bytes would not compare equal.
  for (int i = 0; i < 200000; ++i) song.push_back(static_cast<std::uint8_t>(i * 7));
  writeFile(dir.file("song.mid"), song);
  writeFile(dir.file("empty.mid"), Bytes{});
  const struct {
    const char* name;
    std::string file;
    std::size_t limit;
    bool mapped;
    Bytes bytes;
  } cases[] = {
      {"under the limit", dir.file("song.mid"), song.size() + 1, false, song},
      {"at the limit", dir.file("song.mid"), song.size(), false, song},
      {"above it", dir.file("song.mid"), song.size() - 1, true, song},
      {"empty", dir.file("empty.mid"), 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WholeFile file;
    ASSERT_EQ(file.load(c.file, c.limit), WholeFileResult::read);
    // inMemory() is null for a mapped file, so the pointer tells which way the file was read.
    EXPECT_EQ(file.inMemory() == nullptr, c.mapped);
    EXPECT_EQ(Bytes(file.bytes().begin(), file.bytes().end()), c.bytes);
    if (!c.mapped) {
      EXPECT_EQ(*file.inMemory(), c.bytes);
    }
  }
}

TEST(WholeFile, WhatCannotBeRead) {
  TempDir dir;
  WholeFile file;
  EXPECT_EQ(file.load(dir.file("missing.mid")), WholeFileResult::unreadable);
  EXPECT_EQ(file.systemError(), ENOENT);
  EXPECT_EQ(file.load(dir.path()), WholeFileResult::unreadable);  // a folder: no regular file
  // The 0 also shows that the ENOENT of the load before does not linger in the reused object.
  EXPECT_EQ(file.systemError(), 0);
  EXPECT_TRUE(file.bytes().empty());
}

TEST(WholeFile, ADescriptorToItsEnd) {
  TempDir dir;
  Bytes song(300000, 0x5A);
  writeFile(dir.file("piped"), song);
  const int fd = ::open(dir.file("piped").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  WholeFile file;
  EXPECT_EQ(file.loadDescriptor(fd), WholeFileResult::read);
  ::close(fd);
  // ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(file.inMemory(), nullptr);
  EXPECT_EQ(*file.inMemory(), song);
}

}  // namespace

}  // namespace tonewarp
