// tests/settings/value_scan_test.cpp
#include "settings/value_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "support/scan_reference.h"

namespace tonewarp {

namespace {

using testing::readerKinds;
using testing::referenceScan;

// Fills the slots before each scan, so that a store into a slot for which no value was read
// becomes visible. No case in the table below expects this pattern as a value.
constexpr std::uint16_t untouched = 0xA5A5;

// One text with its format and the result that both scanValues and sscanf must give.
struct ScanCase {
  const char* text;
  // One letter for each value, d, u or x as in the scanf conversions. The values are separated by
  // commas in the text.
  std::string_view kinds;
  // The number of values stored before the first failure. It is 0 for an empty text as well, where
  // sscanf itself returns EOF.
  int read;
  // The low 16 bits of each value, whatever its sign: -5 is 0xFFFB, and 70000 becomes 70000 -
  // 65536 = 4464.
  std::array<std::uint16_t, 2> bits;  // untouched where no value was read
};

// The edge cases of the C library's reading, as found by experiment; each is
// checked against sscanf as well.
const ScanCase scanCases[] = {
    {"", "d", 0, {untouched, untouched}},
    {" \t\n", "dd", 0, {untouched, untouched}},
    {"\n\t5 ,\n 6", "dd", 2, {5, 6}},
    {"\v5\f,\r6", "uu", 2, {5, 6}},
    {"5,6", "dd", 2, {5, 6}},
    {"5 ,6", "dd", 2, {5, 6}},
    {"5,,6", "dd", 1, {5, untouched}},
    {"5 6", "dd", 1, {5, untouched}},
    {" , 5", "dd", 0, {untouched, untouched}},
    {"5\xA0,6", "dd", 1, {5, untouched}},  // a byte beyond ASCII is no blank
    {"-", "d", 0, {untouched, untouched}},
    {"+,3", "dd", 0, {untouched, untouched}},
    {"+-5", "d", 0, {untouched, untouched}},
    {"- 5", "d", 0, {untouched, untouched}},
    {"  -5", "d", 1, {0xFFFB, untouched}},
    {"-5", "u", 1, {0xFFFB, untouched}},  // a sign even where unsigned
    {"-5", "x", 1, {0xFFFB, untouched}},
    {"+12", "x", 1, {0x12, untouched}},
    {"70000", "d", 1, {4464, untouched}},  // cut to 16 bits
    {"-70000", "u", 1, {61072, untouched}},
    {"4294967296", "u", 1, {0, untouched}},
    {"99999999999999999999999", "d", 1, {0xFFFF, untouched}},   // LONG_MAX
    {"-99999999999999999999999", "d", 1, {0, untouched}},       // LONG_MIN
    {"-99999999999999999999999", "u", 1, {0xFFFF, untouched}},  // ULONG_MAX
    {"9223372036854775808", "d", 1, {0xFFFF, untouched}},
    {"-9223372036854775808", "d", 1, {0, untouched}},
    {"-9223372036854775807", "d", 1, {1, untouched}},
    {"18446744073709551615", "u", 1, {0xFFFF, untouched}},
    {"18446744073709551616", "u", 1, {0xFFFF, untouched}},
    {"-18446744073709551615", "u", 1, {1, untouched}},
    {"0xFFFFFFFFFFFFFFFFF", "x", 1, {0xFFFF, untouched}},
    {"0000000000000000000000000012", "d", 1, {12, untouched}},
    {"0X1f", "x", 1, {0x1F, untouched}},
    {"0x1f", "d", 1, {0, untouched}},  // no prefix in decimal
    {"-0x5", "x", 1, {0xFFFB, untouched}},
    {"0x", "x", 1, {0, untouched}},
    {"+0xg", "x", 1, {0, untouched}},
    {"0x,5", "xx", 2, {0, 5}},  // the x is taken even without a digit after it
    {"0x\n,1", "xx", 2, {0, 1}},
    {"0x 5", "xx", 1, {0, untouched}},
    {"0x-5", "xx", 1, {0, untouched}},
    {"00x5", "x", 1, {0, untouched}},
    {"x5", "x", 0, {untouched, untouched}},
    {"-x5", "x", 0, {untouched, untouched}},
    {"fF, a", "xx", 2, {0xFF, 0xA}},
    {"f0 , 7", "xd", 2, {0xF0, 7}},
};

// Holds the scanner and the sscanf reference against the same table, so a wrong entry in the table
// shows up as a failure of the reference too.
TEST(ValueScan, EdgeCasesReadAsTheCLibraryReadsThem) {
  for (const ScanCase& c : scanCases) {
    SCOPED_TRACE(testing::scanFormat(c.kinds) + " on \"" + c.text + "\"");
    std::array<std::uint16_t, 2> bits{untouched, untouched};
    std::array<std::uint16_t, 2> expected{untouched, untouched};
    EXPECT_EQ(scanValues(c.text, c.kinds, bits.data()), c.read);
    // Compares both slots and not just the ones read. For "5,,6" the count is 1 and the second
    // slot must still hold the fill pattern.
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(referenceScan(c.text, c.kinds, expected.data()), c.read);
    EXPECT_EQ(expected, c.bits);
  }
}

// Texts from an alphabet of the bytes that matter: digits, hexadecimal
// letters, x and X, signs, blanks, line ends, commas and other bytes, with
// long digit runs for overflow. Half are lists of values with their own
// faults, half are byte soup.
class TextMaker {
 public:
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  std::string next() { return pick(2) == 0 ? valueList() : soup(); }

 private:
  // Gives 0 to count - 1. The count must be at least 1, because 0 - 1 would wrap to the largest
  // unsigned value.
  unsigned pick(unsigned count) { return std::uniform_int_distribution<unsigned>(0, count - 1)(random_); }

