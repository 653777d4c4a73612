// src/io/mapped_file.h
// MappedFile: the bytes of a whole file, mapped read-only (mmap) for as long
// as the object lives, for a reader that wants the file as one span without
// copying it into memory of its own. It owns the mapping and unmaps it when it
// goes; the bytes are empty when the file cannot be opened or mapped, or is
// empty. The file must not change while it is mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tonewarp {

class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tonewarp
