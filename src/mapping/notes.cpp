// src/mapping/notes.cpp
#include "mapping/notes.h"

#include <algorithm>
#include <span>

#include "mapping/curves.h"
#include "mapping/program_change.h"

namespace {

constexpr int noteOffStatus = 0x80;
constexpr int noteOnStatus = 0x90;
constexpr int fixedNoteBase = 1000;  // a tone keyShift of 1000 or more fixes the note
constexpr int heldCapacity = 127;    // notes one channel can hold back

// The maker-42 destination tones whose notes above 65 are folded down by whole
// octaves into 54..65, keeping their pitch class. A maker-42 source was written
// for them already and is left alone.
bool needsOctaveFold(const ConversionTables& tables, const ToneEntry& tone) {
  if (tables.destination.maker != makerKorg || tables.source.maker == makerKorg) return false;
  const int model = tables.destination.model;
  const int bank = tone.dstBankMsb;
  const int program = tone.dstProgram;
  return ((model == 1 || model == 3) && bank == 0 && program == 14) ||
         (model == 2 && bank == 0 && program == 4) || (model == 4 && bank == 82 && program == 4) ||
         (model == 4 && bank == 81 && program == 14);
}

// The first NOTE line of the kit for `note`, or none.
const DrumNoteEntry* findDrumNote(const ConversionTables& tables, int kit, int note) {
  const TableIndexes& indexes = tables.indexes;
  const std::span<const DrumNoteEntry> notes = tables.notesOfKit(kit);
  if (indexes.built && indexes.noteCount[kit] == tables.noteCount[kit]) {
    const int n = note >= 0 && note < TableIndexes::keyCount ? indexes.firstDrumNote[kit][note] : -1;
    return n >= 0 ? &notes[static_cast<std::size_t>(n)] : nullptr;
  }
  for (const DrumNoteEntry& drumNote : notes) {
    if (drumNote.srcNote == note) return &drumNote;
  }
  return nullptr;
}

}  // namespace

int mapNote(const ConversionTables& tables, const ChannelState& channel, int note, int& velocity) {
  const ToneEntry* entry = selectedEntry(tables, channel);
  if (entry == nullptr) return note;
  int mapped = note;
  if (channel.isRhythm != normalPart) {
    const int kit = channel.entryIndex;
    if (const DrumNoteEntry* drumNote = findDrumNote(tables, kit, note)) {
      mapped = drumNote->dstNote;
      if (velocity != 0) {
        velocity += drumNote->velocityAdjust;
        clampValue(velocity, 1, 127);
      }
    }
    mapped += entry->keyShift;  // a kit's shift has no fixed-note form
  } else if (entry->keyShift >= fixedNoteBase) {
    mapped = entry->keyShift - fixedNoteBase;
  } else {
    mapped = note + entry->keyShift;
    if (mapped > 65 && needsOctaveFold(tables, *entry)) mapped = 54 + (mapped - 54) % 12;
  }
  // A note the module cannot play falls back to the source note.
  return (mapped < 1 || mapped > 127) ? note : mapped;
}

int noteOnVelocity(const ConversionTables& tables, int velocity) {
  std::int32_t v = applyCurve(tables.velocityCurve, velocity, tables.velocityRate, tables.velocityOffset);
  clampValue(v, 1, 127);  // a note-on never becomes a note-off
  return v;
}

namespace {

// Takes the event back: the output ends at its delta time again, the delta
// travels on to the next event, and that event writes its status byte.
void dropEvent(ConversionRun& run) {
  run.output.seekFromEnd(run.eventDeltaPos - run.output.end());
  run.pendingDelta = run.eventDelta;
  run.forceStatus = optionOn;
}

bool holdsNotes(const ChannelState& channel) {
  return channel.heldCount >= 1 && channel.heldCount <= heldCapacity;
}


// The pedal conversion's side of a note (/p): true when the event was taken
// back. Out of line, so that the common path of handleNote stays short.
[[gnu::noinline]] bool convertForPedal(ConversionRun& run, ChannelState& channel, int mapped, int velocity) {
  if (velocity == 0 && channel.heldCount < heldCapacity) {
    // Pedal down (heldCount 0..126): the note-off waits for the pedal-up.
    channel.heldNotes[channel.heldCount++] = static_cast<std::uint8_t>(mapped);
    dropEvent(run);
    return true;
  }
  if (velocity != 0 && holdsNotes(channel)) {
    // A held note struck again ends first, in the event's own status.
    const auto first = channel.heldNotes.begin();
    const auto last = first + channel.heldCount;
    const auto held = std::find(first, last, static_cast<std::uint8_t>(mapped));
    if (held != last) {
      run.output.writeBytes(mapped, 0x00, 0x00);
      std::copy(held + 1, last, held);
      --channel.heldCount;
    }
  }
  return false;
}

}  // namespace

void handleNote(ConversionRun& run, int status, int note) {
  ChannelState& channel = run.channels[status & 0x0F];
  // Most songs never send channel 10 a program change: its drum map still applies.
  if (channel.program == unset) selectEntrySilently(run, status & 0x0F);
  int velocity = run.input.getByte() & 0xFF;           // the end of input reads as 255
  if ((status & 0xF0) == noteOffStatus) velocity = 0;  // a release velocity is not kept

  const int mapped = channel.entryIndex == noEntry ? note : mapNote(run.tables, channel, note, velocity);
  if (velocity != 0) {
    velocity =
        applyCurve(run.tables.velocityCurve, velocity, run.tables.velocityRate, run.tables.velocityOffset);
    clampValue(velocity, 1, 127);  // a note-on never becomes a note-off
  }

  if (isOn(run.pedalToNotes) && convertForPedal(run, channel, mapped, velocity)) return;
  run.output.writeBytes(mapped, velocity);
}

void writeHeldNotesAtTrackEnd(ConversionRun& run) {
  if (std::none_of(run.channels.begin(), run.channels.end(), holdsNotes)) return;
  // Step back over FF 2F: the note-offs take the end-of-track's delta time.
  run.output.seekFromEnd(-2);
  bool first = true;
  for (int n = 0; n < channelCount; ++n) {
    const ChannelState& channel = run.channels[n];
    if (!holdsNotes(channel)) continue;
    for (int i = 0; i < channel.heldCount; ++i) {
      if (!first) run.output.putByte(0x00);
      run.output.writeBytes(noteOnStatus | n, channel.heldNotes[i], 0x00);
      first = false;
    }
  }
  run.output.writeBytes(0x00, 0xFF, 0x2F);
}
