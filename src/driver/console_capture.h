// src/driver/console_capture.h
// The lines of one file, captured while other files are converted beside it
// (--jobs): a Console like the real one whose two streams are in memory,
// written to the real console in one go once it is the file's turn, each
// stream's bytes in their order, or dropped. It owns its streams and their
// memory for as long as it lives.
#pragma once

#include <cstddef>

#include "driver/messages.h"

namespace tonewarp {

class ConsoleCapture {
 public:
  // The settings of `real`, its streams in memory; throws std::bad_alloc
  // when they cannot be had.
  explicit ConsoleCapture(const Console& real);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Where the file's lines go meanwhile.
  const Console& console() const { return console_; }
  // What was captured, to the streams of `real`, each flushed.
  void writeTo(const Console& real);

 private:
  Console console_;
  char* outBytes_ = nullptr;
  char* errBytes_ = nullptr;
  std::size_t outSize_ = 0, errSize_ = 0;
};

}  // namespace tonewarp
