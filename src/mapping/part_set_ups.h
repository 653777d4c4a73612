// src/mapping/part_set_ups.h
// PartSetUps: the program changes appended after GS rhythm-part messages
// (appendPartProgramChange), kept per channel as they were written. Such a
// set-up reads nothing but the channel's state and the tables of the load,
// so one that finds its channel as an earlier one found it writes the same
// bytes and leaves the same state: it is written again from here instead of
// being made again. Only set-ups that start without bank select values are
// kept (every byte they patch is then their own), none while a report is
// recorded (it records each selection), and all are forgotten at every load.
// The entry selection of program_change.h is the one writer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "mapping/channel_maps.h"
#include "mapping/channel_state.h"

namespace tonewarp {

struct PartSetUp {
  static constexpr std::size_t longest = 96;  // bytes; a longer set-up is not kept
  // What the set-up reads of the channel (its bank select values unset):
  // program, part kind, entry and part source values in one word, the part
  // values sent in another, so that two are compared in two steps.
  struct From {
    std::uint64_t channel;
    std::uint32_t partSent;
    bool operator==(const From&) const = default;
  };
  From from;
  // What it leaves: the channel's program, entry and part values, and where
  // its bank select value bytes are, from the set-up's first byte (a kept
  // set-up writes its own bank select); and the note routes that state
  // gives the channel without the rhythm merge (map_builder.h).
  ChannelMaps::NoteRoutes routes;
  std::uint8_t program;
  std::int16_t entryIndex;
  std::array<std::uint8_t, 4> partSent;
  std::uint8_t bankMsbAt, bankLsbAt;
  std::uint8_t length;
  std::array<std::uint8_t, longest> bytes;
};

class PartSetUps {
 public:
  static PartSetUp::From fromOf(const ChannelState& s) {
    std::uint32_t source, sent;
    std::memcpy(&source, s.partSource.data(), sizeof source);
    std::memcpy(&sent, s.partSent.data(), sizeof sent);
    return {std::uint64_t{s.program} | std::uint64_t{static_cast<std::uint8_t>(s.partKind)} << 8 |
                std::uint64_t{static_cast<std::uint16_t>(s.entryIndex)} << 16 | std::uint64_t{source} << 32,
            sent};
  }
  // The set-up kept for `channel` that found it as it is now, or null.
  const PartSetUp* find(int channel, const PartSetUp::From& from) const {
    for (const PartSetUp& s : kept_[static_cast<std::size_t>(channel)]) {
      if (s.length != 0 && s.from == from) return &s;
    }
    return nullptr;
  }
  // Keeps a set-up of the channel, in place of its oldest.
  void keep(int channel, const PartSetUp& setUp) {
    const auto c = static_cast<std::size_t>(channel);
    kept_[c][next_[c]] = setUp;
    next_[c] = static_cast<std::uint8_t>((next_[c] + 1) % perChannel);
  }
  void clear() {
    for (auto& channel : kept_) {
      for (PartSetUp& s : channel) s.length = 0;
    }
  }

 private:
  // Four per channel: a part that changes kind back and forth comes back to
  // four states, each kind just taken (no entry yet: the index held was
  // into the other kind's table) and each kind kept with its entry.
  static constexpr std::size_t perChannel = 4;
  std::array<std::array<PartSetUp, perChannel>, channelCount> kept_{};
  std::array<std::uint8_t, channelCount> next_{};
};

}  // namespace tonewarp
