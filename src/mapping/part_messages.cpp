// src/mapping/part_messages.cpp
#include "mapping/part_messages.h"

#include <algorithm>
#include <cstdint>

namespace tonewarp {

namespace {

constexpr int destinationProgramWithoutKorgDrums = 69;
constexpr int ccReverb = 91;
constexpr int korgReverbAfterPartMode = 0x30;

// The GS part number of a channel: channel 10 is part 10, channels 1..9 are
// parts 11..19 and channels 11..16 parts 1A..1F.
int gsPartByte(int channel) {
  if (channel == rhythmChannel) return 0x10;
  return channel < rhythmChannel ? channel + 0x11 : channel + 0x10;
}

int programChangeStatus(int channel) { return 0xC0 | (channel & 0x0F); }
int controlChangeStatus(int channel) { return 0xB0 | (channel & 0x0F); }

// The XG multi part parameter 08 nn 07 (part mode) set to drum part.
void emitXgDrumPart(ConversionRun& run, int channel) {
  OutputFile& out = run.output;
  out.seekFromEnd(-1);  // the Cn comes again after the message
  out.writeBytes(0xF0, 0x08, 0x43, 0x10, 0x4C, 0x08, channel & 0x0F, 0x07, 0x01, 0xF7);
  out.writeBytes(0x00, programChangeStatus(channel));
}

}  // namespace

// The message partSetUpFor names, with what the part's state adds: the GS
// drum map, the maker-42 modes, and no maker-42 message for a kit of the
// destination's program 69.
void emitPartMode(ConversionRun& run, int channel) {
  const ChannelState& state = run.channels[channel];
  const bool rhythm = state.isRhythm();
  switch (partSetUpFor(run.tables.source, run.tables.destination, state.partKind)) {
    case PartSetUpMessage::gsRhythmPart: {
      // Map 0 for a normal part; a kit of channel 10's program gets map 1
      // (channel 10's own is always "the same"), any other map 2.
      int map = 0;
      if (rhythm) map = state.program == run.channels[rhythmChannel].program ? 1 : 2;
      emitGsRhythmPart(run, channel, map);
      return;
    }
    case PartSetUpMessage::xgDrumPart:
      emitXgDrumPart(run, channel);
      return;
    case PartSetUpMessage::korgPartMode:
      if (!rhythm) {
        emitKorgPartMode(run, channel, 0x0F, 0x30);
      } else if (state.program != destinationProgramWithoutKorgDrums) {
        emitKorgPartMode(run, channel, 0x1F, 0x1F);
      }
      return;
    case PartSetUpMessage::none:
      return;
  }
}

void emitGsRhythmPart(ConversionRun& run, int channel, int map) {
  OutputFile& out = run.output;
  const int part = gsPartByte(channel);
  const int m = map & 0x7F;
  out.seekFromEnd(-1);
  out.writeBytes(0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, part, 0x15, m, gsChecksum(0x40 + part + 0x15 + m),
                 0xF7);
  if (m != 0) {  // a rhythm map also needs the part's voice assign mode 1
    out.writeBytes(0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, part, 0x14, 0x01,
                   gsChecksum(0x40 + part + 0x14 + 0x01), 0xF7);
  }
  out.writeBytes(0x00, programChangeStatus(channel));
}

// The reverb send belongs to the mode change, not to the part's values:
// partSent does not record it.
void emitKorgPartMode(ConversionRun& run, int channel, int first, int second) {
  OutputFile& out = run.output;
  const int n = channel & 0x0F;
  out.seekFromEnd(-1);
  out.writeBytes(0xF0, 0x07, 0x42, 0x30, 0x36, 0x4E, 0x04, 0x00, 0xF7);
  out.writeBytes(0x00, 0xF0, 0x09, 0x42, 0x30, 0x36, 0x41, 0x20 + n, 0x00, first & 0xFF, 0x00, 0xF7);
  out.writeBytes(0x00, 0xF0, 0x09, 0x42, 0x30, 0x36, 0x41, 0x30 + n, 0x00, second & 0xFF, 0x00, 0xF7);
  out.writeBytes(0x00, controlChangeStatus(channel), ccReverb, korgReverbAfterPartMode);
  out.writeBytes(0x00, programChangeStatus(channel));
}

void emitModuleReset(ConversionRun& run) {
  OutputFile& out = run.output;
  auto writeBody = [&out](const auto& body) {
    out.putByte(static_cast<int>(body.size()));
    out.writeBytes(body.data(), body.size());
  };
  switch (resetKindFor(run.tables.destination)) {
    case ResetKind::xgSystemOn:
      writeBody(xgSystemOnBody);
      break;
    case ResetKind::gsReset:
      writeBody(gsResetBody);
      // The GS parameter 40 00 14 set to 1 always follows this reset.
      out.writeBytes(0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x14, 0x01,
                     gsChecksum(0x40 + 0x14 + 0x01), 0xF7);
      emitVoiceReserve(run);
      break;
    case ResetKind::gsModel1Reset:
      writeBody(gsModel1ResetBody);
      break;
    case ResetKind::gmSystemOn:
      writeBody(gmSystemOnBody);
      break;
    case ResetKind::gm2SystemOn:
      writeBody(gm2SystemOnBody);
      break;
  }
}

void writeVoiceReserveMessage(ConversionRun& run) {
  OutputFile& out = run.output;
  out.writeBytes(0x19, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x10);
  int sum = 0x40 + 0x01 + 0x10;
  for (const std::uint8_t value : run.tables.voiceReserve) {
    // A value of 128 or more from the settings would be a status byte inside
    // the message: limited to 127 like every other data byte.
    const int data = std::min<int>(value, 127);
    out.putByte(data);
    sum += data;
  }
  out.writeBytes(gsChecksum(sum), 0xF7);
}

void emitVoiceReserve(ConversionRun& run) {
  if (run.tables.voiceReserve[0] == unset) return;  // no [VOICE RESERVE] in the settings
  run.output.writeBytes(0x00, 0xF0);
  writeVoiceReserveMessage(run);
}

}  // namespace tonewarp
