// tests/fuzz/fuzz_support.h
// What the fuzz targets and the corpus generator share: the layout of a
// conversion case (option bits, settings text and SMF bytes in one buffer), a
// scratch directory in memory for the files of one fuzzing process, a strict
// Standard MIDI File checker, and a builder that shapes arbitrary bytes into a
// valid SMF so that the properties about valid files get inputs to work on.
// Nothing here uses the converter; the targets call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonewarp {

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// A conversion case: two bytes of flags, the settings text, the separator and
// the SMF bytes. Without a separator everything after the flags is the SMF and
// the settings file is empty.
namespace caseFlag {
constexpr std::uint8_t mergeRhythm = 0x01;    // /jv
constexpr std::uint8_t bankException = 0x02;  // /b
constexpr std::uint8_t pedalToNotes = 0x04;   // /p
constexpr std::uint8_t keepMacBinary = 0x08;  // /mac
constexpr std::uint8_t writeTemplate = 0x10;  // /cfg
constexpr std::uint8_t perTrack = 0x20;       // per-track settings; the second byte names how many tracks
constexpr std::uint8_t progress = 0x40;       // the percentage, passed to a callback
constexpr std::uint8_t shapeSmf = 0x80;       // the SMF bytes go through shapeValidSmf first
}  // namespace caseFlag
constexpr std::string_view caseSeparator{"\0\0SMF:", 6};

// The second byte: bits 0..5 give the number of tracks whose settings name is
// the settings file in per-track mode (at most 48); bit 6 asks for
// --add-reset and bit 7 for --reset-gap=50 (secondFlag); the value FF alone
// repeats the events of a shaped SMF until it holds 20 KiB, past the growths
// of the output in memory (from 4 KiB by doubling); the 64 KiB windows of
// streams on files are the unit tests' (plain_path_test, byte_streams_test).
// Such runs are slow: one value in 256, not two bits that one byte in four
// has, and no larger than they need be.
constexpr std::uint8_t repeatShapedEvents = 0xFF;
namespace secondFlag {
constexpr std::uint8_t addReset = 0x40;  // --add-reset
constexpr std::uint8_t resetGap = 0x80;  // --reset-gap=50
}  // namespace secondFlag
constexpr std::size_t repeatedSize = 20 * 1024;

struct ConversionCase {
  std::uint8_t flags = 0;
  int assignedTracks = 0;  // per-track mode: tracks 0..n-1 name the settings file
  bool repeatEvents = false;
  bool addReset = false;        // --add-reset
  std::int16_t resetGapMs = 0;  // --reset-gap
  std::string_view settings;
  std::string_view smf;
};
ConversionCase splitCase(const std::uint8_t* data, std::size_t size);

// The SMF of a case as the targets convert it: shaped into a valid SMF (its
// events repeated past the stream buffers first) when the case asks for it.
Bytes smfOfCase(const ConversionCase& c);
Bytes joinCase(std::uint8_t flags, std::uint8_t assignedTracks, std::string_view settings, const Bytes& smf);

// A directory for the files of one process: in /dev/shm when it exists, so
// that millions of runs cost no disk, else under TMPDIR. Removed with its
// files when the process ends normally.
const std::string& scratchDir();
bool writeWhole(const std::string& path, const void* data, std::size_t size);

// A strict reading of an SMF, by the tests' reader (tests/support/smf_reader.h)
// with its rules, and exactly as many "MTrk" chunks as the header says: each
// chunk's events fill it exactly and end with its only end-of-track event
// FF 2F 00. Events are channel messages with data bytes below 0x80 (running
// status allowed after a channel message only), F0 or F7 with a length, or
// meta events. Quantities take at most four bytes. With `runningAfterMeta`, a
// channel message may also run on the last channel status across meta and
// exclusive events, as real files do and the converter accepts (it writes the
// status byte again).
struct SmfShape {
  bool valid = false;
  int tracks = 0;
  std::string fault;  // what is wrong, when not valid
};
SmfShape checkSmf(const std::uint8_t* data, std::size_t size, bool runningAfterMeta = false);
inline SmfShape checkSmf(const Bytes& bytes, bool runningAfterMeta = false) {
  return checkSmf(bytes.data(), bytes.size(), runningAfterMeta);
}

// Reads `data` as a recipe for a valid SMF and returns the file: the first
// three bytes give format (and, with bit 7 of the first, running status
// across meta and exclusive events) and division, then events follow one after the
// other (delta time, then a kind byte: a channel status with its data bytes,
// a data byte that runs on the last channel status, F0/F7 or FF with a one- or
// two-byte length and the data, or F1..FE but F7, which closes the track).
// Every track ends with FF 2F 00 and the header counts them.
Bytes shapeValidSmf(const std::uint8_t* data, std::size_t size);
// The recipe with its events (all but the first three bytes) repeated until it
// holds at least `size` bytes.
Bytes repeatRecipe(const std::uint8_t* data, std::size_t size, std::size_t atLeast);

// Comment lines of `size` bytes in all (at least 2), to put in front of a
// settings or track assignment file so that its text straddles the readers'
// 64 KiB buffer.
std::string commentFiller(std::size_t size);

// Prints what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void propertyFailed(const char* what, const std::string& detail = {});

}  // namespace fuzz

}  // namespace tonewarp
