// src/rewriter/chunk_ids.h
// The bytes of a chunk header, as every reader of the file's framing takes
// them: the converter's framing (framing.h), the RMID envelope
// (riff_envelope.h) and the readers that only look (song_reader.h). A chunk
// begins with four bytes of ID and four of size: big-endian in an SMF,
// little-endian in a RIFF file. Bytes whose first four are not printable
// ASCII are no chunk at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tonewarp {

constexpr std::size_t chunkHeaderSize = 8;  // the ID and the size

// Whether the four bytes at `id` are a chunk ID: printable ASCII, 20..7E.
inline bool isChunkId(const std::uint8_t* id) {
  return std::all_of(id, id + 4, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}
inline bool hasChunkId(const std::uint8_t* id, const char (&expected)[5]) {
  return std::memcmp(id, expected, 4) == 0;
}

inline std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}
inline std::uint32_t littleEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

}  // namespace tonewarp
