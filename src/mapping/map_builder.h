// src/mapping/map_builder.h
// The one place where the channel maps (channel_maps.h) are made from the
// load in force: startLoad after every settings load, before any event is
// handled (the event loop does it, the handler rig of the tests too), with
// the channels starting afresh; refreshChannelMaps for a channel whenever its
// selected entry, part kind or program changes. Each note map is made once
// per load, when an entry that needs it is first selected, and a selection
// only points the channel at it.
#pragma once

#include "mapping/conversion_run.h"

namespace tonewarp {

// The channels start afresh under the tables now loaded (resetChannels), the
// entries used are forgotten, and every map is made for them.
void startLoad(ConversionRun& run);
// Makes every map afresh for the run's options, tables and channels.
void prepareChannelMaps(ConversionRun& run);
// Makes the maps of one channel again after its state changed.
void refreshChannelMaps(ConversionRun& run, int channel);
// Without the rhythm merge: the note routes refreshChannelMaps made for the
// channel last, and the same put back for a state that they were made for
// (inline: a program change that a kept selection answers, and a part
// set-up written again from a kept one, put them back).
inline ChannelMaps::NoteRoutes noteRoutesOf(const ConversionRun& run, int channel) {
  const ChannelMaps& maps = run.maps;
  const auto c = static_cast<unsigned>(channel);
  return {maps.notes[c], maps.firstWords[0x80u | c], maps.firstWords[0x90u | c], maps.firstWords[0xA0u | c]};
}
inline void takeNoteRoutes(ConversionRun& run, int channel, const ChannelMaps::NoteRoutes& routes) {
  ChannelMaps& maps = run.maps;
  const auto c = static_cast<unsigned>(channel);
  maps.notes[c] = routes.notes;
  const std::uint16_t** const words = &maps.firstWords[0x80u | c];  // 8n, then 9n and An 16 and 32 on
  words[0] = routes.offWords;
  words[0x10] = routes.onWords;
  words[0x20] = routes.pressureWords;
}
// The note map of a channel's selection.
const ChannelMaps::NoteMap& noteMapOf(ConversionRun& run, int channel);

}  // namespace tonewarp
