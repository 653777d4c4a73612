// src/driver/named_file.cpp
#include "driver/named_file.h"

#include <string_view>

#include "driver/platform.h"

namespace tonewarp {

NamedFile probeNamedFile(const std::string& name) {
  if (isDirectory(name)) return NamedFile::folder;
  if (!pathExists(name)) return NamedFile::absent;
  if (!isRegularFile(name)) return NamedFile::other;
  constexpr std::size_t macBinaryHeaderSize = 128;
  const std::string start = fileStart(name, macBinaryHeaderSize + 4);
  auto at = [&start](std::size_t offset, std::string_view id) {
    return start.size() >= offset + id.size() && start.compare(offset, id.size(), id) == 0;
  };
  if (at(0, "MThd") || (at(0, "RIFF") && at(8, "RMID"))) return NamedFile::midi;
  // A MacBinary header begins with a zero byte, and the file it wraps follows its 128 bytes.
  if (start.size() == macBinaryHeaderSize + 4 && start[0] == '\0' && at(macBinaryHeaderSize, "MThd")) {
    return NamedFile::midi;
  }
  return NamedFile::other;
}

}  // namespace tonewarp
