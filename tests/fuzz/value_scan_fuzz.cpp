// tests/fuzz/value_scan_fuzz.cpp
// The settings reader's number reading against the C library's: on arbitrary
// text, scanValues must give what sscanf gives for every format the reader
// reads a line with, the count and every value's 16 bits, and leave the values
// it does not read as they were.
//
// Layout of an input: the value text, read up to its first NUL byte.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "settings/value_scan.h"
#include "support/scan_reference.h"

using namespace tonewarp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str()
  constexpr std::uint16_t untouched = 0xA5A5;
  for (const std::string_view kinds : testing::readerKinds) {
    std::array<std::uint16_t, testing::maxScanKinds> bits;
    bits.fill(untouched);
    std::array<std::uint16_t, testing::maxScanKinds> expected = bits;
    const int read = scanValues(text.c_str(), kinds, bits.data());
    const int expectedRead = testing::referenceScan(text.c_str(), kinds, expected.data());
    if (read != expectedRead) {
      fuzz::propertyFailed("count differs from sscanf", testing::scanFormat(kinds) + ": " +
                                                            std::to_string(read) + " against " +
                                                            std::to_string(expectedRead));
    }
    if (bits != expected) fuzz::propertyFailed("values differ from sscanf", testing::scanFormat(kinds));
  }
  return 0;
}
