// src/mapping/notes.cpp
#include "mapping/notes.h"

#include <algorithm>
#include <span>

#include "mapping/map_builder.h"
#include "mapping/module_rules.h"
#include "mapping/pedal.h"
#include "mapping/program_change.h"
#include "mapping/rhythm_merge.h"
#include "settings/curves.h"

namespace tonewarp {

namespace {

constexpr int noteOffStatus = 0x80;

// The note written for `note` (as read) on channel n: the channel's note map,
// or for a data byte of 128 or more the rule behind it.
MappedNote mappedNoteOf(ConversionRun& run, int n, int note) {
  const ChannelMaps::NoteMap& map = noteMapOf(run, n);
  return note < 128 ? MappedNote{map.note[static_cast<std::size_t>(note)],
                                 map.velocityAdjust[static_cast<std::size_t>(note)]}
                    : mapNote(run.tables, run.channels[n], note);
}

}  // namespace

EventEnd handleKeyPressure(ConversionRun& run, int status, int note) {
  const int n = status & 0x0F;
  if (run.channels[n].program == unset) selectEntrySilently(run, n);
  const int pressure = run.input.getByte();
  run.output.writeBytes(mappedNoteOf(run, n, note).note, pressure);
  return EventEnd::written;
}

EventEnd handleNote(ConversionRun& run, int status, int note) {
  const int n = status & 0x0F;
  // Most songs never send channel 10 a program change: its drum map still applies.
  if (run.channels[n].program == unset) selectEntrySilently(run, n);
  int velocity = run.input.getByte() & 0xFF;           // the end of input reads as 255
  if ((status & 0xF0) == noteOffStatus) velocity = 0;  // a release velocity is not kept

  const MappedNote mapped = mappedNoteOf(run, n, note);
  velocity = noteVelocity(run.tables, velocity, mapped.velocityAdjust);
  // A merged part's notes sound on channel 10 (written in its status): its
  // own pedal is left out, so none of them is held for it.
  const bool merged = isMergedStatus(run.maps, status);
  if (run.report != nullptr && velocity != 0) {
    if (mapped.note != note && run.channels[n].isRhythm()) ++run.report->notesMapped;
    if (merged) ++run.report->mergedParts[static_cast<std::size_t>(n)].notes;
  }

  if (run.options.pedalToNotes && !merged &&
      holdForPedal(run, n, mapped.note, velocity) == EventEnd::dropped) {
    return EventEnd::dropped;
  }
  run.output.writeBytes(mapped.note, velocity);
  return EventEnd::written;
}

}  // namespace tonewarp
