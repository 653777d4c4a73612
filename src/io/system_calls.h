// src/io/system_calls.h
// The system calls through which the program opens, reads, writes, syncs,
// closes and names its files. Each is the POSIX call of the same name, with
// its arguments, its result and its errno; in the test build of the program
// any of them can be made to fail (io/test_hooks.h), so that the tests reach
// every path of a failed read, write or rename. Code that works on files
// calls these, not the bare calls.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "io/test_hooks.h"

namespace tonewarp {

namespace posix {

namespace detail {
inline bool failed(SystemCall call, int fd, const char* path = nullptr) {
  const int fault = injectedFault(call, fd, path);
  if (fault == 0) return false;
  errno = fault;
  return true;
}
}  // namespace detail

inline int open(const char* path, int flags, mode_t mode = 0) {
  if (detail::failed(SystemCall::open, -1, path)) return -1;
  const int fd = ::open(path, flags, mode);
  if (fd >= 0) fileOpened(fd, path);
  return fd;
}
inline ssize_t read(int fd, void* buffer, std::size_t count) {
  return detail::failed(SystemCall::read, fd) ? -1 : ::read(fd, buffer, count);
}
inline ssize_t write(int fd, const void* data, std::size_t count) {
  return detail::failed(SystemCall::write, fd) ? -1 : ::write(fd, data, count);
}
inline ssize_t pwrite(int fd, const void* data, std::size_t count, off_t offset) {
  return detail::failed(SystemCall::write, fd) ? -1 : ::pwrite(fd, data, count, offset);
}
inline int close(int fd) {
  if (detail::failed(SystemCall::close, fd)) {
    const int error = errno;
    ::close(fd);  // a close that fails leaves the descriptor closed all the same
    errno = error;
    return -1;
  }
  return ::close(fd);
}
inline int ftruncate(int fd, off_t length) {
  return detail::failed(SystemCall::ftruncate, fd) ? -1 : ::ftruncate(fd, length);
}
inline int fsync(int fd) { return detail::failed(SystemCall::fsync, fd) ? -1 : ::fsync(fd); }
inline int rename(const char* from, const char* to) {
  return detail::failed(SystemCall::rename, -1, from) ? -1 : ::rename(from, to);
}
#ifdef RENAME_NOREPLACE  // Linux; the browser build has no such call, and needs none
// rename() that fails with EEXIST instead of replacing an existing target.
inline int renameNoReplace(const char* from, const char* to) {
  return detail::failed(SystemCall::rename, -1, from)
             ? -1
             : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
#endif
inline int link(const char* from, const char* to) {
  return detail::failed(SystemCall::link, -1, from) ? -1 : ::link(from, to);
}
inline int unlink(const char* path) {
  return detail::failed(SystemCall::unlink, -1, path) ? -1 : ::unlink(path);
}

}  // namespace posix

// Writes all `count` bytes at the file's offset, through posix::write: 0, or
// the errno of the write that failed (EIO for one that wrote nothing).
inline int writeWhole(int fd, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (count > 0) {
    const ssize_t n = posix::write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace tonewarp
