// src/mapping/channel_maps.h
// ChannelMaps: what a channel's events become, as tables: what a status byte
// becomes (the rhythm merge of /jv), what each controller number is to the
// control change handler, what each note of each channel becomes, and for
// the event loop's fast path the routes: which events of a status it may
// write itself and through which rows. Mapping decides all of it; the
// routes are its answers put where the fast path reads them, and only the
// fast path reads them. They follow from the tables of the current load
// (load_indexes.h), the options, the destination and the state of each
// channel, and are made in one place (map_builder.h). The ConversionRun owns
// them for one conversion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mapping/channel_state.h"

namespace tonewarp {

// Bit 14 of a first word (below): an event of the plain path that is written
// exactly as it was read, its first byte itself and its second through a row
// of the bytes themselves; the plain path then writes only what the running
// status rules change.
constexpr std::uint16_t asReadBit = 0x4000;

// Which handler the plain path may call itself for a handler's event of a
// status, with the event's delta time and status byte written as the event
// loop writes them: none (the event loop reads the event whole), or
// handleProgramChange, which reads nothing more of its event.
enum DirectHandler : std::uint8_t { noDirectHandler = 0, programChangeHandler = 1 };

// What a controller number is to handleControlChange. The plain path writes
// plain controllers only.
enum ControllerKind : std::uint8_t {
  plainController,  // its [CC CHANGE] value, nothing more
  volumeController,
  panController,
  reverbController,
  chorusController,  // partControllers order
  bankMsbController,
  bankLsbController,
  dataEntryController,
  nrpnLsbController,
  nrpnMsbController,
  rpnLsbController,
  rpnMsbController,
  sustainPedalController,  // with /p
  soundController,         // 71..74 for a maker-41 destination
};
constexpr int partIndexOf(std::uint8_t kind) { return kind - volumeController; }

// A selector (an NRPN or RPN MSB or LSB) sets its byte of the selection and
// clears the byte of the other kind at the same position, so that one
// parameter is selected at a time: the channel's selection and the one kept
// for a merged part follow the same rule.
template <typename Selection>
void takeSelector(Selection& s, std::uint8_t kind, std::uint8_t value) {
  switch (kind) {
    case nrpnLsbController:
      s.nrpnLsb = value;
      s.rpnLsb = unset;
      return;
    case nrpnMsbController:
      s.nrpnMsb = value;
      s.rpnMsb = unset;
      return;
    case rpnLsbController:
      s.rpnLsb = value;
      s.nrpnLsb = unset;
      return;
    case rpnMsbController:
      s.rpnMsb = value;
      s.nrpnMsb = unset;
      return;
    default:
      return;
  }
}

struct ChannelMaps {
  // Per note below 128: the note written and the velocity adjustment applied
  // to a note-on (a drum NOTE line's), and what the map was made for.
  struct NoteMap {
    std::array<std::uint8_t, 128> note;
    std::array<std::int8_t, 128> velocityAdjust;
    std::uint32_t madeFor = ~std::uint32_t{0};  // no key has this value: the map is to be made
    bool adjusts = false;                       // some velocityAdjust is not 0
    // The same notes as first words (below) of a note event that is the
    // plain path's, and of one that is its handler's; onWords are the plain
    // words of a note-on, which also say which are written as read, and
    // pressureWords those of a key pressure (whose pressure is written as
    // read, so a note that stays is written as read).
    std::array<std::uint16_t, 256> plainWords, handlerWords, onWords, pressureWords;
  };
  // What a channel's notes go through: its note map, and the first words
  // of its note-offs, note-ons and key pressure (those of statuses 8n, 9n
  // and An). Without the rhythm merge they are all of a channel's maps that
  // follow its state.
  struct NoteRoutes {
    const NoteMap* notes;
    const std::uint16_t* offWords;
    const std::uint16_t* onWords;
    const std::uint16_t* pressureWords;
  };
  // What the plain path needs of a status as read: whether an event of it is
  // written through rows alone or left to its handler (which keeps the state
  // that some events change: bank select and part controllers, the
  // selectors, the pedal; and notes whose drum NOTE lines adjust their
  // velocity), and the rows its two data bytes (below 128) are written
  // through; events of one data byte are their handlers', so that an event's
  // length follows from its first bytes alone. Data byte 1 goes through the
  // first words of its status (firstWords, beside the routes): each word
  // holds the byte written in its low byte, asReadBit where the whole event
  // is written as read, and bit 15 where the event is its handler's (for
  // every byte from 128 up, as for every byte of a status whose events are
  // the handlers'): the note map for a note and a key pressure, the
  // controller words for a control change, the bytes themselves elsewhere. Data byte 2
  // goes through the row that secondRows gives for data byte 1: the velocity
  // map for a note-on, zeros for a note-off, a control change's value
  // through the row of its controller, the bytes themselves elsewhere.
  using SecondRows = std::array<const std::uint8_t*, 256>;
  struct StatusRoute {
    const std::uint8_t* const* secondRows;  // per data byte 1, 256 of them
    std::uint8_t directHandler;             // DirectHandler, for a handler's event
  };
  // Every table is filled by prepareChannelMaps; none is zeroed before. Of a
  // note map, only the key and the flags start set.
  std::array<std::uint8_t, 256> statusOut;  // per status as read: as written
  std::array<StatusRoute, 256> routes;      // per status as read, from 0x80
  // Beside each route, in an array of its own, which the plain path reads
  // with the status as index: the route's first words (from 0x80).
  std::array<const std::uint16_t*, 256> firstWords;
  std::array<std::uint8_t, 128> controllerKind;    // per controller number
  std::array<std::uint16_t, 256> controllerWords;  // first words of control changes
  // The rows of data byte 2 that follow from the load: the velocity map for
  // every note, and each controller's values (from 128 up, the bytes themselves).
  SecondRows velocityRows, controllerRows;
  bool velocitiesAsRead;  // the velocity map writes every velocity as read
  // The note map each channel plays through: one of `madeMaps`, so that a
  // selection swaps what the channel points at.
  std::array<const NoteMap*, channelCount> notes;
  // The note maps of the load in force, each made once, when an entry that
  // needs it is first selected (the identity first), and shared by every
  // entry whose notes map alike; the entries' maps by index, -1 where none
  // is made yet. The maps stay allocated from load to load: `madeCount` says
  // how many this load has made.
  std::vector<std::unique_ptr<NoteMap>> madeMaps;
  std::size_t madeCount = 0;
  std::vector<std::int16_t> toneMaps, kitMaps;
  // Rhythm parts go to channel 10 (rhythm_merge.h), under /jv or for a
  // General MIDI destination; decided at every load.
  bool mergeRhythm = false;
};

}  // namespace tonewarp
