// tests/support/bytes.cpp
#include "support/bytes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tonewarp {

// The left side is taken by value and extended, so the caller's bytes stay as they were and the
// chunk builders below can chain several parts in one expression.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Blanks, commas, tabs and LF end a number, so "F0 7,1" gives F0 07 01. A token that does not
// start as a hexadecimal number makes std::stoul throw.
Bytes hex(const std::string& text) {
  Bytes out;
  std::string token;
  auto flush = [&] {
    // The test for an empty token lets separators follow each other, as in ", ". The cast keeps
    // the low 8 bits.
    if (!token.empty()) out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    token.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == ',' || c == '\n' || c == '\t') {
      flush();
    } else {
      token += c;
    }
  }
  // The last number has no separator after it, so it has to be stored here.
  flush();
  return out;
}

std::string hexOf(const Bytes& bytes) {
  std::string out;
  // Room for two digits and the closing NUL.
  char buffer[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
    if (i > 0) out += ' ';
    out += buffer;
  }
  return out;
}

// The length is always 6, and the three numbers follow with the high byte first: a division of 480
// is written as 01 E0.
Bytes headerChunk(int format, int tracks, int division) {
  return bytesOf("MThd") + Bytes{0,
                                 0,
                                 0,
                                 6,
                                 static_cast<std::uint8_t>(format >> 8),
                                 static_cast<std::uint8_t>(format),
                                 static_cast<std::uint8_t>(tracks >> 8),
                                 static_cast<std::uint8_t>(tracks),
                                 static_cast<std::uint8_t>(division >> 8),
                                 static_cast<std::uint8_t>(division)};
}

// The length has its high byte first, so 300 bytes give 00 00 01 2C. The events are taken as they
// are, and no end-of-track event is added.
Bytes trackChunk(const Bytes& events) {
  const auto n = static_cast<std::uint32_t>(events.size());
  return bytesOf("MTrk") +
         Bytes{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)} +
         events;
}

Bytes smfFile(const std::vector<Bytes>& tracks, int format) {
  // A negative format asks for the usual one: 0 for a single track, otherwise 1.
  if (format < 0) format = tracks.size() == 1 ? 0 : 1;
  Bytes out = headerChunk(format, static_cast<int>(tracks.size()));
  for (const Bytes& t : tracks) out = out + trackChunk(t);
  return out;
}

// RIFF sizes have the low byte first, unlike the MIDI lengths above: 300 becomes 2C 01 00 00.
Bytes littleEndian32(std::size_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 24)};
}

// The size field leaves out the pad byte: 3 data bytes give size 3 but a chunk of 12 bytes. With
// pad false an odd chunk stays without its pad byte.
Bytes riffChunk(const std::string& id, const Bytes& data, bool pad) {
  Bytes out = bytesOf(id) + littleEndian32(data.size()) + data;
  if (pad && data.size() % 2 != 0) out.push_back(0x00);
  return out;
}

Bytes riff(const std::string& form, const Bytes& chunks) {
  // The 4 counts the form name, which therefore has to be four characters long.
  return bytesOf("RIFF") + littleEndian32(4 + chunks.size()) + bytesOf(form) + chunks;
}

std::string settingsText(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tonewarp-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters in the string itself, so the path can be
  // stored only after the call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::string& text) { writeFile(path, bytesOf(text)); }

// Stream buffer iterators skip no blanks, so every byte is kept. A file that can't be opened gives
// an empty result.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Also true for directories and devices, which the check for /dev/full needs.
bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace tonewarp
