#include "rewriter/riff_envelope.h"

#include <algorithm>
#include <array>

#include "rewriter/chunk_ids.h"
#include "rewriter/framing.h"

namespace tonewarp {

namespace {

constexpr std::uint64_t riffHeaderSize = 12;  // "RIFF", the size, the form type

// Reads `count` bytes; false when the input ends first.
bool readBytes(InputStream& input, std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const int b = input.getByte();
    if (b < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(b);
  }
  return true;
}

void patchLittleEndian32(OutputFile& output, std::int64_t position, std::uint32_t value) {
  output.seekTo(position);
  output.writeBytes(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
  output.seekFromEnd(0);
}

// Walks the chunks after the form type, each followed by a pad byte when its
// size is odd, up to the first "data" chunk or the end of the file.
bool scanForData(InputStream& input, RmidEnvelope& envelope) {
  std::array<std::uint8_t, riffHeaderSize> riff{};
  if (!readBytes(input, riff.data(), static_cast<int>(riff.size()))) return false;
  if (!hasChunkId(riff.data(), "RIFF") || !hasChunkId(riff.data() + 8, "RMID")) return false;
  envelope.riffEnd = std::min<std::uint64_t>(chunkHeaderSize + littleEndian32(riff.data() + 4), input.size());
  std::uint64_t at = riffHeaderSize;
  for (;;) {
    std::array<std::uint8_t, chunkHeaderSize> chunk{};
    if (!input.seek(at) || !readBytes(input, chunk.data(), static_cast<int>(chunk.size()))) return false;
    const std::uint32_t size = littleEndian32(chunk.data() + 4);
    if (hasChunkId(chunk.data(), "data")) {
      envelope.dataStart = at + chunkHeaderSize;
      envelope.dataSize = size;
      return true;
    }
    at += chunkHeaderSize + size + (size & 1);
  }
}

}  // namespace

bool findRmidData(InputStream& input, RmidEnvelope& envelope) {
  const bool found = scanForData(input, envelope);
  input.seek(0);
  return found;
}

void openRmidData(ConversionRun& run, RmidEnvelope& envelope) {
  copyBytes(run.input, run.output, envelope.dataStart - 4);
  envelope.dataSizePos = run.output.tell();
  copyBytes(run.input, run.output, 4);  // a placeholder until the SMF is converted
  run.input.limitTo(envelope.dataStart + envelope.dataSize);
}

bool closeRmidData(ConversionRun& run, const RmidEnvelope& envelope) {
  InputStream& input = run.input;
  OutputFile& output = run.output;
  input.limitTo(InputStream::noLimit);
  const std::int64_t dataLength = output.end() - (envelope.dataSizePos + 4);
  if (dataLength % 2 != 0) output.putByte(0x00);

  // The input's own pad byte after an odd-sized data chunk is passed over;
  // one that is not 0 is taken for the first byte of the next chunk, written
  // by a program that left the pad out.
  std::uint64_t next = envelope.dataStart + envelope.dataSize;
  if (envelope.dataSize % 2 != 0 && input.seek(next) && input.getByte() == 0x00) ++next;
  if (next < envelope.riffEnd && input.seek(next)) copyBytes(input, output, envelope.riffEnd - next);

  const std::int64_t riffSize = output.end() - static_cast<std::int64_t>(chunkHeaderSize);
  if (!fitsChunkLength(dataLength) || !fitsChunkLength(riffSize)) return false;
  patchLittleEndian32(output, envelope.dataSizePos, static_cast<std::uint32_t>(dataLength));
  patchLittleEndian32(output, 4, static_cast<std::uint32_t>(riffSize));
  return true;
}

}  // namespace tonewarp