  std::string digits(bool hexadecimal) {
    static constexpr std::string_view decimal = "0123456789";
    static constexpr std::string_view hex = "0123456789abcdefABCDEF";
    const std::string_view from = hexadecimal ? hex : decimal;
    // One run in eight has 15 to 30 digits, the rest 1 to 5. The long runs lie on both sides of
    // the 64-bit limit, which is 16 digits in hexadecimal and 19 or 20 in decimal.
    const unsigned length = pick(8) == 0 ? 15 + pick(16) : 1 + pick(5);
    std::string out;
    for (unsigned i = 0; i < length; ++i) out += from[pick(static_cast<unsigned>(from.size()))];
    return out;
  }

  std::string blanks() {
    static constexpr std::string_view blank = " \t\n\r\v\f";
    std::string out;
    // Three times in four there are no blanks, otherwise 0 to 3. Two thirds of them are plain
    // spaces, since pick(1) can only give index 0; the others come from all six kinds.
    for (unsigned n = pick(4) == 0 ? pick(4) : 0; n > 0; --n) out += blank[pick(pick(3) == 0 ? 6 : 1)];
    return out;
  }

  // Builds a value from optional parts, each left out or spoilt now and then. Without digits, a
  // lone sign or a bare "0x" can remain, which are edge cases of the table above.
  std::string oneValue() {
    std::string out = blanks();
    switch (pick(6)) {
      case 0:
        out += '-';
        break;
      case 1:
        out += '+';
        break;
      default:
        break;
    }
    if (pick(5) == 0) out += pick(2) == 0 ? "0x" : "0X";
    if (pick(20) != 0) out += digits(pick(3) == 0);
    // The literal has nine characters before its closing NUL, so pick(9) never adds a NUL, which
    // would end the text early for both readers.
    if (pick(15) == 0) out += static_cast<char>("xX+-g;.\x80\xFF"[pick(9)]);
    return out + blanks();
  }

  std::string valueList() {
    std::string out;
    const unsigned count = 1 + pick(34);
    for (unsigned i = 0; i < count; ++i) {
      // About one separator in 25 is a fault, ";" or ",,", which should stop a reader in the
      // middle of a list. The values before it must still be stored.
      if (i > 0) out += pick(25) == 0 ? (pick(2) == 0 ? ";" : ",,") : ",";
      out += oneValue();
    }
    return out;
  }

  std::string soup() {
    // The comma and the space are repeated to make them more frequent.
    static constexpr std::string_view alphabet =
        "0123456789abcdefABCDEFxX+-  \t\n,,,\r\v\fgz;.\x01\x7F\x80\xA0\xFF";
    std::string out;
    // The length is a lower limit, because a digit run added at the end can go past it. A length
    // of 0 gives an empty text.
    const unsigned length = pick(130);
    while (out.size() < length) {
      if (pick(20) == 0) {
        out += digits(pick(2) == 0);
      } else {
        out += alphabet[pick(static_cast<unsigned>(alphabet.size()))];
      }
    }
    return out;
  }

  std::mt19937 random_;
};

// Compares the scanner with sscanf on every generated text in each format of readerKinds. The seed
// is fixed, so a failure can be repeated with the same standard library.
TEST(ValueScan, GeneratedTextsReadAsTheCLibraryReadsThem) {
  TextMaker maker(20270102);
  constexpr int texts = 60000;
  int mismatches = 0;
  // Ends after the text that brings the count to five mismatches, so that one fault does not flood
  // the output.
  for (int n = 0; n < texts && mismatches < 5; ++n) {
    const std::string text = maker.next();
    for (const std::string_view kinds : readerKinds) {
      std::array<std::uint16_t, testing::maxScanKinds> bits;
      bits.fill(untouched);
      // Copied after the fill, so both arrays start out equal and slots that neither reader writes
      // can't count as a mismatch.
      std::array<std::uint16_t, testing::maxScanKinds> expected = bits;
      const int read = scanValues(text.c_str(), kinds, bits.data());
      const int expectedRead = referenceScan(text.c_str(), kinds, expected.data());
      if (read != expectedRead || bits != expected) {
        ++mismatches;
        ADD_FAILURE() << testing::scanFormat(kinds) << " on \"" << text << "\": read " << read << ", sscanf "
                      << expectedRead;
      }
    }
  }
}

// Every line of the shipped settings, whole and from its first comma on (where
// the reader's value text begins), in every format.
TEST(ValueScan, ShippedSettingsReadAsTheCLibraryReadsThem) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TONEWARP_SOURCE_DIR "/cfg")) {
    if (entry.path().extension() != ".cfg") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // getline removes the LF, and the settings reader would see it, so it is put back. Binary
      // mode has kept the CR.
      line += '\n';
      const std::size_t comma = line.find(',');
      // A line without a comma gives an empty second text, which is scanned like any other.
      for (const std::string& text :
           {line, comma == std::string::npos ? std::string() : line.substr(comma + 1)}) {
        for (const std::string_view kinds : readerKinds) {
          std::array<std::uint16_t, testing::maxScanKinds> bits;
          bits.fill(untouched);
          std::array<std::uint16_t, testing::maxScanKinds> expected = bits;
          const int read = scanValues(text.c_str(), kinds, bits.data());
          ASSERT_EQ(read, referenceScan(text.c_str(), kinds, expected.data()))
              << entry.path() << ": " << testing::scanFormat(kinds) << " on \"" << text << "\"";
          ASSERT_EQ(bits, expected) << entry.path() << ": " << testing::scanFormat(kinds) << " on \"" << text
                                    << "\"";
        }
      }
    }
  }
  // Without this the test would pass without checking anything if the directory held no .cfg file.
  EXPECT_GT(files, 0);
}

}  // namespace

}  // namespace tonewarp
