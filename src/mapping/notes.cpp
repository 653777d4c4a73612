// src/mapping/notes.cpp
#include "mapping/notes.h"

#include <algorithm>
#include <span>

#include "mapping/curves.h"
#include "mapping/held_notes.h"
#include "mapping/program_change.h"

namespace {

constexpr int noteOffStatus = 0x80;
constexpr int fixedNoteBase = 1000;  // a tone keyShift of 1000 or more fixes the note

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

void handleNote(ConversionRun& run, int status, int note) {
  ChannelState& channel = run.channels[status & 0x0F];
  // Most songs never send channel 10 a program change: its drum map still applies.
  if (channel.program == unset) selectEntrySilently(run, status & 0x0F);
  int velocity = run.input.getByte() & 0xFF;           // the end of input reads as 255
  if ((status & 0xF0) == noteOffStatus) velocity = 0;  // a release velocity is not kept

  const int mapped = channel.entryIndex == noEntry ? note : mapNote(run.tables, channel, note, velocity);
  if (velocity != 0) velocity = noteOnVelocity(run.tables, velocity);

  if (isOn(run.pedalToNotes) && holdForPedal(run, status & 0x0F, mapped, velocity)) return;
  run.output.writeBytes(mapped, velocity);
}
