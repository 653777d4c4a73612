// src/settings/value_scan.h
// The number reading of a settings value text: a run of values, each a 16-bit
// conversion, separated by commas with any white space on either side, read
// exactly as the C library's sscanf reads the format "%hK , %hK , ..." with
// one conversion K per value ('d' signed decimal, 'u' unsigned decimal, 'x'
// hexadecimal), but without a format to interpret and without a locale.
//
// What a conversion takes: white space (' ', '\t', '\n', '\v', '\f', '\r'),
// then an optional sign ('+' or '-', for every kind), then for 'x' an optional
// "0x" or "0X" (the x is taken even when no hexadecimal digit follows it: the
// value is then 0), then the digits of the kind. A sign without a digit fails.
// The value is the one strtol ('d') or strtoul ('u', 'x') gives for that text,
// saturated at LONG_MIN, LONG_MAX or ULONG_MAX, and cut to its low 16 bits.
//
// Reading stops at the first value that fails or the first separator that is
// not a comma; the values before it are stored, the others left as they are.
// Nothing here allocates, and the text is read only up to its NUL byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace tonewarp {

// Reads values of the kinds `kinds` ("d", "u" or "x" each) from `text` into
// `bits`, which holds at least kinds.size() values: bits[i] receives the 16
// bits the i-th conversion stored. Gives how many values were read (0 where
// sscanf gives EOF).
int scanValues(const char* text, std::string_view kinds, std::uint16_t* bits);

}  // namespace tonewarp
