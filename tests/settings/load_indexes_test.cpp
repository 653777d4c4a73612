// tests/settings/load_indexes_test.cpp
#include "settings/load_indexes.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "settings/conversion_tables.h"

namespace tonewarp {

namespace {

// The selection rule as a walk of the table: the first entry of the exact
// key; then the first of the program and bank LSB (melodic, `lsbFirst`) or
// of the program alone; then the first catch-all line (program 255).
int walk(std::span<const ToneEntry> table, bool kit, bool lsbFirst, int msb, int lsb, int program) {
  auto first = [&](auto matches) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (matches(table[i])) return static_cast<int>(i);
    }
    return -1;
  };
  const int exact = first([&](const ToneEntry& e) {
    return e.srcProgram == program && e.srcBankMsb == msb && e.srcBankLsb == lsb;
  });
  if (exact >= 0) return exact;
  const int loose =
      !kit && lsbFirst
          ? first([&](const ToneEntry& e) { return e.srcProgram == program && e.srcBankLsb == lsb; })
          : first([&](const ToneEntry& e) { return e.srcProgram == program; });
  if (loose >= 0) return loose;
  return first([](const ToneEntry& e) { return e.srcProgram == 255; });
}

ToneEntry entry(int msb, int lsb, int program) {
  ToneEntry e;
  e.srcBankMsb = static_cast<std::uint8_t>(msb);
  e.srcBankLsb = static_cast<std::uint8_t>(lsb);
  e.srcProgram = static_cast<std::uint8_t>(program);
  return e;
}

// Tables of entries that share programs and banks, repeat keys, carry banks
// and programs of -1 (255) and catch-all lines, at every size up to the
// capacities: the index finds for every key what the walk finds.
TEST(LoadIndexes, EntryIndexFindsWhatAWalkOfTheTableFinds) {
  const std::vector<int> values = {0, 1, 2, 8, 16, 64, 126, 127, 128, 255};
  std::mt19937 rng(3);
  auto anyValue = [&] { return values[rng() % values.size()]; };
  for (const int tones : {0, 1, 5, 60, ConversionTables::toneCapacity}) {
    for (const int kits : {0, 1, 7, ConversionTables::drumKitCapacity}) {
      SCOPED_TRACE(std::to_string(tones) + " tones, " + std::to_string(kits) + " kits");
      ConversionTables tables;
      RecordStorage storage(tables);
      ASSERT_TRUE(storage.obtain());
      resetTables(tables);
      for (int i = 0; i < tones; ++i) {
        tables.records->toneEntries[static_cast<std::size_t>(i)] =
            entry(anyValue(), anyValue(), i % 9 == 8 ? 255 : anyValue());
      }
      for (int k = 0; k < kits; ++k) {
        tables.records->drumKits[static_cast<std::size_t>(k)] =
            entry(anyValue(), anyValue(), k % 5 == 4 ? 255 : anyValue());
      }
      tables.toneCount = static_cast<std::int16_t>(tones);
      tables.drumKitCount = static_cast<std::int16_t>(kits);
      buildLoadIndexes(tables);
      const EntryIndex& index = tables.indexes.entries;
      int found = 0;
      for (const bool kit : {false, true}) {
        const std::span<const ToneEntry> table = kit ? tables.drumKits() : tables.toneEntries();
        for (const bool lsbFirst : {false, true}) {
          for (const int msb : values) {
            for (const int lsb : values) {
              for (const int program : values) {
                const int expected = walk(table, kit, lsbFirst, msb, lsb, program);
                found += expected >= 0 ? 1 : 0;
                ASSERT_EQ(index.find(kit, lsbFirst, static_cast<std::uint8_t>(msb),
                                     static_cast<std::uint8_t>(lsb), static_cast<std::uint8_t>(program)),
                          expected)
                    << (kit ? "kit " : "tone ") << (lsbFirst ? "lsb first " : "") << msb << "/" << lsb << "/"
                    << program;
              }
            }
          }
        }
      }
      if (tones + kits > 0) {
        EXPECT_GT(found, 0);
      }
    }
  }
}

}  // namespace

}  // namespace tonewarp
