// tests/support/bytes.h
// Byte fixtures for the tests: SMF and RIFF chunk builders, a temporary
// directory that removes itself, file helpers, and convertBytes, which runs
// one conversion on bytes and settings text held in memory, without the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "mapping/converter_state.h"
#include "rewriter/event_loop.h"

namespace tonewarp {

using Bytes = std::vector<std::uint8_t>;

// Shows a result code as its number in test failures.
inline void PrintTo(ResultCode code, std::ostream* os) { *os << static_cast<int>(code); }

Bytes operator+(Bytes a, const Bytes& b);
Bytes bytesOf(const std::string& text);
std::string textOf(const Bytes& bytes);
// "90 3C 40" -> {0x90, 0x3C, 0x40}; blanks and commas separate.
Bytes hex(const std::string& text);
std::string hexOf(const Bytes& bytes);  // "90 3C 40"

Bytes headerChunk(int format = 0, int tracks = 1, int division = 96);
Bytes trackChunk(const Bytes& events);  // "MTrk", the length, the events
// A whole file: a format 0/1 header and one chunk per track.
Bytes smfFile(const std::vector<Bytes>& tracks, int format = -1);

// RIFF files (an RMID file holds an SMF in its "data" chunk): a size in
// little-endian order, a chunk (its ID, its size and its bytes, and a pad
// byte when the size is odd, unless `pad` is false) and a whole RIFF file.
Bytes littleEndian32(std::size_t n);
Bytes riffChunk(const std::string& id, const Bytes& data, bool pad = true);
Bytes riff(const std::string& form, const Bytes& chunks);

// Settings text: each line gets CR LF.
std::string settingsText(std::initializer_list<const char*> lines);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const Bytes& bytes);
void writeFile(const std::string& path, const std::string& text);
Bytes readFile(const std::string& path);
bool fileExists(const std::string& path);

struct Converted {
  ConvertResult result;
  Bytes output;
  std::string templateText;  // when a template was asked for
};

struct ConvertSetup {
  std::string settings;  // settings file text
  ConvertOptions options;
  bool writeTemplate = false;
  bool plainPath = true;               // false: every event through the handlers
  ConversionReport* report = nullptr;  // where the conversion records what it changes
  // Not empty: per-track mode, in which track i loads trackSettings[i] (a
  // settings file text of its own). The braces spare setups written as
  // {settings, options} a missing-initializer warning.
  std::vector<std::string> trackSettings{};
  std::function<void(int percent)> progress{};  // empty: no progress is shown
};

// Converts `input` with the settings in memory (input, settings files, output
// and template never reach the disk), with a fresh ConverterState (or the
// given one, so that state can be prepared or inspected).
Converted convertBytes(const Bytes& input, const ConvertSetup& setup = {});
Converted convertBytes(ConverterState& state, const Bytes& input, const ConvertSetup& setup = {});
// Whether the conversion found a channel that carries messages in two tracks
// (the report's list of shared channels), whether or not that warrants a warning.
bool sharesAChannel(const Bytes& input, ConvertSetup setup = {});

}  // namespace tonewarp
