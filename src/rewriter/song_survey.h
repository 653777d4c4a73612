// src/rewriter/song_survey.h
// surveySong: what a song asks of its module, for a survey of a collection:
// per channel whether it plays, its part kind, and the banks and programs it
// selects; the exclusive messages by kind; and the resets with their times.
// It reads the file once more (a detection comes first: the part kinds
// follow the rules of the family the song was made for), the same way as
// detectModule; it keeps one entry per distinct selection and per kind, and a
// file cut short gives what its whole events show.
//
// Part kinds, as the converter would have them with a source of the family:
// channel 10 starts as a rhythm part; a GS "use for rhythm part" message, as
// the converter recognises it (rhythm_part_message.h: anywhere in an
// exclusive message, device 10, map 0..2, its F7 in place), makes its part a
// rhythm part (map 1 or 2) or a normal part (map 0) in every family, as the
// converter follows it for every source; a program change
// after bank MSB 127 makes an XG part a rhythm part and any other MSB a
// normal part; for maker 42 the bank and program decide by the rules of the
// model of the shipped tables (4); for General MIDI level 2 MSB 120 makes a
// rhythm part and 121 a normal one. A channel whose part kind a message
// changes after it had a program selects that program again as the new kind.
// Banks are those the channel was last given, as a module keeps them across
// program changes; a channel never given one selects with its bank unset.
// A channel that plays a note before any program change selects program 0,
// as the converter does.
//
// unmatchedSelections says how many of the song's distinct selections (bank,
// program and part kind, over all channels) a loaded settings file has no
// TONE or DRUM entry for: the lines it would leave as they are. It searches
// with the mapping's own search (program_change.h), the unset banks taken as
// that search defaults them under the file's [SOURCE] and [CC CHANGE].
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mapping/channel_state.h"
#include "mapping/conversion_report.h"
#include "rewriter/module_detection.h"
#include "rewriter/module_family.h"
#include "rewriter/module_messages.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

struct SurveySelection {
  ProgramKey key;       // bank MSB and LSB as last given (unset: never), program
  bool rhythm = false;  // the part kind it was made as
  std::uint32_t count = 0;
  bool operator==(const SurveySelection&) const = default;
};

struct ChannelSurvey {
  bool used = false;           // carried channel messages
  std::uint32_t notes = 0;     // note-ons of velocity 1 or more
  bool rhythmAtStart = false;  // channel 10
  bool rhythmAtEnd = false;
  std::uint32_t rhythmPartMessages = 0;  // GS "use for rhythm part" for its part, as the converter finds them
  std::vector<SurveySelection> selections;  // distinct (key and kind), in order of first selection
};

struct ResetSeen {
  MessageKind kind = MessageKind::gmSystemOn;
  std::int32_t track = 0;
  std::int64_t tick = 0;
  double seconds = 0.0;
};

struct SongSurvey {
  ModuleFamily rules = ModuleFamily::gm;  // the family whose part rules were followed
  std::array<ChannelSurvey, channelCount> channels;
  // Exclusive messages per kind (MessageKind as index; the bank kinds stay 0).
  std::array<std::uint32_t, messageKindCount> exclusive{};
  // The reset and mode messages, exact or inexact (isResetMessage), in the
  // order of the song (as evidence is ordered), the first resetCapacity of
  // them; resetCount counts all.
  static constexpr std::size_t resetCapacity = 64;
  std::vector<ResetSeen> resets;
  std::uint32_t resetCount = 0;
};

// The family whose rules a survey of a detected song follows: the decided
// one; for a mixed song the first it names; General MIDI for an unknown one.
ModuleFamily surveyRulesOf(const ModuleDetection& detection);

SongSurvey surveySong(std::span<const std::uint8_t> song, ModuleFamily rules);
// The same for a song the driver read whole, as detectModule reads one.
SongSurvey surveySong(const WholeFile& song, ModuleFamily rules);

struct TableFit {
  std::uint32_t selections = 0;  // distinct selections searched
  std::uint32_t unmatched = 0;   // of them, those without an entry
};
// `tables` must hold their records (a settings cache entry does).
TableFit unmatchedSelections(const SongSurvey& survey, const ConversionTables& tables);

}  // namespace tonewarp
