// src/mapping/conversion_report.h
// ConversionReport: what one conversion changed, recorded where the handlers
// act (no second reading of the output): the selections made on each channel,
// the notes a drum note map moved, the exclusive messages recognised, the
// tempo events changed, the title, the held note-offs written, and the
// warnings. A conversion records into one only when a report is asked for
// (ConversionRun::report is null otherwise), so that without one it costs a
// test of a pointer at the rare events and nothing per note.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapping/channel_state.h"
#include "mapping/module_rules.h"

namespace tonewarp {

struct ProgramKey {
  std::uint8_t bankMsb = 0, bankLsb = 0, program = 0;
  bool operator==(const ProgramKey&) const = default;
};

// One distinct selection on a channel: its source bank and program, the part
// kind, and the entry it found (or none, when the program passed unchanged).
struct ChannelSelection {
  ProgramKey source;
  bool rhythm = false;
  bool found = false;
  ProgramKey destination;   // the entry's, when found
  std::uint32_t line = 0;   // the entry's settings line, when found
  std::uint32_t count = 0;  // how often it was made
  bool operator==(const ChannelSelection&) const = default;
};

struct ConversionReport {
  // Per channel, its distinct selections in order of first selection.
  std::array<std::vector<ChannelSelection>, channelCount> selections;
  std::uint16_t channelsUsed = 0;  // bit n: channel n carried channel messages

  std::uint64_t notesMapped = 0;  // note-ons whose number a rhythm part's kit changed
  // Drum instrument NRPNs (MSB 0x18..0x1F) whose note a kit moved.
  std::uint64_t drumEditsMoved = 0;

  // Per channel, what the rhythm merge did with a part merged into channel
  // 10: the note-ons it merged and the messages it left out.
  struct MergedPart {
    std::uint64_t notes = 0, controlChanges = 0, programChanges = 0, pitchBends = 0, channelPressure = 0;
    bool any() const { return notes + controlChanges + programChanges + pitchBends + channelPressure != 0; }
  };
  std::array<MergedPart, channelCount> mergedParts{};

  std::array<std::uint64_t, resetKindCount> resetsReplaced{};  // by ResetKind
  bool resetAdded = false;                                     // --add-reset wrote the destination's reset
  std::uint64_t resetGaps = 0;                                 // --reset-gap: delta times grown after a reset
  std::uint64_t resetGapTicks = 0;                             // ...by this many ticks in all
  std::uint64_t rhythmPartMessages = 0;
  std::uint64_t voiceReservesReplaced = 0;
  // The [EXCLUSIVE] rules that replaced a message, with how many each.
  struct RuleKey {
    int index;           // in the table
    std::uint32_t line;  // of its replacement in the settings file
    bool operator<(const RuleKey& other) const { return index < other.index; }
  };
  std::map<RuleKey, std::uint64_t> exclusiveRules;

  std::uint64_t tempoChanged = 0;
  bool titleReplaced = false;
  std::string title;  // the text that replaced it
  std::uint64_t heldNoteOffsAtRelease = 0;
  std::uint64_t heldNoteOffsAtTrackEnd = 0;

  struct SharedChannel {
    int channel;              // 0..15
    std::int64_t firstTrack;  // the first track that used it
    std::int64_t track;       // a later one that used it too
  };
  std::vector<SharedChannel> sharedChannels;
  std::int64_t cutShortInTrack = -1;  // the track the input ended in, or -1

  // The settings lines of the tone and kit entries used, in order of first
  // use (of the last settings load, as the template lists them).
  std::vector<std::uint32_t> usedToneLines, usedKitLines;

  void recordSelection(int channel, const ChannelSelection& selection) {
    std::vector<ChannelSelection>& list = selections[static_cast<std::size_t>(channel)];
    for (ChannelSelection& s : list) {
      if (s.source == selection.source && s.rhythm == selection.rhythm && s.found == selection.found &&
          s.destination == selection.destination && s.line == selection.line) {
        ++s.count;
        return;
      }
    }
    list.push_back(selection);
    list.back().count = 1;
  }
};

}  // namespace tonewarp
