// src/settings/value_scan.cpp
#include "settings/value_scan.h"

#include <climits>
#include <cstdint>

namespace tonewarp {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

int digitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One conversion from `p` (blanks already passed): false when it fails. On
// success `bits` holds the value's low 16 bits and `p` the first byte after it.
bool scanOne(const char*& p, char kind, std::uint16_t& bits) {
  const char* at = p;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  const bool hexadecimal = kind == 'x';
  bool anyDigit = false;
  if (hexadecimal && *at == '0' && (at[1] == 'x' || at[1] == 'X')) {
    // The "0" counts as a digit and the x is taken whatever follows it.
    at += 2;
    anyDigit = true;
  }
  const unsigned long base = hexadecimal ? 16 : 10;
  unsigned long magnitude = 0;
  bool overflow = false;
  for (int digit = digitValue(*at, hexadecimal); digit >= 0; digit = digitValue(*++at, hexadecimal)) {
    anyDigit = true;
    if (magnitude > (ULONG_MAX - static_cast<unsigned long>(digit)) / base) {
      overflow = true;
    } else {
      magnitude = magnitude * base + static_cast<unsigned long>(digit);
    }
  }
  if (!anyDigit) return false;
  p = at;
  unsigned long value = 0;
  if (kind == 'd') {
    // strtol: saturated at LONG_MIN and LONG_MAX.
    const unsigned long limit =
        negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    if (overflow || magnitude > limit) {
      value = negative ? static_cast<unsigned long>(LONG_MIN) : static_cast<unsigned long>(LONG_MAX);
    } else {
      value = negative ? 0UL - magnitude : magnitude;
    }
  } else {
    // strtoul: a magnitude beyond ULONG_MAX gives ULONG_MAX whatever the sign.
    if (overflow) {
      value = ULONG_MAX;
    } else {
      value = negative ? 0UL - magnitude : magnitude;
    }
  }
  bits = static_cast<std::uint16_t>(value & 0xFFFF);
  return true;
}

}  // namespace

int scanValues(const char* text, std::string_view kinds, std::uint16_t* bits) {
  const char* p = text;
  int read = 0;
  for (const char kind : kinds) {
    if (read > 0) {
      p = skipBlanks(p);
      if (*p != ',') return read;
      ++p;
    }
    p = skipBlanks(p);
    if (!scanOne(p, kind, bits[read])) return read;
    ++read;
  }
  return read;
}

}  // namespace tonewarp
