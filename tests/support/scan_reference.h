// tests/support/scan_reference.h
// The C library's own reading of a value text, for comparisons with
// value_scan.h: sscanf with the format "%hK , %hK , ..." built from the kinds
// ('d', 'u', 'x', at most 32). Gives what scanValues gives: the count of
// conversions (0 where sscanf gives EOF) and each value's 16 bits in `bits`,
// the values not converted left as they are. Header only, for the tests and
// the fuzz targets alike.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace tonewarp::testing {

constexpr std::size_t maxScanKinds = 32;

// Every format the settings reader reads a line with.
constexpr std::string_view readerKinds[] = {
    "dddd",  "uuuduuudddd", "ddd",
    "ddddd", "dd",          "uuuuuuuuuuuuuuuu",
    "ddu",   "xddu",        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
};

inline std::string scanFormat(std::string_view kinds) {
  std::string format;
  for (const char kind : kinds) {
    if (!format.empty()) format += " , ";
    format += "%h";
    format += kind;
  }
  return format;
}

template <std::size_t... index>
int sscanfInto(const char* text, const char* format, const std::array<void*, maxScanKinds>& at,
               std::index_sequence<index...>) {
  return std::sscanf(text, format, at[index]...);
}

inline int referenceScan(const char* text, std::string_view kinds, std::uint16_t* bits) {
  std::array<short, maxScanKinds> signedValues{};
  std::array<unsigned short, maxScanKinds> unsignedValues{};
  std::array<void*, maxScanKinds> at{};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    signedValues[i] = static_cast<short>(bits[i]);
    unsignedValues[i] = bits[i];
    at[i] = kinds[i] == 'd' ? static_cast<void*>(&signedValues[i]) : static_cast<void*>(&unsignedValues[i]);
  }
  for (std::size_t i = kinds.size(); i < maxScanKinds; ++i) at[i] = &unsignedValues[i];
  const std::string format = scanFormat(kinds);
  const int read = sscanfInto(text, format.c_str(), at, std::make_index_sequence<maxScanKinds>{});
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    bits[i] = kinds[i] == 'd' ? static_cast<std::uint16_t>(signedValues[i]) : unsignedValues[i];
  }
  return std::max(read, 0);
}

}  // namespace tonewarp::testing
