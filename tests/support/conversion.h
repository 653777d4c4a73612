// tests/support/conversion.h
// convertBytes: one conversion on bytes and settings text held in memory,
// without the disk, for the tests of mapping, the rewriter and the driver.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "support/bytes.h"

namespace tonewarp {

// Shows a result code as its number in test failures.
inline void PrintTo(ResultCode code, std::ostream* os) { *os << static_cast<int>(code); }

struct Converted {
  ConvertResult result;
  Bytes output;
  std::string templateText;  // when a template was asked for
  MappingAfter mapping;      // the channel states and entries used at the end
};

struct ConvertSetup {
  std::string settings;  // settings file text
  ConvertOptions options;
  bool writeTemplate = false;
  bool plainPath = true;               // false: every event through the handlers
  bool resetFamilies = false;          // the result tells the families of the song's resets
  ConversionReport* report = nullptr;  // where the conversion records what it changes
  // Not empty: per-track mode, in which track i loads trackSettings[i] (a
  // settings file text of its own). The braces spare setups written as
  // {settings, options} a missing-initializer warning.
  std::vector<std::string> trackSettings{};
  std::function<void(int percent)> progress{};  // empty: no progress is shown
};

// Converts `input` with the settings in memory (input, settings files, output
// and template never reach the disk), with a fresh ConverterState (or the
// given one, whose tables and captured values carry from one call to the next).
Converted convertBytes(const Bytes& input, const ConvertSetup& setup = {});
Converted convertBytes(ConverterState& state, const Bytes& input, const ConvertSetup& setup = {});
// Whether the conversion found a channel that carries messages in two tracks
// (the report's list of shared channels), whether or not that warrants a warning.
bool sharesAChannel(const Bytes& input, ConvertSetup setup = {});

}  // namespace tonewarp
