// tests/driver/named_file_test.cpp
#include "driver/named_file.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace tonewarp {

namespace {

// The probe of the program, on real files.
TEST(NamedFile, TakenByContent) {
  TempDir dir;
  // One and the same track, a delta time of 0 and the end-of-track event FF 2F 00, must be found
  // bare, inside a RIFF RMID data chunk and behind 128 leading bytes.
  writeFile(dir.file("plain.mi_"), smfFile({hex("00 FF 2F 00")}));
  writeFile(dir.file("rmid.bak"), riff("RMID", riffChunk("data", smfFile({hex("00 FF 2F 00")}))));
  writeFile(dir.file("mac.bin"), Bytes(128, 0x00) + smfFile({hex("00 FF 2F 00")}));
  // "MThx" differs from the tag MThd only in its last letter, and two bytes are too few to hold
  // that tag.
  writeFile(dir.file("text.mi_"), std::string("MThx hello"));
  writeFile(dir.file("short"), std::string("MT"));
  writeFile(dir.file("riff.wav"), riff("WAVE", riffChunk("data", Bytes(4, 0))));
  // clang-format off
  const struct { std::string name; NamedFile kind; } cases[] = {
      {"plain.mi_", NamedFile::midi},  {"rmid.bak", NamedFile::midi},   {"mac.bin", NamedFile::midi},
      {"text.mi_", NamedFile::other},  {"short", NamedFile::other},     {"riff.wav", NamedFile::other},
      {"missing", NamedFile::absent},  {"", NamedFile::folder},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty name leaves the temporary directory itself, which is why folder is expected.
    EXPECT_EQ(probeNamedFile(dir.file(c.name)), c.kind);
  }
}

}  // namespace

}  // namespace tonewarp
