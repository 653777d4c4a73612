// src/io/byte_streams.cpp
#include "io/byte_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "io/system_calls.h"

namespace tonewarp {

namespace {

// 0, or the errno of the write that failed (EIO for one that wrote nothing).
int writeAll(int fd, const unsigned char* data, std::size_t count, std::int64_t offset) {
  while (count > 0) {
    const ssize_t n = posix::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

}  // namespace

void StreamBuffer::resize(std::size_t size, std::size_t keep) {
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
  if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), std::min(keep, size));
  bytes_ = std::move(bytes);
  size_ = size;
}

// ---- InputStream ----

InputStream::InputStream() = default;

InputStream::~InputStream() { close(); }

bool InputStream::open(const std::string& path) {
  close();
  inMemory_ = false;
  readFailed_ = false;
  systemError_ = 0;
  const int fd = posix::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    systemError_ = errno;
    return false;
  }
  struct stat info {};
  // Only a regular file is an input: a directory cannot be read, and a FIFO or
  // a device has no size to measure progress by and could block for ever.
  const bool measured = ::fstat(fd, &info) == 0;
  if (!measured || !S_ISREG(info.st_mode)) {
    systemError_ = measured ? 0 : errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  // Room for the whole file and the byte that shows its end, within limits;
  // a file that grows after this is read in more pieces.
  const std::size_t wanted =
      static_cast<std::size_t>(std::clamp<std::uint64_t>(size_ + 1, smallestBuffer, bufferSize));
  if (buffer_.size() < wanted) buffer_.resize(wanted, 0);
  base_ = 0;
  start_ = next_ = limit_ = buffer_.data();
  readLimit_ = noLimit;
  ended_ = false;
  sawEnd_ = false;
  return true;
}

void InputStream::useBuffer(StreamBuffer& buffer) {
  buffer_.swap(buffer);
  start_ = next_ = limit_ = buffer_.data();
  base_ = 0;
}

void InputStream::openMemory(const unsigned char* data, std::size_t size) {
  close();
  inMemory_ = true;
  readLimit_ = noLimit;
  size_ = size;
  start_ = next_ = data;
  limit_ = data + size;
  ended_ = false;
  sawEnd_ = false;
  readFailed_ = false;
  systemError_ = 0;
}

void InputStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  inMemory_ = false;
  start_ = next_ = limit_ = buffer_.data();
  base_ = 0;
}

void InputStream::fill(std::size_t count) {
  if (fd_ < 0 || ended_ || sawEnd_ || readFailed_ || static_cast<std::size_t>(limit_ - next_) >= count)
    return;
  const std::size_t held = static_cast<std::size_t>(limit_ - next_);
  if (held + 1 > buffer_.size()) return;
  base_ += static_cast<std::uint64_t>(next_ - start_);
  std::memmove(buffer_.data(), next_, held);
  start_ = next_ = buffer_.data();
  limit_ = buffer_.data() + held;
  while (static_cast<std::size_t>(limit_ - next_) < count) {
    // Never past the limit, as in refill.
    const std::uint64_t filled = base_ + static_cast<std::uint64_t>(limit_ - start_);
    const std::size_t room =
        std::min<std::size_t>(buffer_.size() - static_cast<std::size_t>(limit_ - start_),
                              static_cast<std::size_t>(std::min<std::uint64_t>(
                                  readLimit_ > filled ? readLimit_ - filled : 0, buffer_.size())));
    if (room == 0) return;
    const ssize_t n = posix::read(fd_, buffer_.data() + (limit_ - start_), room);
    if (n > 0) {
      limit_ += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failRead(errno);
    } else {
      sawEnd_ = true;  // no read is tried again: the next refill marks the end
    }
    return;  // the end is marked when a read meets it
  }
}

void InputStream::failRead(int error) {
  readFailed_ = true;
  systemError_ = error;
}

bool InputStream::refill() {
  if (fd_ < 0 || ended_ || sawEnd_ || readFailed_) {
    ended_ = true;
    return false;
  }
  base_ += static_cast<std::uint64_t>(limit_ - start_);
  start_ = next_ = limit_ = buffer_.data();
  // Never past the limit: the file's offset stays at the buffer's end.
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>(buffer_.size(), readLimit_ > base_ ? readLimit_ - base_ : 0));
  if (wanted == 0) {
    ended_ = true;
    return false;
  }
  for (;;) {
    const ssize_t n = posix::read(fd_, buffer_.data(), wanted);
    if (n > 0) {
      limit_ = buffer_.data() + n;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failRead(errno);
    ended_ = true;
    return false;
  }
}

