#include "rewriter/framing.h"

#include <algorithm>
#include <array>

#include "rewriter/chunk_ids.h"

namespace tonewarp {

namespace {

constexpr int macBinaryHeaderSize = 128;

// For the report: the channels of the track just ended that earlier tracks
// used too, each with the first of those tracks.
void reportSharedChannels(FileRun& f, unsigned shared) {
  const unsigned firstUse = f.channels.track & ~f.channels.completed;
  for (int channel = 0; channel < channelCount; ++channel) {
    if ((shared >> channel & 1) != 0)
      f.run.report->sharedChannels.push_back({channel, f.channels.firstTrackOf[channel], f.trackIndex});
    if ((firstUse >> channel & 1) != 0) f.channels.firstTrackOf[channel] = f.trackIndex;
  }
}

}  // namespace

ResultCode copyFileHeader(FileRun& f, HeaderChunk& header) {
  if (f.run.input.getByte() != 'M') {
    // Anything but "M" first is taken to be a MacBinary header (a RIFF
    // envelope of another form too); only its 128 bytes are skipped or kept,
    // nothing of it read.
    if (f.run.options.keepMacBinary) {
      f.run.input.seek(0);
      copyBytes(f.run.input, f.run.output, macBinaryHeaderSize);
    } else {
      f.run.input.seek(macBinaryHeaderSize);
    }
  } else {
    f.run.input.seek(0);
  }
  return copyHeaderChunk(f, header);
}

ResultCode copyHeaderChunk(FileRun& f, HeaderChunk& header) {
  if (f.run.input.getByte() != 'M') return ResultCode::notAMidiFile;
  f.run.output.putByte('M');
  for (const char expected : {'T', 'h', 'd'}) {
    if (f.run.input.getByte() != expected) return ResultCode::noHeaderChunk;
  }
  f.run.output.writeBytes('T', 'h', 'd');
  // The length, format, track count and division, unchanged, as far as they go.
  constexpr int trackCountAt = 6;
  constexpr int divisionAt = 8;
  const std::int64_t fieldsStart = f.run.output.tell();
  int declared = 0;
  for (int i = 0; i < 10; ++i) {
    const int b = f.run.input.getByte();
    if (b < 0) return ResultCode::noWholeHeader;
    if (i == trackCountAt || i == trackCountAt + 1) declared = (declared << 8) | b;
    if (i == divisionAt || i == divisionAt + 1) header.division = (header.division << 8) | b;
    f.run.output.putByte(b);
  }
  header.trackCountPos = fieldsStart + trackCountAt;
  header.declaredTracks = declared;
  return ResultCode::converted;
}

TrackHeader copyTrackHeader(FileRun& f) {
  ConversionRun& run = f.run;
  releasePedals(run.held);
  for (;;) {
    // The whole header is read before a byte of it is written: bytes after
    // the last track that only begin like a chunk (an "MT") stay out.
    std::array<std::uint8_t, chunkHeaderSize> header{};
    for (std::size_t i = 0; i < header.size(); ++i) {
      const int read = run.input.getByte();
      if (read < 0) return i == 0 ? TrackHeader::notATrack : TrackHeader::cut;
      header[i] = static_cast<std::uint8_t>(read);
    }
    const unsigned char* const bytes = header.data();
    if (hasChunkId(bytes, "MTrk")) {
      run.output.writeBytes(bytes, std::size_t{4});
      f.trackLengthPos = run.output.tell();
      run.output.writeBytes(bytes + 4, std::size_t{4});  // a placeholder until the end-of-track event
      f.cursor.startTrack();
      f.channels.track = 0;
      return TrackHeader::copied;
    }
    // Bytes without a chunk ID are stray bytes; a second header chunk begins
    // another file, which is none of this one's.
    if (!isChunkId(bytes) || hasChunkId(bytes, "MThd")) return TrackHeader::notATrack;
    // A chunk of another kind goes through whole; one that the input ends in
    // is taken back, as the bytes after the last whole chunk.
    const std::int64_t chunkStart = run.output.end();
    run.output.writeBytes(bytes, header.size());
    if (!copyBytes(run.input, run.output, bigEndian32(bytes + 4))) {
      run.output.seekFromEnd(chunkStart - run.output.end());
      return TrackHeader::cut;
    }
  }
}

void patchTrackCount(FileRun& f, const HeaderChunk& header) {
  if (header.trackCountPos < 0 || f.trackIndex >= header.declaredTracks) return;
  f.run.output.seekTo(header.trackCountPos);
  f.run.output.writeBytes((f.trackIndex >> 8) & 0xFF, f.trackIndex & 0xFF);
  f.run.output.seekFromEnd(0);
}

TrackEnd finishTrack(FileRun& f) {
  const std::int64_t end = f.run.output.tell();
  const std::int64_t length = end - f.trackLengthPos - 4;
  // A length that no longer fits would wrap: the file would claim a short
  // track and go on with the rest of this one as garbage.
  if (!fitsChunkLength(length)) return TrackEnd::tooLong;
  const auto field = static_cast<std::uint32_t>(length);
  f.run.output.seekTo(f.trackLengthPos);
  f.run.output.writeBytes(field >> 24, (field >> 16) & 0xFF, (field >> 8) & 0xFF, field & 0xFF);
  f.run.output.seekFromEnd(0);
  const unsigned shared = f.channels.completed & f.channels.track;
  if (shared != 0) f.channels.shared = true;
  if (f.run.report != nullptr) reportSharedChannels(f, shared);
  f.channels.completed |= f.channels.track;
  f.channels.track = 0;
  ++f.trackIndex;
  return TrackEnd::finished;
}

}  // namespace tonewarp
