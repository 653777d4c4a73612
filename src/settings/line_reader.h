// src/settings/line_reader.h
// The line rules shared by the settings file reader and the track assignment
// file reader. A file is read front to back, once, through one 64 KiB buffer,
// with no translation of line ends. The first byte of a line decides its class;
// the rest is read in pieces of bounded length: a comment's rest (254 bytes at
// most), a header's rest or a value text (126 bytes at most), each through the
// line feed. A line longer than its piece is cut, and its remainder is read as
// a new line. The key field of a data line is passed over byte by byte up to
// and including the first comma, across line ends. One LineReader reads one
// file and closes it when destroyed; next() gives its lines one by one, the
// same way for both readers. A file's text may also be read from memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/byte_streams.h"

namespace tonewarp {

// One line as next() gives it: a header ("[" and the rest of its line), or a
// data line (its first byte, and the value text after its key field).
// Comment lines are passed over.
// The reader also counts lines, so that what it did with each one can be told
// by its number (a settings check, the used entries of a report).
struct SettingsLine {
  enum class Kind { header, data } kind = Kind::data;
  int first = 0;             // the line's first byte
  std::uint32_t number = 0;  // of the line's first byte, from 1
  // Line ends the key field ran over before its comma: the lines it swallowed.
  std::uint32_t swallowed = 0;
  bool swallowedHeader = false;  // one of them began with "[" or ";"
  bool cut = false;              // its piece was cut at the limit: the rest is a new line
};

class LineReader {
 public:
  static constexpr std::size_t commentLimit = 254;  // bytes after ";"
  static constexpr std::size_t textLimit = 126;     // bytes after "[", or after the key field's comma

  // False when it cannot be opened (systemError() says why; 0: no regular file).
  bool open(const std::string& path) { return input_.open(path); }
  // Reads `text`, which must outlive the reading, instead of a file.
  void openText(std::string_view text) {
    input_.openMemory(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }

  // The next header or data line, its text in piece() and text(); false at the
  // end of the file, and at a key field that runs to it (such a line has no
  // value text and stores nothing).
  bool next(SettingsLine& line);

  // The number of the line the next byte belongs to; after a key field ran to
  // the end of the file, the number of the line it began on.
  std::uint32_t lineNumber() const { return lineNumber_; }
  // True when next() ended in a key field that ran to the end of the file.
  bool keyFieldRanToEnd() const { return keyFieldRanToEnd_; }
  // Every byte of the piece last read, NUL bytes included.
  std::string_view piece() const { return {buffer_.data(), length_}; }
  // The piece as the text of its line: it ends at the first NUL byte, if any.
  const char* text() const { return buffer_.data(); }
  // True when a read failed: the lines given so far are not the whole file.
  bool readFailed() const { return input_.readFailed(); }
  // The errno of the open or read that failed; 0 when none did.
  int systemError() const { return input_.systemError(); }

 private:
  // The first byte of the next line, 0..255, or -1 at the end of the file.
  int firstByte() { return input_.getByte(); }
  // Passes over the rest of a comment line.
  void skipComment() { readPiece(commentLimit); }
  // Passes over the key field, the comma included. False when the file ends
  // before a comma: the line then has no value text.
  // `atLineStart`: the first byte read begins a line. Counts in `line` the
  // line ends passed over.
  bool skipKeyField(SettingsLine& line, bool atLineStart);
  // Reads the rest of a header line, or the value text after the key field.
  void readText() { readPiece(textLimit); }
  void readPiece(std::size_t limit);

  std::uint32_t lineNumber_ = 1;  // of the next byte
  bool keyFieldRanToEnd_ = false;

  InputStream input_;
  std::array<char, commentLimit + 1> buffer_{};  // the longest piece and its terminator
  std::size_t length_ = 0;
  bool cut_ = false;
};

}  // namespace tonewarp
