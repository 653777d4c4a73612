// src/mapping/channel_maps.cpp
#include "mapping/channel_maps.h"

#include <algorithm>

#include "mapping/conversion_run.h"
#include "mapping/notes.h"

namespace {

constexpr std::uint32_t identityMap = 0;
constexpr std::uint32_t toneMap = 1u << 24;
constexpr std::uint32_t kitMap = 2u << 24;

// What a channel's note map depends on: the kit, or the tone's key shift and
// whether its notes are folded; two tones alike in these map alike.
std::uint32_t noteMapKey(const ConversionTables& tables, const ChannelState& channel) {
  const ToneEntry* entry = selectedEntry(tables, channel);
  if (entry == nullptr) return identityMap;
  if (channel.isRhythm != normalPart) return kitMap | static_cast<std::uint32_t>(channel.entryIndex);
  return toneMap | (needsOctaveFold(tables, *entry) ? 1u << 16 : 0u) | static_cast<std::uint16_t>(entry->keyShift);
}

void makeNoteMap(const ConversionTables& tables, const ChannelState& channel, ChannelMaps::NoteMap& map) {
  const std::uint32_t key = noteMapKey(tables, channel);
  if (map.madeFor == key) return;
  map.madeFor = key;
  map.velocityAdjust.fill(0);
  map.adjusts = false;
  if (key == identityMap) {
    for (int n = 0; n < 128; ++n) map.note[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
    return;
  }
  for (int n = 0; n < 128; ++n) {
    const MappedNote mapped = mapNote(tables, channel, n);
    map.note[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(mapped.note);
    map.velocityAdjust[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(mapped.velocityAdjust);
    map.adjusts |= mapped.velocityAdjust != 0;
  }
}

// Per controller, the kinds the options and the destination do not change.
constexpr std::array<std::uint8_t, 128> baseControllerKinds = [] {
  std::array<std::uint8_t, 128> kinds{};
  kinds[0] = bankMsbController;
  kinds[32] = bankLsbController;
  kinds[6] = dataEntryController;
  kinds[7] = volumeController;
  kinds[10] = panController;
  kinds[91] = reverbController;
  kinds[93] = chorusController;
  kinds[98] = nrpnLsbController;
  kinds[99] = nrpnMsbController;
  kinds[100] = rpnLsbController;
  kinds[101] = rpnMsbController;
  return kinds;
}();

constexpr std::array<std::uint8_t, 128> sameBytes = [] {
  std::array<std::uint8_t, 128> row{};
  for (std::size_t v = 0; v < row.size(); ++v) row[v] = static_cast<std::uint8_t>(v);
  return row;
}();
constexpr std::array<std::uint8_t, 128> zeroBytes{};
// The class rows of statuses whose class does not follow their data byte 1.
constexpr std::array<std::uint8_t, 256> rowEvents = [] {
  std::array<std::uint8_t, 256> row{};
  for (std::size_t v = 128; v < row.size(); ++v) row[v] = handlerEvent;
  return row;
}();
constexpr std::array<std::uint8_t, 256> handlerEvents = [] {
  std::array<std::uint8_t, 256> row{};
  row.fill(handlerEvent);
  return row;
}();

}  // namespace

namespace {

// The route of an event whose status, as written, is `status`.
ChannelMaps::StatusRoute routeFor(const ConversionRun& run, unsigned status) {
  const ChannelMaps& maps = run.maps;
  const unsigned kind = status >> 4;
  ChannelMaps::StatusRoute route{};
  route.status = static_cast<std::uint8_t>(status);
  route.firstRow = sameBytes.data();
  route.secondRow = sameBytes.data();
  route.dataLength = kind == 0xC || kind == 0xD ? 1 : 2;
  switch (kind) {
    case 0x8:
    case 0x9: {
      // handleNote holds note-offs under /p, selects the entry at the first
      // note of a channel that has had no program change, and adjusts the
      // velocity by a drum NOTE line.
      const ChannelState& channel = run.channels[status & 0x0F];
      const ChannelMaps::NoteMap& map = maps.notes[status & 0x0F];
      route.eventClass = isOn(run.pedalToNotes) || channel.program == unset || map.adjusts ? handlerEvent : rowEvent;
      route.firstRow = map.note.data();
      // A note-off keeps no velocity.
      route.secondRow = kind == 0x8 ? zeroBytes.data() : run.tables.indexes.velocityMap.data();
      break;
    }
    case 0xB:
      route.eventClass = rowEvent;  // the controller's class decides
      route.secondRow = run.tables.indexes.controllerValues[0].data();
      route.classRow = maps.controllerClass.data();
      route.rowStride = 128;
      return route;
    case 0xA:
    case 0xD:
    case 0xE:
      route.eventClass = rowEvent;
      break;
    default:  // program changes, and F0 up
      route.eventClass = handlerEvent;
      break;
  }
  route.classRow = route.eventClass == rowEvent ? rowEvents.data() : handlerEvents.data();
  return route;
}

void makeRoutes(ConversionRun& run, int n) {
  for (unsigned kind = 0x80; kind < 0xF0; kind += 0x10) {
    const unsigned source = kind | static_cast<unsigned>(n);
    ChannelMaps::StatusRoute& route = run.maps.routes[source];
    route = routeFor(run, run.maps.statusOut[source]);
    route.sourceBit = static_cast<std::uint16_t>(1u << n);
    // A message that /jv moves to channel 10 is its handlers': the plain path
    // writes each status as it reads it.
    if (route.status != source) {
      route.eventClass = handlerEvent;
      route.classRow = handlerEvents.data();
    }
  }
}

}  // namespace

void prepareChannelMaps(ConversionRun& run) {
  ChannelMaps& maps = run.maps;
  maps.controllerKind = baseControllerKinds;
  if (isOn(run.pedalToNotes)) maps.controllerKind[64] = sustainPedalController;
  if (run.tables.destination.maker == makerGs) {
    for (const int c : {71, 72, 73, 74}) maps.controllerKind[static_cast<std::size_t>(c)] = soundController;
  }
  maps.controllerClass.fill(handlerEvent);
  for (std::size_t c = 0; c < maps.controllerKind.size(); ++c) {
    maps.controllerClass[c] = maps.controllerKind[c] == plainController ? rowEvent : handlerEvent;
  }
  for (unsigned s = 0; s < 256; ++s) {
    maps.statusOut[s] = static_cast<std::uint8_t>(s);
    maps.routes[s] = routeFor(run, s);  // the channel statuses again below
    maps.repeatableAfter[s] = mayRunOn(static_cast<std::uint8_t>(s)) ? static_cast<std::uint16_t>(s) : 0x100;
  }
  for (int n = 0; n < channelCount; ++n) {
    maps.notes[static_cast<std::size_t>(n)].madeFor = ~std::uint32_t{0};
    refreshChannelMaps(run, n);
  }
}

void refreshChannelMaps(ConversionRun& run, int n) {
  ChannelMaps& maps = run.maps;
  const ChannelState& channel = run.channels[n];
  // /jv: a rhythm part's messages go to channel 10.
  const bool merging = isOn(run.mergeRhythmToCh10);
  const bool merged = merging && channel.isRhythm == rhythmPart;
  for (int kind = 0x80; kind < 0xF0; kind += 0x10) {
    maps.statusOut[static_cast<std::size_t>(kind | n)] = static_cast<std::uint8_t>(kind | (merged ? rhythmChannel : n));
  }
  makeNoteMap(run.tables, channel, maps.notes[static_cast<std::size_t>(n)]);
  if (!merging) {
    makeRoutes(run, n);
    return;
  }
  // Merged channels write on channel 10 and follow its maps.
  for (int m = 0; m < channelCount; ++m) makeRoutes(run, m);
}
