// tests/driver/terminal_screen.h
// What a terminal shows for the bytes a program wrote to it: each line as its
// characters end up after backspaces and carriage returns have moved the
// cursor back over them and tabs on to the next stop (wide characters take
// two columns), without the blanks at its end. The end-to-end tests compare this with what a user
// reads, the README's transcripts among them.
#pragma once

#include <string>
#include <vector>

#include "driver/messages.h"

namespace tonewarp {

inline std::string screenText(const std::string& bytes) {
  struct Cell {
    std::string glyph = " ";
    bool secondHalf = false;  // the right half of a wide character
  };
  std::vector<std::vector<Cell>> lines(1);
  std::size_t column = 0;
  auto put = [&](const std::string& glyph, std::size_t width) {
    std::vector<Cell>& line = lines.back();
    if (line.size() < column + width) line.resize(column + width);
    // A wide character written over in part leaves a blank in its other half.
    if (line[column].secondHalf && column > 0) line[column - 1] = Cell{};
    if (column + width < line.size() && line[column + width].secondHalf) line[column + width] = Cell{};
    line[column] = Cell{glyph, false};
    if (width == 2) line[column + 1] = Cell{"", true};
    column += width;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n') {
      lines.emplace_back();
      column = 0;
      ++i;
    } else if (b == '\r') {
      column = 0;
      ++i;
    } else if (b == '\b') {
      if (column > 0) --column;
      ++i;
    } else if (b == '\t') {  // to the next tab stop, every eight columns
      const std::size_t stop = (column / 8 + 1) * 8;
      while (column < stop) put(" ", 1);
      ++i;
    } else {
      std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (i + length > bytes.size()) length = 1;
      const std::string glyph = bytes.substr(i, length);
      put(glyph, displayColumns(glyph) == 2 ? 2 : 1);
      i += length;
    }
  }
  std::string text;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line;
    for (const Cell& cell : lines[n]) line += cell.glyph;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    if (n + 1 < lines.size()) text += "\n";
  }
  return text;
}

}  // namespace tonewarp
