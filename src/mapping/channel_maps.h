// src/mapping/channel_maps.h
// ChannelMaps: what the handlers and the event loop's plain path decide from,
// as tables: what a status byte becomes (the rhythm merge of /jv), which
// events of a status need their handler, what each controller number is to
// the control change handler, and what each note of each channel becomes.
// They follow from the tables of the current load (load_indexes.h), the
// options, the destination and the state of each channel, and are made in one
// place: prepareChannelMaps after every settings load, refreshChannelMaps for
// a channel whenever its selected entry, part kind or program changes. The
// ConversionRun owns them for one conversion.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/channel_state.h"

// What an event of a status (as written) is to the plain path.
enum EventKind : std::uint8_t {
  noteEvent,      // 8n, 9n: through the channel's note map
  controlEvent,   // Bn: by its controller's kind
  twoDataEvent,   // An, En: both data bytes copied
  oneDataEvent,   // Dn: the data byte copied
  handlerEvent,   // everything else, and notes that need handleNote
};

// What a controller number is to handleControlChange.
enum ControllerKind : std::uint8_t {
  plainController,    // its [CC CHANGE] value, nothing more
  volumeController, panController, reverbController, chorusController,  // partControllers order
  bankMsbController,
  bankLsbController,
  // Those below are for the handler only.
  dataEntryController,
  nrpnLsbController, nrpnMsbController, rpnLsbController, rpnMsbController,
  sustainPedalController,  // with /p
  soundController,         // 71..74 for a maker-41 destination
};
constexpr bool isPartController(std::uint8_t kind) { return kind >= volumeController && kind <= chorusController; }
constexpr int partIndexOf(std::uint8_t kind) { return kind - volumeController; }

struct ConversionRun;

struct ChannelMaps {
  // Per note below 128: the note written and the velocity adjustment applied
  // to a note-on (a drum NOTE line's), and what the map was made for.
  struct NoteMap {
    std::array<std::uint8_t, 128> note;
    std::array<std::int8_t, 128> velocityAdjust;
    std::uint32_t madeFor;
  };
  std::array<std::uint8_t, 256> statusOut{};      // per status as read: as written
  std::array<std::uint8_t, 256> eventKind{};      // per status as written
  std::array<std::uint8_t, 128> controllerKind{}; // per controller number
  std::array<NoteMap, channelCount> notes{};
};

// Makes every map afresh for the run's options, tables and channels.
void prepareChannelMaps(ConversionRun& run);
// Makes the maps of one channel again after its state changed.
void refreshChannelMaps(ConversionRun& run, int channel);