bool InputStream::seek(std::uint64_t offset) {
  if (fd_ < 0 && !inMemory_) return false;
  const std::uint64_t bufferEnd = base_ + static_cast<std::uint64_t>(limit_ - start_);
  ended_ = false;
  sawEnd_ = false;
  if (offset >= base_ && offset <= bufferEnd) {
    next_ = start_ + (offset - base_);
    return true;
  }
  if (inMemory_) {  // beyond the bytes: nothing more to read
    next_ = limit_;
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  base_ = offset;
  start_ = next_ = limit_ = buffer_.data();
  return true;
}

bool InputStream::limitTo(std::uint64_t end) {
  if (inMemory_) {
    // The caller's bytes are all there: the end moves within them.
    readLimit_ = end;
    limit_ = start_ + static_cast<std::size_t>(std::min<std::uint64_t>(size_, end));
    if (next_ > limit_) next_ = limit_;
    ended_ = false;
    return true;
  }
  if (fd_ < 0) return false;
  // The bytes buffered beyond the position may lie past the new limit (or
  // short of the old one): they are dropped and read again under the new one.
  const std::uint64_t at = position();
  readLimit_ = end;
  ended_ = false;
  sawEnd_ = false;
  if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  base_ = at;
  start_ = next_ = limit_ = buffer_.data();
  return true;
}

// ---- OutputFile ----

OutputFile::OutputFile() {
  buffer_.resize(smallestBuffer, 0);
  startWindow(0);
}

OutputFile::~OutputFile() {
  if (memory_ != nullptr) close();  // in memory, what was written is handed over on every path
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::useBuffer(StreamBuffer& buffer) {
  buffer_.swap(buffer);
  startWindow(0);
}

bool OutputFile::create(const std::string& path) {
  const int fd = posix::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    adopt(-1);
    fail(error);
    return false;
  }
  adopt(fd);
  return true;
}

void OutputFile::fail(int error) {
  if (failed_) return;  // the first failure is the one that counts
  failed_ = true;
  systemError_ = error;
}

void OutputFile::adopt(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  memory_ = nullptr;
  failed_ = false;
  systemError_ = 0;
  end_ = 0;
  fileSize_ = 0;
  startWindow(0);
}

void OutputFile::createInMemory(std::vector<std::uint8_t>& sink) {
  adopt(-1);
  memory_ = &sink;
}

// In memory: a buffer of at least `atLeast` bytes, twice as large as before,
// that keeps every byte held, in the same mode.
void OutputFile::growMemory(std::size_t atLeast) {
  const std::size_t nextAt = static_cast<std::size_t>(next_ - buffer_.data());
  const std::size_t windowAt = static_cast<std::size_t>(windowEnd_ - buffer_.data());
  const std::size_t held = std::max(appending() ? nextAt : windowAt, nextAt);
  buffer_.resize(std::max(atLeast, buffer_.size() * 2), held);
  next_ = buffer_.data() + nextAt;
  windowEnd_ = buffer_.data() + windowAt;
  if (appending()) appendLimit_ = bufferEnd();
}

// While appending to a file: a buffer smaller than the largest grows (twice
// as large, at most the largest), the bytes held kept. False when it is
// already the largest.
bool OutputFile::growSmallBuffer() {
  if (buffer_.size() >= bufferSize) return false;
  const std::size_t held = static_cast<std::size_t>(next_ - buffer_.data());
  buffer_.resize(std::clamp(buffer_.size() * 2, smallestBuffer, bufferSize), held);
  next_ = buffer_.data() + held;
  windowEnd_ = buffer_.data();
  appendLimit_ = bufferEnd();
  return true;
}

void OutputFile::reserve(std::size_t count) {
  if (!appending() || room() >= count) return;
  if (memory_ != nullptr) {
    growMemory(buffer_.size() + count);
    return;
  }
  if (growSmallBuffer() && room() >= count) return;
  flushWindow();
  startWindow(tell());
}

void OutputFile::patch(std::int64_t pos, int b) {
  if (appending() && pos >= windowStart_ && pos < tell()) {
    buffer_.data()[pos - windowStart_] = static_cast<unsigned char>(b);
    return;
  }
  seekTo(pos);
  putByte(b);
  seekFromEnd(0);
}

// An empty window at `at`, which must be the end: appending mode.
void OutputFile::startWindow(std::int64_t at) {
  windowStart_ = at;
  next_ = windowEnd_ = buffer_.data();
  appendLimit_ = bufferEnd();
}

void OutputFile::flushWindow() {
  if (memory_ != nullptr) return;  // the window is the whole output
  unsigned char* const held = appending() ? next_ : windowEnd_;
  const std::size_t count = static_cast<std::size_t>(held - buffer_.data());
  if (count == 0 || fd_ < 0 || failed_) return;
  if (const int error = writeAll(fd_, buffer_.data(), count, windowStart_); error != 0) {
    fail(error);
    return;
  }
  fileSize_ = std::max(fileSize_, windowStart_ + static_cast<std::int64_t>(count));
}

void OutputFile::putByteSlow(int b) {
  if (memory_ != nullptr && (appending() || next_ == bufferEnd())) growMemory(0);
  if (appending()) {
    if (next_ < appendLimit_) {  // room made in memory
      *next_++ = static_cast<unsigned char>(b);
      return;
    }
    if (growSmallBuffer()) {
      *next_++ = static_cast<unsigned char>(b);
      return;
    }
    // The buffer is full: put it on disk and go on appending in a fresh one.
    flushWindow();
    startWindow(tell());
    *next_++ = static_cast<unsigned char>(b);
    return;
  }
  // Patching before the end. Within the bytes held, or right after them while
  // there is room, the byte goes into the buffer; elsewhere the window is put
  // on disk and a new one starts at the write position.
  if (next_ < windowEnd_ || (next_ == windowEnd_ && windowEnd_ < bufferEnd())) {
    *next_++ = static_cast<unsigned char>(b);
    if (next_ > windowEnd_) windowEnd_ = next_;
  } else {
    const std::int64_t at = tell();
    flushWindow();
    windowStart_ = at;
    next_ = windowEnd_ = buffer_.data();
    *next_++ = static_cast<unsigned char>(b);
    windowEnd_ = next_;
  }
  if (tell() > end_) end_ = tell();
}

void OutputFile::seekTo(std::int64_t pos) {
  const std::int64_t end = this->end();
  pos = std::clamp<std::int64_t>(pos, 0, end);
  if (appending()) {
    windowEnd_ = next_;
    appendLimit_ = nullptr;
    end_ = end;
  }
  const std::int64_t held = windowEnd_ - buffer_.data();
  if (pos >= windowStart_ && pos <= windowStart_ + held) {
    next_ = buffer_.data() + (pos - windowStart_);
  } else {
    flushWindow();
    windowStart_ = pos;
    next_ = windowEnd_ = buffer_.data();
  }
}

void OutputFile::seekFromEnd(std::int64_t offset) {
  const std::int64_t end = std::max<std::int64_t>(0, this->end() + std::min<std::int64_t>(offset, 0));
  // Back to appending at the (new) end. Bytes held beyond it are discarded
  // with it; bytes already on disk beyond it are overwritten or cut at close.
  unsigned char* const held = appending() ? next_ : windowEnd_;
  const std::int64_t heldEnd = windowStart_ + (held - buffer_.data());
  if (end >= windowStart_ && end <= heldEnd) {
    next_ = buffer_.data() + (end - windowStart_);
    appendLimit_ = bufferEnd();
  } else {
    flushWindow();
    startWindow(end);
  }
}

void OutputFile::writeBytes(const unsigned char* data, std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(room(), count);
    if (n == 0) {  // not appending, or the buffer is full: the slow path decides
      putByte(*data++);
      --count;
      continue;
    }
    std::memcpy(next_, data, n);
    next_ += n;
    data += n;
    count -= n;
  }
}

