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
  if (key == identityMap) {
    for (int n = 0; n < 128; ++n) map.note[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
    return;
  }
  for (int n = 0; n < 128; ++n) {
    const MappedNote mapped = mapNote(tables, channel, n);
    map.note[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(mapped.note);
    map.velocityAdjust[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(mapped.velocityAdjust);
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

}  // namespace

void prepareChannelMaps(ConversionRun& run) {
  ChannelMaps& maps = run.maps;
  for (int s = 0; s < 256; ++s) {
    maps.statusOut[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(s);
    std::uint8_t kind = handlerEvent;  // data bytes, program changes, and F0 up
    switch (s >> 4) {
      case 0x8: case 0x9: kind = noteEvent; break;
      case 0xB: kind = controlEvent; break;
      case 0xA: case 0xE: kind = twoDataEvent; break;
      case 0xD: kind = oneDataEvent; break;
      default: break;
    }
    maps.eventKind[static_cast<std::size_t>(s)] = kind;
  }
  maps.controllerKind = baseControllerKinds;
  if (isOn(run.pedalToNotes)) maps.controllerKind[64] = sustainPedalController;
  if (run.tables.destination.maker == makerGs) {
    for (const int c : {71, 72, 73, 74}) maps.controllerKind[static_cast<std::size_t>(c)] = soundController;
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
  const bool merged = isOn(run.mergeRhythmToCh10) && channel.isRhythm == rhythmPart;
  for (int kind = 0x80; kind < 0xF0; kind += 0x10) {
    maps.statusOut[static_cast<std::size_t>(kind | n)] = static_cast<std::uint8_t>(kind | (merged ? rhythmChannel : n));
  }
  // handleNote holds note-offs under /p, and selects the entry at the first
  // note of a channel that has had no program change.
  const std::uint8_t noteKind = isOn(run.pedalToNotes) || channel.program == unset ? handlerEvent : noteEvent;
  maps.eventKind[static_cast<std::size_t>(0x80 | n)] = noteKind;
  maps.eventKind[static_cast<std::size_t>(0x90 | n)] = noteKind;
  makeNoteMap(run.tables, channel, maps.notes[static_cast<std::size_t>(n)]);
}
