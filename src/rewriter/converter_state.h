// src/rewriter/converter_state.h
// ConverterState: what a converter keeps from one file to the next. The
// driver makes one (one per job when files are converted side by side) and
// hands it to every convertFile call. It holds the tables the settings are
// loaded into (read-only while a file is converted, loaded again at every
// settings load) and the data bytes the [EXCLUSIVE] rules captured for each
// wildcard code, which the exclusive rewriter alone writes and which carry
// from one file to the next unless a request asks for them at 0.
#pragma once

#include <array>
#include <cstdint>

#include "settings/conversion_tables.h"

namespace tonewarp {

// Per wildcard code (index = code - 256): the data byte last captured for it
// by any rule in any message; 0 at the start of the run.
using CapturedValues = std::array<std::uint8_t, ConversionTables::excValueSlotCount>;

struct ConverterState {
  ConversionTables tables;
  CapturedValues captured{};
};

}  // namespace tonewarp
