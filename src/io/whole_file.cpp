// src/io/whole_file.cpp
#include "io/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/system_calls.h"

namespace tonewarp {

namespace {

// Closes a descriptor on every path out of a load.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) posix::close(fd);
  }
};

}  // namespace

WholeFile::~WholeFile() { release(); }

void WholeFile::release() {
  if (mapped_ != nullptr) ::munmap(const_cast<std::uint8_t*>(mapped_), mappedSize_);
  // Back to null, so that a second release unmaps nothing and bytes() turns to memory_.
  mapped_ = nullptr;
  mappedSize_ = 0;
  mappedPath_.clear();
  memory_.clear();
  systemError_ = 0;
}

std::span<const std::uint8_t> WholeFile::bytes() const {
  if (mapped_ != nullptr) return {mapped_, mappedSize_};
  return memory_;
}

bool WholeFile::openStream(InputStream& stream) const {
  if (mapped_ == nullptr) {
    stream.openMemory(memory_.data(), memory_.size());
    return true;
  }
  return stream.open(mappedPath_);
}

WholeFileResult WholeFile::load(const std::string& path, std::size_t limit) {
  release();
  const Descriptor file{posix::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    systemError_ = errno;
    return WholeFileResult::unreadable;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) {
    // Taken before the return, since closing the descriptor on the way out may change errno.
    systemError_ = errno;
    return WholeFileResult::unreadable;
  }
  if (!S_ISREG(st.st_mode)) return WholeFileResult::unreadable;  // systemError_ 0
  const auto size = static_cast<std::size_t>(st.st_size);
  // A size above the limit is never 0, so mmap, which refuses an empty length, is not asked for
  // one; an empty file goes through readToEnd.
  if (size > limit) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapped == MAP_FAILED) {
      systemError_ = errno;
      return WholeFileResult::unreadable;
    }
    // The mapping outlives the descriptor, which closes on return.
    mapped_ = static_cast<const std::uint8_t*>(mapped);
    mappedSize_ = size;
    mappedPath_ = path;
    return WholeFileResult::read;
  }
  memory_.reserve(size + 1);  // the one byte more sees the end without a second block
  return readToEnd(file.fd);
}

WholeFileResult WholeFile::loadDescriptor(int fd) {
  // The descriptor stays the caller's: it is not closed here.
  release();
  return readToEnd(fd);
}

WholeFileResult WholeFile::readToEnd(int fd) {
  constexpr std::size_t block = 64 * 1024;
  for (;;) {
    const std::size_t had = memory_.size();
    // What the file was said to hold, and a block more only once that is full.
    const std::size_t room = memory_.capacity() > had ? memory_.capacity() - had : block;
    // Grows to the full room before the read and is cut back after it. For 1000 bytes and a
    // capacity of 1001, the first read fills 1000, and the second has room for 1 and returns 0:
    // the end.
    memory_.resize(had + room);
    const ssize_t n = posix::read(fd, memory_.data() + had, room);
    const int error = n < 0 ? errno : 0;
    // After a failed read this restores the old size, so a retry after EINTR continues behind the
    // bytes already held.
    memory_.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
    if (error == EINTR) continue;
    if (n < 0) {
      systemError_ = error;
      // Drops what came before the failure, so that bytes() never shows part of an input.
      memory_.clear();
      return WholeFileResult::unreadable;
    }
    if (n == 0) return WholeFileResult::read;
  }
}

}  // namespace tonewarp
