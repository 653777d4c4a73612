// src/io/byte_streams.h
// The two streams of one conversion. InputStream reads the source front to back;
// OutputFile writes the result and can go back to patch bytes already written
// (track lengths, bank select values, a carried delta time) or step back over
// bytes just written, discarding them. Each keeps the system's reason of its
// first failure, the errno taken at the call that failed, for its owner to
// carry up. Both buffer: up to 64 KiB of their own, or the 256 KiB pair a
// batch lends them (StreamBuffers); no system or
// virtual call per byte, and memory that does not grow with the file. A small
// file gets a buffer of about its size (the input's from its size at open, the
// output's grown as it fills), so that a batch of small files does not take
// 128 KiB per file that the allocator would give back to the system each time.
// Each stream owns its file descriptor and closes it when destroyed. Either
// stream also works on memory: the input on bytes the caller holds (which
// must outlive the reading), the output into a buffer that grows as it fills
// and is handed over at close(); no system call is made then, and the byte
// operations are the same inline code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tonewarp {

// The block a stream buffers: left uninitialised, so that a small file
// touches (and the system provides) only the pages it uses.
class StreamBuffer {
 public:
  StreamBuffer() = default;
  unsigned char* data() { return bytes_.get(); }
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // A block of `size` bytes that starts with the first `keep` bytes of this one.
  void resize(std::size_t size, std::size_t keep);
  void swap(StreamBuffer& other) noexcept {
    bytes_.swap(other.bytes_);
    std::swap(size_, other.size_);
  }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
};

// A pair of stream buffers a batch keeps for all its files (one pair per
// job): a conversion lends them to its streams (useBuffer) and gives them
// back at its end, so that no file allocates buffers of its own, and a large
// file is read and written in large pieces.
struct StreamBuffers {
  static constexpr std::size_t size = 256 * 1024;
  StreamBuffers() {
    input.resize(size, 0);
    output.resize(size, 0);
  }
  StreamBuffer input, output;
};

class InputStream {
 public:
  static constexpr std::size_t bufferSize = 64 * 1024;  // the largest buffer of its own
  static constexpr std::size_t smallestBuffer = 4 * 1024;

  InputStream();
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // False when it cannot be opened; systemError() then says why, or is 0
  // when the name is no regular file.
  bool open(const std::string& path);
  // Trades this stream's buffer for `buffer`, before it is opened: a lent
  // buffer is used whatever the file's size, and traded back the same way.
  void useBuffer(StreamBuffer& buffer);
  // Reads `size` bytes at `data` instead of a file; they are not copied.
  void openMemory(const unsigned char* data, std::size_t size);
  void close();
  // The next byte, 0..255, or -1 once the input has ended; from then on
  // ended() is true and every call returns -1 again.
  int getByte() {
    if (next_ == limit_ && !refill()) return -1;
    return *next_++;
  }
  bool ended() const { return ended_; }
  // For a reader that takes many bytes at once: the bytes buffered and not
  // yet read are [cursor(), bufferEnd()); moveCursor(p) consumes those before p.
  const unsigned char* cursor() const { return next_; }
  const unsigned char* bufferEnd() const { return limit_; }
  void moveCursor(const unsigned char* p) { next_ = p; }
  // Makes at least `count` bytes (at most the largest buffer) readable from
  // cursor() on, as far as the input has them: the unread bytes move to the
  // front of the buffer and more are read after them. No end is marked.
  void fill(std::size_t count);
  // True when a read failed (an I/O error rather than the end of the file).
  // The input has then ended for good: no seek brings it back.
  bool readFailed() const { return readFailed_; }
  // The errno of the failed open or read; 0 when none failed.
  int systemError() const { return systemError_; }

  // Bytes consumed so far, counted from the start of the file.
  std::uint64_t position() const { return base_ + static_cast<std::uint64_t>(next_ - start_); }
  // Size of the file when it was opened (0 for something that is not a regular file).
  std::uint64_t size() const { return size_; }
  // The bytes left from the position on, by that size and the limit.
  std::uint64_t remaining() const {
    const std::uint64_t end = size_ < readLimit_ ? size_ : readLimit_;
    const std::uint64_t at = position();
    return end > at ? end - at : 0;
  }
  // Goes back (or forward) to `offset` from the start; clears the end flag.
  bool seek(std::uint64_t offset);
  // Makes the input end at the file offset `end`, as if the file ended there
  // (an envelope's chunk read as a file of its own); noLimit lifts it. Takes
  // effect from the next read on, at the present position.
  static constexpr std::uint64_t noLimit = ~std::uint64_t{0};
  bool limitTo(std::uint64_t end);

 private:
  bool refill();
  void failRead(int error);

  int fd_ = -1;
  bool inMemory_ = false;
  StreamBuffer buffer_;
  const unsigned char* start_ = nullptr;  // the bytes read from: buffer_, or the caller's
  const unsigned char* next_ = nullptr;
  const unsigned char* limit_ = nullptr;
  std::uint64_t base_ = 0;  // file offset of start_[0]
  std::uint64_t size_ = 0;
  std::uint64_t readLimit_ = noLimit;  // no byte at or after it is read
  bool ended_ = false;
  bool sawEnd_ = false;  // a read of fill() met the end of the file
  bool readFailed_ = false;
  int systemError_ = 0;
};

