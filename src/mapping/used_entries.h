// src/mapping/used_entries.h
// UsedEntries: the tone and drum kit entries a conversion selected since its
// last settings load, in order of first selection, each once (what the
// settings template lists, and the report's lines). The entry selection of
// program_change.h is the one writer; the conversion clears it at every load.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "settings/conversion_tables.h"

namespace tonewarp {

struct UsedEntries {
  std::vector<std::int16_t> toneEntries;
  std::vector<std::int16_t> drumKits;

  // Appends `index` (a loaded tone, or kit with `kit`) to its list unless it is there.
  void record(bool kit, int index) {
    std::uint64_t& word = kit ? kitBits_[static_cast<std::size_t>(index) / 64]
                              : toneBits_[static_cast<std::size_t>(index) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if ((word & bit) != 0) return;
    word |= bit;
    (kit ? drumKits : toneEntries).push_back(static_cast<std::int16_t>(index));
  }
  void clear() {
    toneEntries.clear();
    drumKits.clear();
    toneBits_.fill(0);
    kitBits_.fill(0);
  }

 private:
  // Bit i: index i is in its list.
  std::array<std::uint64_t, (ConversionTables::toneCapacity + 63) / 64> toneBits_{};
  std::array<std::uint64_t, (ConversionTables::drumKitCapacity + 63) / 64> kitBits_{};
};

}  // namespace tonewarp
