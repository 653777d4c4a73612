// tests/support/bytes.h
// Byte fixtures for the tests: SMF and RIFF chunk builders, a temporary
// directory that removes itself, and file helpers. Nothing here converts
// (support/conversion.h does), so the io and settings tests link no floor
// above their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace tonewarp {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);
Bytes bytesOf(const std::string& text);
std::string textOf(const Bytes& bytes);
// "90 3C 40" -> {0x90, 0x3C, 0x40}; blanks and commas separate.
Bytes hex(const std::string& text);
std::string hexOf(const Bytes& bytes);  // "90 3C 40"

Bytes headerChunk(int format = 0, int tracks = 1, int division = 96);
Bytes trackChunk(const Bytes& events);  // "MTrk", the length, the events
// A whole file: a format 0/1 header and one chunk per track.
Bytes smfFile(const std::vector<Bytes>& tracks, int format = -1);

// RIFF files (an RMID file holds an SMF in its "data" chunk): a size in
// little-endian order, a chunk (its ID, its size and its bytes, and a pad
// byte when the size is odd, unless `pad` is false) and a whole RIFF file.
Bytes littleEndian32(std::size_t n);
Bytes riffChunk(const std::string& id, const Bytes& data, bool pad = true);
Bytes riff(const std::string& form, const Bytes& chunks);

// Settings text: each line gets CR LF.
std::string settingsText(std::initializer_list<const char*> lines);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const Bytes& bytes);
void writeFile(const std::string& path, const std::string& text);
Bytes readFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace tonewarp
