// tests/support/var_len_bytes.h
// The one variable-length writer of the tests and the fuzz targets: `value`
// as an SMF quantity, in at least `minLength` bytes (more than it needs is an
// overlong form, which a reader must take too) and at most four, as the
// format holds: a value from 2^28 up keeps its low 28 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace tonewarp {

inline std::vector<std::uint8_t> varLenBytes(std::uint32_t value, int minLength = 1) {
  std::uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while ((value != 0 || n < minLength) && n < 4);
  std::vector<std::uint8_t> out;
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
  return out;
}

}  // namespace tonewarp
