// src/rewriter/framing.cpp
#include "rewriter/framing.h"

namespace {

constexpr int macBinaryHeaderSize = 128;

}  // namespace

ResultCode copyFileHeader(ConversionRun& run) {
  int b = run.input.getByte();
  if (b != 'M') {
    // Anything but "M" first is taken to be a MacBinary header (a RIFF
    // envelope too); only its 128 bytes are skipped or kept, nothing of it read.
    if (isOn(run.keepMacBinary)) {
      run.input.seek(0);
      copyBytes(run.input, run.output, macBinaryHeaderSize);
    } else {
      run.input.seek(macBinaryHeaderSize);
    }
    b = run.input.getByte();
    if (b != 'M') return ResultCode::badMidiFile;
  }
  run.output.putByte('M');
  for (const char expected : {'T', 'h', 'd'}) {
    if (run.input.getByte() != expected) return ResultCode::noHeaderChunk;
  }
  run.output.writeBytes('T', 'h', 'd');
  copyBytes(run.input, run.output, 10);  // length, format, track count and division, unchanged
  return ResultCode::converted;
}

TrackHeader copyTrackHeader(ConversionRun& run) {
  releasePedals(run.held);
  for (const char expected : {'M', 'T', 'r', 'k'}) {
    const int b = run.input.getByte();
    if (b != expected) return TrackHeader::notATrack;
    run.output.putByte(b);
  }
  run.trackLengthPos = run.output.tell();
  copyBytes(run.input, run.output, 4);  // a placeholder until the end-of-track event
  run.status = 0xF1;  // no event repeats it: the first event keeps its status byte
  run.lastChannelStatus = 0;
  run.trackChannels = 0;
  return TrackHeader::copied;
}

void finishTrack(ConversionRun& run) {
  const std::int64_t end = run.output.tell();
  const auto length = static_cast<std::uint32_t>(end - run.trackLengthPos - 4);
  run.output.seekTo(run.trackLengthPos);
  run.output.writeBytes(length >> 24, (length >> 16) & 0xFF, (length >> 8) & 0xFF, length & 0xFF);
  run.output.seekFromEnd(0);
  if ((run.completedChannels & run.trackChannels) != 0) run.sharedChannel = true;
  run.completedChannels |= run.trackChannels;
  run.trackChannels = 0;
  ++run.trackIndex;
}
