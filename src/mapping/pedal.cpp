// src/mapping/pedal.cpp
#include "mapping/pedal.h"

#include <algorithm>

namespace tonewarp {

namespace {

constexpr int noteOnStatus = 0x90;
constexpr int controlChangeStatus = 0xB0;
constexpr int ccSustain = 64;

}  // namespace

EventEnd holdForPedal(ConversionRun& run, int channel, int mapped, int velocity) {
  HeldNotes& held = run.held[channel];
  if (velocity == 0 && held.count < HeldNotes::capacity) {
    // Pedal down (count 0..126): the note-off waits for the pedal-up.
    held.notes[held.count++] = static_cast<std::uint8_t>(mapped);
    return EventEnd::dropped;
  }
  if (velocity != 0 && held.holding()) {
    // A held note struck again ends first, in the event's own status.
    const auto first = held.notes.begin();
    const auto last = first + held.count;
    const auto found = std::find(first, last, static_cast<std::uint8_t>(mapped));
    if (found != last) {
      run.output.writeBytes(mapped, 0x00, 0x00);
      std::copy(found + 1, last, found);
      --held.count;
    }
  }
  return EventEnd::written;
}

// Every sustain message is written with value 0; the pedal's effect is carried
// by the note-offs held back, written here at pedal-up with its delta time,
// one after another at delta 0.
void convertPedal(ConversionRun& run, int channel, int value, bool statusWritten) {
  HeldNotes& held = run.held[channel];
  if (value >= 64) {
    run.output.writeBytes(ccSustain, 0x00);
    if (held.count == unset) held.count = 0;  // a repeated pedal-down keeps the held notes
    return;
  }
  if (held.holding()) {
    if (statusWritten) run.output.seekFromEnd(-1);  // the Bn the event loop wrote
    const int noteOn = noteOnStatus | channel;
    if (run.report != nullptr) run.report->heldNoteOffsAtRelease += held.count;
    for (int i = 0; i < held.count; ++i) {
      if (i > 0) run.output.putByte(0x00);
      run.output.writeBytes(noteOn, held.notes[i], 0x00);
    }
    run.output.writeBytes(0x00, controlChangeStatus | channel, ccSustain, 0x00);
  } else {
    run.output.writeBytes(ccSustain, 0x00);
  }
  held.count = unset;
}

void writeHeldNotesAtTrackEnd(ConversionRun& run) {
  if (std::none_of(run.held.begin(), run.held.end(), [](const HeldNotes& h) { return h.holding(); })) return;
  // Step back over FF 2F: the note-offs take the end-of-track's delta time.
  run.output.seekFromEnd(-2);
  bool first = true;
  for (int n = 0; n < channelCount; ++n) {
    const HeldNotes& held = run.held[n];
    if (!held.holding()) continue;
    if (run.report != nullptr) run.report->heldNoteOffsAtTrackEnd += held.count;
    for (int i = 0; i < held.count; ++i) {
      if (!first) run.output.putByte(0x00);
      run.output.writeBytes(noteOnStatus | n, held.notes[i], 0x00);
      first = false;
    }
  }
  run.output.writeBytes(0x00, 0xFF, 0x2F);
}

}  // namespace tonewarp
