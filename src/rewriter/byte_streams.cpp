// src/rewriter/byte_streams.cpp
#include "rewriter/byte_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

bool writeAll(int fd, const unsigned char* data, std::size_t count, std::int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

// ---- InputStream ----

InputStream::InputStream() : buffer_(bufferSize) {}

InputStream::~InputStream() { close(); }

bool InputStream::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  // Only a regular file is an input: a directory cannot be read, and a FIFO or
  // a device has no size to measure progress by and could block for ever.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  base_ = 0;
  next_ = limit_ = buffer_.data();
  ended_ = false;
  readFailed_ = false;
  return true;
}

void InputStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  next_ = limit_ = buffer_.data();
  base_ = 0;
}

bool InputStream::refill() {
  if (fd_ < 0 || ended_) {
    ended_ = true;
    return false;
  }
  base_ += static_cast<std::uint64_t>(limit_ - buffer_.data());
  next_ = limit_ = buffer_.data();
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      limit_ = buffer_.data() + n;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed_ = true;
    ended_ = true;
    return false;
  }
}

bool InputStream::seek(std::uint64_t offset) {
  if (fd_ < 0) return false;
  const std::uint64_t bufferEnd = base_ + static_cast<std::uint64_t>(limit_ - buffer_.data());
  ended_ = false;
  if (offset >= base_ && offset <= bufferEnd) {
    next_ = buffer_.data() + (offset - base_);
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  base_ = offset;
  next_ = limit_ = buffer_.data();
  return true;
}

// ---- OutputFile ----

OutputFile::OutputFile() : buffer_(bufferSize) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  adopt(fd);
  return true;
}

void OutputFile::adopt(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  windowStart_ = windowLength_ = pos_ = end_ = 0;
  failed_ = false;
}

void OutputFile::flushWindow() {
  if (windowLength_ > 0 && fd_ >= 0 && !failed_) {
    if (!writeAll(fd_, buffer_.data(), static_cast<std::size_t>(windowLength_), windowStart_)) failed_ = true;
  }
  windowStart_ += windowLength_;
  windowLength_ = 0;
}

void OutputFile::putByteSlow(int b) {
  // The write position lies outside the window (a patch far back, or the return
  // to the end after one, or a full buffer): put the window on disk and start a
  // new one at the write position.
  flushWindow();
  windowStart_ = pos_;
  buffer_[0] = static_cast<unsigned char>(b);
  windowLength_ = 1;
  ++pos_;
  if (pos_ > end_) end_ = pos_;
}

void OutputFile::seekTo(std::int64_t pos) { pos_ = std::clamp<std::int64_t>(pos, 0, end_); }

void OutputFile::seekFromEnd(std::int64_t offset) {
  end_ = std::max<std::int64_t>(0, end_ + std::min<std::int64_t>(offset, 0));
  pos_ = end_;
  // Bytes of the window beyond the new end are discarded with it.
  if (end_ < windowStart_) {
    windowStart_ = end_;
    windowLength_ = 0;
  } else if (end_ < windowStart_ + windowLength_) {
    windowLength_ = end_ - windowStart_;
  }
}

void OutputFile::writeBytes(const unsigned char* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) putByte(data[i]);
}

void OutputFile::writeText(const std::string& text) {
  writeBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed_;
  flushWindow();
  if (!failed_ && ::ftruncate(fd_, static_cast<off_t>(end_)) != 0) failed_ = true;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
}
