// src/settings/line_reader.cpp
#include "settings/line_reader.h"

namespace tonewarp {

bool LineReader::skipKeyField(SettingsLine& line, bool atLineStart) {
  for (;;) {
    const int b = input_.getByte();
    if (b < 0) return false;
    if (b == ',') return true;
    if (atLineStart && (b == '[' || b == ';')) line.swallowedHeader = true;
    atLineStart = b == '\n';
    if (atLineStart) {
      ++lineNumber_;
      ++line.swallowed;
    }
  }
}

void LineReader::readPiece(std::size_t limit) {
  length_ = 0;
  cut_ = false;
  for (;;) {
    if (length_ == limit) {
      cut_ = true;
      break;
    }
    const int b = input_.getByte();
    if (b < 0) break;
    buffer_[length_++] = static_cast<char>(b);
    if (b == '\n') {
      ++lineNumber_;
      break;
    }
  }
  buffer_[length_] = '\0';
}

bool LineReader::next(SettingsLine& line) {
  for (;;) {
    line = SettingsLine{};
    line.number = lineNumber_;
    const int first = firstByte();
    if (first < 0) return false;
    if (first == '\n') ++lineNumber_;  // an empty line's own line end is its first byte
    if (first == ';') {
      skipComment();
      continue;
    }
    line.first = first;
    if (first == '[') {
      line.kind = SettingsLine::Kind::header;
      readText();
      line.cut = cut_;
      return true;
    }
    // A line that ends at once (an empty line) has the following lines, up to
    // the next comma, for its key field.
    if (!skipKeyField(line, first == '\n')) {
      keyFieldRanToEnd_ = true;
      lineNumber_ = line.number;  // the line that never found its comma
      return false;
    }
    if (first == '\n') ++line.swallowed;
    line.kind = SettingsLine::Kind::data;
    readText();
    line.cut = cut_;
    return true;
  }
}

}  // namespace tonewarp
