// src/mapping/note_mapping.cpp
#include "mapping/note_mapping.h"

#include "mapping/module_rules.h"

namespace tonewarp {

namespace {

constexpr int fixedNoteBase = 1000;  // a tone keyShift of 1000 or more fixes the note

// The first NOTE line of the kit for `note`, or none.
const DrumNoteEntry* findDrumNote(const ConversionTables& tables, int kit, int note) {
  const int n = tables.indexes.firstDrumNote[static_cast<std::size_t>(kit)][static_cast<std::uint8_t>(note)];
  return n >= 0 ? &tables.notesOfKit(kit)[static_cast<std::size_t>(n)] : nullptr;
}

}  // namespace

MappedNote mapNote(const ConversionTables& tables, const ChannelState& channel, int note) {
  const ToneEntry* entry = selectedEntry(tables, channel);
  if (entry == nullptr) return {note, 0};
  int mapped = note;
  int adjust = 0;
  if (channel.isRhythm()) {
    if (const DrumNoteEntry* drumNote = findDrumNote(tables, channel.entryIndex, note)) {
      mapped = drumNote->dstNote;
      adjust = drumNote->velocityAdjust;
    }
    mapped += entry->keyShift;  // a kit's shift has no fixed-note form
  } else if (entry->keyShift >= fixedNoteBase) {
    mapped = entry->keyShift - fixedNoteBase;
  } else {
    mapped = note + entry->keyShift;
    if (mapped > 65 &&
        needsOctaveFold(tables.source, tables.destination, entry->dstBankMsb, entry->dstProgram)) {
      // Folded by whole octaves into 54..65, keeping the pitch class: a
      // maker-42 source was written for such tones already.
      mapped = 54 + (mapped - 54) % 12;
    }
  }
  // A note the module cannot play falls back to the source note.
  return {(mapped < 1 || mapped > 127) ? note : mapped, adjust};
}

}  // namespace tonewarp