void OutputFile::writeText(std::string_view text) {
  writeBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool OutputFile::close() {
  if (memory_ != nullptr) {
    const std::int64_t end = this->end();
    memory_->assign(buffer_.data(), buffer_.data() + end);
    memory_ = nullptr;
    startWindow(0);
    return true;
  }
  if (fd_ < 0) return !failed_;
  const std::int64_t end = this->end();
  flushWindow();
  // A file that holds more than the end is cut; one that ends there (as most
  // do: steps back rarely reach bytes already on disk) needs no call.
  if (!failed_ && fileSize_ != end && posix::ftruncate(fd_, static_cast<off_t>(end)) != 0) fail(errno);
  if (posix::close(fd_) != 0) fail(errno);
  fd_ = -1;
  startWindow(0);
  return !failed_;
}

namespace {

// Passes up to `count` bytes of `input` to `sink` a buffer at a time (the
// bytes at hand, or one byte where a refill is due, which also marks the end);
// false when the input ends first.
template <typename Sink>
bool passBytes(InputStream& input, std::uint64_t count, Sink sink) {
  while (count > 0) {
    if (input.cursor() == input.bufferEnd()) {
      const int b = input.getByte();
      if (b < 0) return false;
      const auto byte = static_cast<unsigned char>(b);
      sink(&byte, 1);
      --count;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, static_cast<std::uint64_t>(input.bufferEnd() - input.cursor())));
    sink(input.cursor(), n);
    input.moveCursor(input.cursor() + n);
    count -= n;
  }
  return true;
}

}  // namespace

bool copyBytes(InputStream& input, OutputFile& output, std::uint64_t count) {
  return passBytes(input, count,
                   [&output](const unsigned char* data, std::size_t n) { output.writeBytes(data, n); });
}

bool skipBytes(InputStream& input, std::uint64_t count) {
  return passBytes(input, count, [](const unsigned char*, std::size_t) {});
}

}  // namespace tonewarp
