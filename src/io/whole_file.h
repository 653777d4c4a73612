// src/io/whole_file.h
// WholeFile: the bytes of one input song at once, for a reader that looks at
// the whole of it before it is converted (which module it was made for) and
// for a conversion from memory after that, so that the file is read once. A
// regular file of up to `inMemoryLimit` bytes is read into memory of its own;
// a larger one is mapped read-only instead, and a reader that goes through it
// once reads it through a stream on the file (openStream), a buffer at a
// time, so that memory does not grow with a song of hundreds of megabytes
// (its conversion then streams it from its name, as it always did: such a
// file is read more than once). Only what needs the bytes in place (a copy
// of a song left as it was) touches the mapping. Standard input, which
// cannot be mapped, is read whole. It owns its memory or mapping and frees
// it when it goes; it keeps no descriptor open. A mapped file must not
// shrink while it is mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/byte_streams.h"

namespace tonewarp {

enum class WholeFileResult { read, unreadable };

class WholeFile {
 public:
  // 8 MiB: far above the songs of a collection (most are under 100 KiB, the
  // largest a few MiB), so that each is read once; and a run of --jobs 64
  // holds at most 512 MiB of songs, whatever their size.
  static constexpr std::size_t inMemoryLimit = std::size_t{8} << 20;

  WholeFile() = default;
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Reads or maps the file at `path` (a file above `limit` bytes is mapped).
  // unreadable with systemError() the errno of the call that failed, or 0
  // when it is no regular file.
  WholeFileResult load(const std::string& path, std::size_t limit = inMemoryLimit);
  // Everything the descriptor gives until its end (standard input), into memory.
  WholeFileResult loadDescriptor(int fd);

  std::span<const std::uint8_t> bytes() const;
  // For a reader that goes through the bytes once, front to back: opens
  // `stream` on them, on the memory for a file read into memory, or on the
  // file itself, read a buffer at a time, for a mapped one, so that the
  // reading does not bring the whole mapping into memory. False when a
  // mapped file cannot be opened again (then only bytes() has it).
  bool openStream(InputStream& stream) const;
  // The bytes in memory of its own; null when the file is mapped.
  const std::vector<std::uint8_t>* inMemory() const { return mapped_ == nullptr ? &memory_ : nullptr; }
  int systemError() const { return systemError_; }
  // Frees the memory or the mapping now; the bytes are empty from then on.
  void clear() { release(); }

 private:
  void release();
  WholeFileResult readToEnd(int fd);

  std::vector<std::uint8_t> memory_;
  std::string mappedPath_;  // the name a mapped file was opened by
  const std::uint8_t* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
  int systemError_ = 0;
};

}  // namespace tonewarp
