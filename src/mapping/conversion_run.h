// src/mapping/conversion_run.h
// ConversionRun: the state of one convertFile call, handed to every handler.
// It owns the two streams, the pedal conversion's held notes and the channel
// maps, and refers to the whole-run tables and channel state of the
// ConverterState it was made from. The handlers read the further bytes of
// their event from `input` and write through `output`; the event loop keeps the
// invariant that when a handler starts, the write position is the output's end.
#pragma once

#include <array>
#include <cstdint>

#include "io/byte_streams.h"
#include "mapping/channel_maps.h"
#include "mapping/channel_state.h"
#include "mapping/conversion_report.h"
#include "mapping/converter_state.h"
#include "mapping/held_notes.h"
#include "settings/convert_options.h"

namespace tonewarp {

struct ConversionRun {
  ConversionRun(ConverterState& state, const ConvertOptions& options)
      : tables(state.tables),
        channels(state.channels),
        mergeRhythmToCh10(options.mergeRhythmToCh10),
        bankSelectException(options.bankSelectException),
        pedalToNotes(options.pedalToNotes),
        keepMacBinary(options.keepMacBinary),
        keepRhythmApart(options.keepRhythmApart),
        addReset(options.addReset),
        resetGapMs(options.resetGapMs) {}

  InputStream input;
  OutputFile output;
  ConversionTables& tables;
  ChannelStates& channels;
  HeldNoteTable held;

  // Copies of the options: -1 off, 0 on; resetGapMs in milliseconds.
  std::int16_t mergeRhythmToCh10, bankSelectException, pedalToNotes, keepMacBinary;
  std::int16_t keepRhythmApart, addReset, resetGapMs;

  // Framing.
  std::int64_t trackIndex = 0;               // tracks completed so far
  std::int64_t trackLengthPos = noPosition;  // output position of the current track's length
  std::uint64_t onePercent = 0;              // input bytes per percent of progress

  // The current event.
  std::uint8_t status = 0xFF;            // running status
  std::uint8_t statusMode = 0;           // 1: the status byte has been written
  std::int16_t forceStatus = optionOff;  // 0: the next event's status byte must be written
  std::uint8_t dataByte1 = 0;
  std::int32_t eventDelta = 0;     // the event's delta time, carried time included
  std::int64_t eventDeltaPos = 0;  // output position of its first delta byte
  std::int32_t pendingDelta = 0;   // delta time of dropped events, for the next event
  // The last channel status of the current track as read (before the rhythm
  // merge), 0 when none: a data byte after a meta or exclusive event runs on it.
  std::uint8_t lastChannelStatus = 0;

  // Channel use: the channels the current track has used, and those of the
  // completed tracks; sharedChannel once a channel is found in two tracks.
  std::uint16_t trackChannels = 0;
  std::uint16_t completedChannels = 0;
  bool sharedChannel = false;
  // With a report: the first track of each channel in completedChannels.
  std::array<std::int64_t, channelCount> firstTrackOf{};

  // Where what the conversion changes is recorded (--report); null: nowhere.
  ConversionReport* report = nullptr;
  void markChannelUsed(int channel) { trackChannels |= static_cast<std::uint16_t>(1u << (channel & 0x0F)); }

  // Takes the event in hand back: the output ends at its delta time again, the
  // delta travels on to the next event, and that event writes its status byte.
  void dropEvent() {
    output.seekFromEnd(eventDeltaPos - output.end());
    pendingDelta = eventDelta;
    forceStatus = optionOn;
  }

  std::uint16_t progressCount = 0;

  // What the handlers and the plain path decide from; made at every load
  // (prepareChannelMaps), before the first event.
  ChannelMaps maps;
};

}  // namespace tonewarp
