// src/mapping/notes.cpp
#include "mapping/notes.h"

#include <algorithm>
#include <span>

#include "mapping/held_notes.h"
#include "mapping/program_change.h"
#include "mapping/rhythm_merge.h"
#include "settings/curves.h"

namespace tonewarp {

namespace {

constexpr int noteOffStatus = 0x80;
constexpr int fixedNoteBase = 1000;  // a tone keyShift of 1000 or more fixes the note

// The first NOTE line of the kit for `note`, or none.
const DrumNoteEntry* findDrumNote(const ConversionTables& tables, int kit, int note) {
  const int n = tables.indexes.firstDrumNote[static_cast<std::size_t>(kit)][static_cast<std::uint8_t>(note)];
  return n >= 0 ? &tables.notesOfKit(kit)[static_cast<std::size_t>(n)] : nullptr;
}

}  // namespace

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

MappedNote mapNote(const ConversionTables& tables, const ChannelState& channel, int note) {
  const ToneEntry* entry = selectedEntry(tables, channel);
  if (entry == nullptr) return {note, 0};
  int mapped = note;
  int adjust = 0;
  if (channel.isRhythm != normalPart) {
    if (const DrumNoteEntry* drumNote = findDrumNote(tables, channel.entryIndex, note)) {
      mapped = drumNote->dstNote;
      adjust = drumNote->velocityAdjust;
    }
    mapped += entry->keyShift;  // a kit's shift has no fixed-note form
  } else if (entry->keyShift >= fixedNoteBase) {
    mapped = entry->keyShift - fixedNoteBase;
  } else {
    mapped = note + entry->keyShift;
    if (mapped > 65 && needsOctaveFold(tables, *entry)) mapped = 54 + (mapped - 54) % 12;
  }
  // A note the module cannot play falls back to the source note.
  return {(mapped < 1 || mapped > 127) ? note : mapped, adjust};
}

void handleNote(ConversionRun& run, int status, int note) {
  const int n = status & 0x0F;
  // Most songs never send channel 10 a program change: its drum map still applies.
  if (run.channels[n].program == unset) selectEntrySilently(run, n);
  int velocity = run.input.getByte() & 0xFF;           // the end of input reads as 255
  if ((status & 0xF0) == noteOffStatus) velocity = 0;  // a release velocity is not kept

  const ChannelMaps::NoteMap& map = noteMapOf(run, n);
  const MappedNote mapped = note < 128 ? MappedNote{map.note[static_cast<std::size_t>(note)],
                                                    map.velocityAdjust[static_cast<std::size_t>(note)]}
                                       : mapNote(run.tables, run.channels[n], note);
  velocity = noteVelocity(run.tables, velocity, mapped.velocityAdjust);
  // A merged part's notes sound on channel 10 (written in its status): its
  // own pedal is left out, so none of them is held for it.
  const bool merged = isMergedStatus(run.maps, status);
  if (run.report != nullptr && velocity != 0) {
    if (mapped.note != note && run.channels[n].isRhythm != normalPart) ++run.report->notesMapped;
    if (merged) ++run.report->mergedParts[static_cast<std::size_t>(n)].notes;
  }

  if (isOn(run.pedalToNotes) && !merged && holdForPedal(run, n, mapped.note, velocity)) return;
  run.output.writeBytes(mapped.note, velocity);
}

}  // namespace tonewarp
