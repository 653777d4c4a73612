// src/settings/line_reader.cpp
#include "settings/line_reader.h"

bool LineReader::skipKeyField() {
  for (;;) {
    const int b = input_.getByte();
    if (b < 0) return false;
    if (b == ',') return true;
  }
}

void LineReader::readPiece(std::size_t limit) {
  length_ = 0;
  while (length_ < limit) {
    const int b = input_.getByte();
    if (b < 0) break;
    buffer_[length_++] = static_cast<char>(b);
    if (b == '\n') break;
  }
  buffer_[length_] = '\0';
}

bool LineReader::next(SettingsLine& line) {
  for (;;) {
    const int first = firstByte();
    if (first < 0) return false;
    if (first == ';') {
      skipComment();
      continue;
    }
    line.first = first;
    if (first == '[') {
      line.kind = SettingsLine::Kind::header;
      readText();
      return true;
    }
    if (!skipKeyField()) return false;
    line.kind = SettingsLine::Kind::data;
    readText();
    return true;
  }
}
