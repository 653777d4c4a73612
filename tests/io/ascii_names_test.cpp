// tests/io/ascii_names_test.cpp
#include "io/ascii_names.h"

#include <gtest/gtest.h>

namespace tonewarp {

namespace {

TEST(Names, PartsAndExtensions) {
  EXPECT_EQ(directoryPart("dir/sub/a.mid"), "dir/sub/");
  // Both slash directions separate, and the last separator stays in the part.
  EXPECT_EQ(directoryPart("C:\\MIDI\\A.MID"), "C:\\MIDI\\");
  EXPECT_EQ(directoryPart("a.mid"), "");
  EXPECT_EQ(fileNamePart("dir/a.mid"), "a.mid");
  EXPECT_EQ(extensionOf("dir.x/a"), "");  // a dot of the directory part does not count
  EXPECT_EQ(extensionOf("a.b.CFG"), ".CFG");
  // A trailing dot alone is an extension, not an empty one.
  EXPECT_EQ(extensionOf("a."), ".");
  EXPECT_TRUE(hasExtension("SONG.MID", ".mid"));
  EXPECT_FALSE(hasExtension("SONG.SMF", ".mid"));
  EXPECT_FALSE(hasExtension("song.mid.bak", ".mid"));
  EXPECT_EQ(folderNameOf("dir/sub/a.mid"), "dir/sub");
  // Without a directory the name is "." rather than directoryPart's empty text, and the root keeps
  // its slash.
  EXPECT_EQ(folderNameOf("a.mid"), ".");
  EXPECT_EQ(folderNameOf("/a.mid"), "/");
}

}  // namespace

}  // namespace tonewarp