// The converted file under construction. It has a write position and a logical
// end, the end of the data written so far. Writing at the end moves the end
// along; writing before it overwrites bytes in place. seekFromEnd with a negative
// offset moves the end back: the bytes stepped over are discarded, even when they
// have already reached the file, since close() truncates the file to the end.
// Every write error is remembered, and close() returns false.
class OutputFile {
 public:
  static constexpr std::size_t bufferSize = 64 * 1024;  // the largest buffer of its own
  static constexpr std::size_t smallestBuffer = 4 * 1024;

  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Trades this file's buffer for `buffer`, before anything is written to it
  // (and back once it is closed).
  void useBuffer(StreamBuffer& buffer);
  // Creates `path` empty (or replaces it) for writing; false, with
  // systemError() set, when it cannot.
  bool create(const std::string& path);
  // Takes over an open file descriptor (a mkstemp file, say), which must be
  // empty: close() cuts the file only where it holds more than the end.
  void adopt(int fd);
  // Writes into memory instead of a file: close() puts the bytes into `sink`,
  // and so does the destructor when close() was not called.
  void createInMemory(std::vector<std::uint8_t>& sink);
  // Flushes, truncates to the logical end and closes; false on any error since
  // the file was created (it is closed in every case).
  bool close();
  // Whether a write, the truncation or the close has failed, and the errno
  // taken at the first call that did; 0 while none has.
  bool failed() const { return failed_; }
  int systemError() const { return systemError_; }

  void putByte(int b) {
    if (next_ < appendLimit_) {  // appending at the end: the common case
      *next_++ = static_cast<unsigned char>(b);
      return;
    }
    putByteSlow(b);
  }
  // For a writer of many bytes at once: while appending, room() bytes from
  // cursor() on may be written, and moveCursor(p) appends those before p.
  // Outside appending mode the room is 0.
  unsigned char* cursor() { return next_; }
  std::size_t room() const { return appending() ? static_cast<std::size_t>(appendLimit_ - next_) : 0; }
  // Where the room ends: cursor() + room().
  const unsigned char* roomEnd() const { return appending() ? appendLimit_ : next_; }
  void moveCursor(unsigned char* p) { next_ = p; }
  // While appending: makes room() at least `count` (a small number), putting
  // the buffer on disk early or letting it grow.
  void reserve(std::size_t count);
  std::int64_t tell() const { return windowStart_ + (next_ - buffer_.data()); }
  // The file position of `p`, a pointer into the room from cursor() on.
  std::int64_t positionAt(const unsigned char* p) const { return windowStart_ + (p - buffer_.data()); }
  std::int64_t end() const { return appending() ? tell() : end_; }
  // Moves the write position to `pos`, not beyond the end; the end stays.
  void seekTo(std::int64_t pos);
  // `offset` is 0 or negative: the write position and the end move to end + offset.
  void seekFromEnd(std::int64_t offset);
  // seekFromEnd(-count), in the buffer where it can.
  void stepBack(std::size_t count) {
    if (appending() && count <= static_cast<std::size_t>(next_ - buffer_.data())) {
      next_ -= count;
      return;
    }
    seekFromEnd(-static_cast<std::int64_t>(count));
  }

  // Overwrites the byte at `pos`, before the end, and goes on writing where it
  // was: in the buffer when the byte is still there, else through a seek.
  void patch(std::int64_t pos, int b);

  // A composed message: one test for room, then the bytes.
  template <typename... B>
  requires(std::is_integral_v<B>&&...) void writeBytes(B... bytes) {
    constexpr std::size_t count = sizeof...(B);
    if (appending() && count <= static_cast<std::size_t>(appendLimit_ - next_)) {
      unsigned char* p = next_;
      ((*p++ = static_cast<unsigned char>(bytes)), ...);
      next_ = p;
      return;
    }
    (putByte(static_cast<int>(bytes)), ...);
  }
  void writeBytes(const unsigned char* data, std::size_t count);  // in blocks where it can
  void writeText(std::string_view text);

 private:
  void putByteSlow(int b);
  void flushWindow();
  void fail(int error);
  void growMemory(std::size_t atLeast);
  bool growSmallBuffer();
  unsigned char* bufferEnd() { return buffer_.data() + buffer_.size(); }
  // While appending, the write position is the end and the fast path of
  // putByte runs; a seekTo before the end leaves that mode until seekFromEnd.
  bool appending() const { return appendLimit_ != nullptr; }
  void startWindow(std::int64_t at);

  int fd_ = -1;
  StreamBuffer buffer_;
  // The buffer holds the bytes [windowStart_, windowStart_ + windowLength())
  // of the file, all written since the window was placed and not yet on disk.
  // next_ is the write position within it.
  std::int64_t windowStart_ = 0;
  unsigned char* next_ = nullptr;
  unsigned char* windowEnd_ = nullptr;    // end of the bytes held (while not appending)
  unsigned char* appendLimit_ = nullptr;  // buffer end while appending, else null
  std::int64_t end_ = 0;                  // the logical end (while not appending)
  // Size of the file: it starts empty (created with truncation, or adopted
  // empty) and grows only by the windows put on disk.
  std::int64_t fileSize_ = 0;
  bool failed_ = false;
  int systemError_ = 0;
  // In memory the window is the whole output, from position 0, and grows.
  std::vector<std::uint8_t>* memory_ = nullptr;
};

// Copies up to `count` bytes from `input` to `output` a buffer at a time;
// false when the input ends first (what there was is copied).
bool copyBytes(InputStream& input, OutputFile& output, std::uint64_t count);
// Passes over up to `count` bytes of `input`; false when the input ends first.
bool skipBytes(InputStream& input, std::uint64_t count);

}  // namespace tonewarp
