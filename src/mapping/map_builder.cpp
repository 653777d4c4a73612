// src/mapping/map_builder.cpp
#include "mapping/map_builder.h"

#include <algorithm>

#include "mapping/module_rules.h"
#include "mapping/note_mapping.h"
#include "mapping/rhythm_merge.h"

namespace tonewarp {

namespace {

constexpr std::array<std::uint8_t, 128> sameBytes = [] {
  std::array<std::uint8_t, 128> row{};
  for (std::size_t v = 0; v < row.size(); ++v) row[v] = static_cast<std::uint8_t>(v);
  return row;
}();
constexpr std::array<std::uint8_t, 128> zeroBytes{};

// The same row for every data byte 1.
constexpr ChannelMaps::SecondRows rowsOf(const std::uint8_t* row) {
  ChannelMaps::SecondRows rows{};
  rows.fill(row);
  return rows;
}
constexpr ChannelMaps::SecondRows sameRows = rowsOf(sameBytes.data());
constexpr ChannelMaps::SecondRows zeroRows = rowsOf(zeroBytes.data());

// Bit 15 of a first word: the event is its handler's. Its high byte has bit 7
// set then, as a data byte of 128 or more does, which the plain path leaves
// to the handlers too.
constexpr std::uint16_t handlerBit = 0x8000;

// First words of `bytes` (the byte written for each data byte 1 below 128).
template <typename Bytes>
constexpr std::array<std::uint16_t, 256> wordsOf(const Bytes& bytes, bool handlers) {
  std::array<std::uint16_t, 256> words{};
  for (std::size_t v = 0; v < words.size(); ++v) {
    words[v] =
        v < 128 && !handlers ? bytes[v] : static_cast<std::uint16_t>((v < 128 ? bytes[v] : 0) | handlerBit);
  }
  return words;
}
constexpr auto sameWords = wordsOf(sameBytes, false);
constexpr auto handlerWords = wordsOf(sameBytes, true);
// The plain words of `words` with asReadBit, where `asRead` says so of their byte.
template <typename AsRead>
constexpr std::array<std::uint16_t, 256> markedAsRead(std::array<std::uint16_t, 256> words, AsRead asRead) {
  for (std::size_t v = 0; v < 128; ++v) {
    if ((words[v] & handlerBit) == 0 && asRead(v))
      words[v] = static_cast<std::uint16_t>(words[v] | asReadBit);
  }
  return words;
}
// Pitch bend (and key pressure on a note that stays), written as read.
constexpr auto asReadWords = markedAsRead(sameWords, [](std::size_t) { return true; });

bool isSameRow(const std::uint8_t* row) { return std::equal(sameBytes.begin(), sameBytes.end(), row); }

constexpr std::uint32_t identityMap = 0;
constexpr std::uint32_t toneMap = 1u << 24;
constexpr std::uint32_t kitMap = 2u << 24;

// What a channel's note map depends on: the kit, or the tone's key shift and
// whether its notes are folded; two tones alike in these map alike.
std::uint32_t noteMapKey(const ConversionTables& tables, const ChannelState& channel) {
  const ToneEntry* entry = selectedEntry(tables, channel);
  if (entry == nullptr) return identityMap;
  if (channel.isRhythm()) return kitMap | static_cast<std::uint32_t>(channel.entryIndex);
  return toneMap |
         (needsOctaveFold(tables.source, tables.destination, entry->dstBankMsb, entry->dstProgram) ? 1u << 16
                                                                                                   : 0u) |
         static_cast<std::uint16_t>(entry->keyShift);
}

// The map of a key stays the same for the whole load, and so does the
// velocity map that the words follow. `channel` selects what the key says.
void makeNoteMap(const ConversionTables& tables, const ChannelState& channel, bool velocitiesAsRead,
                 std::uint32_t key, ChannelMaps::NoteMap& map) {
  map.madeFor = key;
  map.velocityAdjust.fill(0);
  map.adjusts = false;
  if (key == identityMap) {
    map.note = sameBytes;
    map.plainWords = sameWords;
    map.handlerWords = handlerWords;
    map.onWords = velocitiesAsRead ? asReadWords : sameWords;
    map.pressureWords = asReadWords;
    return;
  }
  for (int n = 0; n < 128; ++n) {
    const MappedNote mapped = mapNote(tables, channel, n);
    map.note[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(mapped.note);
    map.velocityAdjust[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(mapped.velocityAdjust);
    map.adjusts |= mapped.velocityAdjust != 0;
  }
  // Plain loops over the notes below 128; the words from 128 up are those
  // of every map.
  for (std::size_t n = 0; n < 128; ++n) {
    map.plainWords[n] = map.note[n];
    map.handlerWords[n] = static_cast<std::uint16_t>(map.note[n] | handlerBit);
  }
  std::copy(handlerWords.begin() + 128, handlerWords.end(), map.plainWords.begin() + 128);
  std::copy(handlerWords.begin() + 128, handlerWords.end(), map.handlerWords.begin() + 128);
  map.onWords =
      markedAsRead(map.plainWords, [&](std::size_t n) { return velocitiesAsRead && map.note[n] == n; });
  map.pressureWords = markedAsRead(map.plainWords, [&](std::size_t n) { return map.note[n] == n; });
}

// The made map of `key`, made now if this load has none (index into madeMaps).
std::int16_t madeMapOf(const ConversionTables& tables, const ChannelState& channel, ChannelMaps& maps,
                       std::uint32_t key) {
  for (std::size_t m = 0; m < maps.madeCount; ++m) {
    if (maps.madeMaps[m]->madeFor == key) return static_cast<std::int16_t>(m);
  }
  if (maps.madeCount == maps.madeMaps.size())
    maps.madeMaps.push_back(std::make_unique<ChannelMaps::NoteMap>());
  makeNoteMap(tables, channel, maps.velocitiesAsRead, key, *maps.madeMaps[maps.madeCount]);
  return static_cast<std::int16_t>(maps.madeCount++);
}

// The note map of the channel's selection: the entry's own, once made, or
// the identity (made first at every load) where none is selected.
[[gnu::always_inline]] inline const ChannelMaps::NoteMap* noteMapFor(const ConversionTables& tables,
                                                                     const ChannelState& channel,
                                                                     ChannelMaps& maps) {
  if (selectedEntry(tables, channel) == nullptr) return maps.madeMaps.front().get();
  std::int16_t& made =
      (channel.isRhythm() ? maps.kitMaps : maps.toneMaps)[static_cast<std::size_t>(channel.entryIndex)];
  if (made < 0) made = madeMapOf(tables, channel, maps, noteMapKey(tables, channel));
  return maps.madeMaps[static_cast<std::size_t>(made)].get();
}

// Per controller, the kinds the options and the destination do not change.
constexpr std::array<std::uint8_t, 128> baseControllerKinds = [] {
  std::array<std::uint8_t, 128> kinds{};
  kinds[0] = bankMsbController;
  kinds[32] = bankLsbController;
  kinds[6] = dataEntryController;
  for (std::size_t k = 0; k < partControllers.size(); ++k) {
    kinds[partControllers[k]] = static_cast<std::uint8_t>(volumeController + k);
  }
  kinds[98] = nrpnLsbController;
  kinds[99] = nrpnMsbController;
  kinds[100] = rpnLsbController;
  kinds[101] = rpnMsbController;
  return kinds;
}();

// handleNote holds note-offs under /p, selects the entry at the first note
// of a channel that has had no program change, makes a note map that is to
// change, adjusts the velocity by a drum NOTE line, and counts the notes a
// kit moves for a report: those notes are its own.
bool notesAreHandlers(const ConversionRun& run, unsigned channel) {
  return run.options.pedalToNotes || run.channels[channel].program == unset ||
         run.maps.notes[channel]->adjusts || (run.report != nullptr && run.channels[channel].isRhythm());
}

// handleKeyPressure selects the entry at a key pressure on a channel that
// has had no program change, as at a note; the rest the plain path writes.
bool keyPressureIsHandlers(const ConversionRun& run, unsigned channel) {
  return run.channels[channel].program == unset;
}

// The first words of a status (as written) that is not a control change's,
// its events the handlers' or not.
const std::uint16_t* firstWordsOf(const ConversionRun& run, unsigned status, bool handlers) {
  const unsigned kind = status >> 4;
  if (kind == 0x8 || kind == 0x9 || kind == 0xA) {
    const ChannelMaps::NoteMap& map = *run.maps.notes[status & 0x0F];
    // A note-off is written with velocity 0, not as read.
    return handlers      ? map.handlerWords.data()
           : kind == 0x9 ? map.onWords.data()
           : kind == 0xA ? map.pressureWords.data()
                         : map.plainWords.data();
  }
  return handlers ? handlerWords.data() : asReadWords.data();
}

// The route of an event whose status as read is `source`, and its first words.
void makeRoute(ConversionRun& run, unsigned source) {
  ChannelMaps& maps = run.maps;
  const unsigned status = maps.statusOut[source];
  const unsigned kind = status >> 4;
  ChannelMaps::StatusRoute& route = maps.routes[source];
  route = {};
  // A message that /jv moves to channel 10 is its handlers': the plain path
  // writes each status as it reads it.
  if (status != source) {
    maps.firstWords[source] = handlerWords.data();
    return;
  }
  route.secondRows = sameRows.data();
  bool handlers = true;
  switch (kind) {
    case 0x8:
    case 0x9: {
      handlers = notesAreHandlers(run, status & 0x0F);
      // A note-off keeps no velocity.
      route.secondRows = kind == 0x8 ? zeroRows.data() : maps.velocityRows.data();
      break;
    }
    case 0xB:  // the controller's words decide
      route.secondRows = maps.controllerRows.data();
      maps.firstWords[source] = maps.controllerWords.data();
      return;
    case 0xA:  // the note through the note map, the pressure as read
      handlers = keyPressureIsHandlers(run, status & 0x0F);
      break;
    case 0xE:
      handlers = false;
      break;
    case 0xC:
      route.directHandler = programChangeHandler;
      break;
    default:  // channel pressure (one data byte), and F0 up
      break;
  }
  maps.firstWords[source] = firstWordsOf(run, status, handlers);
}

// The first words of the notes and key pressure of channel n, written as
// read, made again (those firstWordsOf gives).
void classifyNotes(ConversionRun& run, int n) {
  const bool handlers = notesAreHandlers(run, static_cast<unsigned>(n));
  const ChannelMaps::NoteMap& map = *run.maps.notes[static_cast<std::size_t>(n)];
  run.maps.firstWords[0x80u | static_cast<unsigned>(n)] =
      handlers ? map.handlerWords.data() : map.plainWords.data();
  run.maps.firstWords[0x90u | static_cast<unsigned>(n)] =
      handlers ? map.handlerWords.data() : map.onWords.data();
  run.maps.firstWords[0xA0u | static_cast<unsigned>(n)] = keyPressureIsHandlers(run, static_cast<unsigned>(n))
                                                              ? map.handlerWords.data()
                                                              : map.pressureWords.data();
}

void makeRoutes(ConversionRun& run, int n) {
  for (unsigned kind = 0x80; kind < 0xF0; kind += 0x10) {
    const unsigned source = kind | static_cast<unsigned>(n);
    makeRoute(run, source);
  }
}

}  // namespace

void startLoad(ConversionRun& run) {
  resetChannels(run.channels, run.tables);
  run.used.clear();
  run.setUps.clear();
  prepareChannelMaps(run);
}

void prepareChannelMaps(ConversionRun& run) {
  ChannelMaps& maps = run.maps;
  maps.controllerKind = baseControllerKinds;
  if (run.options.pedalToNotes) maps.controllerKind[64] = sustainPedalController;
  if (takesSoundControllersAsNrpn(run.tables.destination)) {
    for (const int c : {71, 72, 73, 74}) maps.controllerKind[static_cast<std::size_t>(c)] = soundController;
  }
  maps.velocityRows = rowsOf(run.tables.indexes.velocityMap.data());
  maps.velocitiesAsRead = isSameRow(run.tables.indexes.velocityMap.data());
  const LoadIndexes::ValueRows& values = run.tables.indexes.controllerValues();
  for (std::size_t c = 0; c < maps.controllerRows.size(); ++c) {
    maps.controllerRows[c] = c < values.size() ? values[c].data() : sameBytes.data();
  }
  for (std::size_t c = 0; c < maps.controllerWords.size(); ++c) {
    const bool plain = c < maps.controllerKind.size() && maps.controllerKind[c] == plainController;
    const bool asRead = plain && isSameRow(maps.controllerRows[c]);
    maps.controllerWords[c] =
        static_cast<std::uint16_t>((c & 0x7F) | (plain ? 0 : handlerBit) | (asRead ? asReadBit : 0));
  }
  // The note maps first: the routes of the notes follow from them. Every
  // map is made again for this load, the identity first.
  maps.madeCount = 0;
  maps.toneMaps.assign(static_cast<std::size_t>(std::max<int>(run.tables.toneCount, 0)), -1);
  maps.kitMaps.assign(static_cast<std::size_t>(std::max<int>(run.tables.drumKitCount, 0)), -1);
  madeMapOf(run.tables, ChannelState{}, maps, identityMap);
  for (int n = 0; n < channelCount; ++n) {
    maps.notes[static_cast<std::size_t>(n)] = noteMapFor(run.tables, run.channels[n], maps);
  }
  for (unsigned s = 0; s < 256; ++s) maps.statusOut[s] = static_cast<std::uint8_t>(s);
  // The routes of status bytes: a status as read is never below 0x80.
  for (unsigned s = 0x80; s < 256; ++s) makeRoute(run, s);
  // The rhythm merge moves the messages of rhythm parts to channel 10.
  maps.mergeRhythm = mergesRhythm(run);
  if (maps.mergeRhythm) {
    for (int n = 0; n < channelCount; ++n) refreshChannelMaps(run, n);
  }
}

const ChannelMaps::NoteMap& noteMapOf(ConversionRun& run, int n) {
  return *run.maps.notes[static_cast<std::size_t>(n)];
}

void refreshChannelMaps(ConversionRun& run, int n) {
  ChannelMaps& maps = run.maps;
  const ChannelState& channel = run.channels[n];
  maps.notes[static_cast<std::size_t>(n)] = noteMapFor(run.tables, channel, maps);
  if (!maps.mergeRhythm) {
    // Only the notes of a channel follow its state.
    classifyNotes(run, n);
    return;
  }
  // The merge: a rhythm part's messages go to channel 10. Those are their
  // handlers', whatever channel 10's state, so only the channel's own routes
  // change.
  const bool merged = channel.isRhythm();
  for (int kind = 0x80; kind < 0xF0; kind += 0x10) {
    maps.statusOut[static_cast<std::size_t>(kind | n)] =
        static_cast<std::uint8_t>(kind | (merged ? rhythmChannel : n));
  }
  makeRoutes(run, n);
}

}  // namespace tonewarp
