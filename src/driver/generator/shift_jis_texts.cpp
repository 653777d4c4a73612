// src/driver/generator/shift_jis_texts.cpp
// Run by the build: writes the Shift_JIS form of the Japanese column of the
// message table (driver/message_table.h) as one C string literal per row, in
// row order, to the file named by its argument. Each byte outside printable
// ASCII is written as a three-digit octal escape. A row that iconv cannot
// convert fails the build: the message table then names its row.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/message_table.h"

namespace {

// False when `utf8` holds a character that Shift_JIS does not have.
bool toShiftJis(iconv_t converter, const std::string& utf8, std::string& out) {
  out.clear();
  std::string in = utf8;
  char* inNext = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outNext = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &inNext, &inLeft, &outNext, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outNext - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

std::string literalOf(const std::string& bytes) {
  std::string literal = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (c == '\n') {
      literal += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      literal += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal += escape;
    }
  }
  return literal + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  const iconv_t converter = iconv_open("SHIFT_JIS", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open SHIFT_JIS");
    return 1;
  }
  std::string text = "// Made by the build from driver/message_table.h: do not edit.\n";
  for (std::size_t i = 0; i < tonewarp::textCount; ++i) {
    std::string shiftJis;
    if (!toShiftJis(converter, tonewarp::messageRows[i].japanese, shiftJis)) {
      std::fprintf(stderr, "row %zu of the message table has no Shift_JIS form: %s\n", i,
                   tonewarp::messageRows[i].japanese);
      return 1;
    }
    text += literalOf(shiftJis) + ",\n";
  }
  iconv_close(converter);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
