// src/rewriter/song_survey.cpp
#include "rewriter/song_survey.h"

#include <algorithm>
#include <tuple>

#include "mapping/module_rules.h"
#include "mapping/program_change.h"
#include "rewriter/rhythm_part_message.h"
#include "rewriter/song_reader.h"

namespace tonewarp {

namespace {

constexpr std::uint8_t metaTempo = 0x51;
constexpr std::uint8_t ccBankSelectMsb = 0x00;
constexpr std::uint8_t ccBankSelectLsb = 0x20;
// Distinct selections kept per channel; a channel that makes more (no song
// does) counts the later ones with the last kept.
constexpr std::size_t selectionCapacity = 256;

// The source module whose program change rules stand for the family, as the
// shipped tables name it.
constexpr ModuleId xgSource{makerXg, 0};
constexpr ModuleId korgSource{makerKorg, 4};
constexpr ModuleId gm2Source{makerGm, modelGm2};

// The running state of one channel while the song is read, as opposed to the ChannelSurvey that is
// handed out. An unset program means that neither a note nor a program change has selected
// anything yet, and unset banks stay unset in the recorded key.
struct Channel {
  std::uint8_t bankMsb = unset, bankLsb = unset, program = unset;
  bool rhythm = false;
};

// The part kind a program change leaves a channel in under the family's rules.
bool rhythmAfterProgram(ModuleFamily rules, const Channel& channel, std::uint8_t program) {
  if (channel.bankMsb == unset) return channel.rhythm;  // the family's default bank keeps the kind
  // Families without a case below, GS and General MIDI among them, leave this at none, so for them
  // a program change never alters the part kind.
  PartSwitch kind = PartSwitch::none;
  switch (rules) {
    case ModuleFamily::xg:
      kind = partSwitchOf(xgSource, channel.bankMsb, program);
      break;
    case ModuleFamily::korg:
      kind = partSwitchOf(korgSource, channel.bankMsb, program);
      break;
    case ModuleFamily::gm2:
      kind = partSwitchOf(gm2Source, channel.bankMsb, program);
      break;
    default:
      break;
  }
  if (kind == PartSwitch::none) return channel.rhythm;
  return kind == PartSwitch::toRhythm;
}

// Takes a snapshot of the channel, so callers must bring its program and part kind up to date
// first. The search runs front to back and new entries go to the end, which keeps the list in
// order of first selection.
void recordSelection(ChannelSurvey& survey, const Channel& channel) {
  const SurveySelection made{{channel.bankMsb, channel.bankLsb, channel.program}, channel.rhythm, 0};
  for (SurveySelection& s : survey.selections) {
    // Key and kind are compared by hand because the defaulted equality of SurveySelection also
    // compares count: made holds 0 and a stored entry at least 1, so the two would never be equal.
    if (s.key == made.key && s.rhythm == made.rhythm) {
      ++s.count;
      return;
    }
  }
  if (survey.selections.size() < selectionCapacity) {
    survey.selections.push_back(made);
    survey.selections.back().count = 1;
  } else {
    ++survey.selections.back().count;
  }
}

}  // namespace

// A mixed detection without findings is returned as mixed; rhythmAfterProgram has no case for it
// and then leaves part kinds as they are.
ModuleFamily surveyRulesOf(const ModuleDetection& detection) {
  if (detection.family == ModuleFamily::unknown) return ModuleFamily::gm;
  if (detection.family == ModuleFamily::mixed && !detection.findings.empty()) {
    return detection.findings.front().family;
  }
  return detection.family;
}

namespace {

// Makes a single pass over the events, keeping the running state in channels and the results in
// survey. What depends on the whole song, the part kinds at the end and the times and order of the
// resets, is filled in after the loop.
SongSurvey surveyWith(SongReader& reader, ModuleFamily rules) {
  SongSurvey survey;
  survey.rules = rules;
  std::array<Channel, channelCount> channels{};
  channels[rhythmChannel].rhythm = true;
  survey.channels[rhythmChannel].rhythmAtStart = true;

  TempoMap tempo(reader.format(), reader.division());
  SongEvent event;
  while (reader.next(event)) {
    const std::uint8_t status = event.status;
    // Below 0xF0 the high half of the status is the message and the low half the channel: 0x99 is
    // a note-on for index 9, which musicians call channel 10.
    if (status < 0xF0) {
      const int n = status & 0x0F;
      Channel& channel = channels[static_cast<std::size_t>(n)];
      ChannelSurvey& out = survey.channels[static_cast<std::size_t>(n)];
      out.used = true;
      switch (status >> 4) {
        case 0x8:
        case 0x9:
          // A note-on of velocity 0 is a note-off in MIDI and is not counted. Either kind of note
          // message still reaches the program test below.
          if (status >> 4 == 0x9 && event.data2 != 0) ++out.notes;
          if (channel.program == unset) {
            // Setting the program here makes this happen at most once per channel. The selection
            // is recorded with the banks and part kind the channel has by now.
            channel.program = 0;
            recordSelection(out, channel);
          }
          break;
        case 0xB:
          // A bank select is only remembered. It shows in a selection when the next one is
          // recorded, so a bank sent after the last program change may leave no trace.
          if (event.data1 == ccBankSelectMsb) channel.bankMsb = event.data2;
          if (event.data1 == ccBankSelectLsb) channel.bankLsb = event.data2;
          break;
        case 0xC:
          // The new part kind has to be settled before recordSelection, which stores it with the
          // key.
          channel.rhythm = rhythmAfterProgram(rules, channel, event.data1);
          channel.program = event.data1;
          recordSelection(out, channel);
          break;
        default:
          break;
      }
      continue;
    }
    // The tempo is three bytes, highest first, in microseconds per quarter note: 07 A1 20 gives
    // 500000, or 120 beats per minute. A tempo event of another length fails this test and is
    // dropped by the status check below.
    if (status == 0xFF && event.data1 == metaTempo && event.body.size() == 3) {
      const std::span<const std::uint8_t> t = event.body;
      tempo.add(event.track, event.tick, (static_cast<std::uint32_t>(t[0]) << 16) | (t[1] << 8) | t[2]);
      continue;
    }
    if (status != 0xF0 && status != 0xF7) continue;
    const ExclusiveMessage message = classifyExclusive(event.body);
    ++survey.exclusive[static_cast<std::size_t>(message.kind)];
    if (isResetMessage(message.kind)) {
      if (survey.resets.size() < SongSurvey::resetCapacity) {
        // The time stays 0.0 until the tempo map is finished after the loop.
        survey.resets.push_back({message.kind, event.track, event.tick, 0.0});
      }
      ++survey.resetCount;
    }
    // The rhythm-part messages in it, as the converter finds them.
    auto take = [&](int n, int map) {
      Channel& channel = channels[static_cast<std::size_t>(n)];
      ChannelSurvey& out = survey.channels[static_cast<std::size_t>(n)];
      ++out.rhythmPartMessages;
      const bool rhythm = map != 0;
      // A message that confirms the present kind is counted but selects nothing: map 1 for channel
      // 10 at the start of a song adds no selection.
      if (rhythm != channel.rhythm) {
        channel.rhythm = rhythm;
        // Without a program there is nothing to select again; the first note or program change
        // will record the new kind.
        if (channel.program != unset) recordSelection(out, channel);
      }
    };
    // One recogniser serves the whole event and is passed on to each further part of the body,
    // while the next exclusive event starts with a fresh one.
    RhythmPartRecogniser recogniser;
    eachRhythmPartMessage(recogniser, event.body, take);
    for (std::span<const std::uint8_t> part; reader.nextBodyPart(part);) {
      eachRhythmPartMessage(recogniser, part, take);
    }
  }
  for (int n = 0; n < channelCount; ++n) {
    survey.channels[static_cast<std::size_t>(n)].rhythmAtEnd = channels[static_cast<std::size_t>(n)].rhythm;
  }

  // Must come after the last tempo.add and before the first call of seconds.
  tempo.finish();
  for (ResetSeen& r : survey.resets) r.seconds = tempo.seconds(r.track, r.tick);
  // The tracks of a format 2 file are independent sequences, so ticks of different tracks can't be
  // compared and the track decides first. Otherwise tick 0 of track 2 comes before tick 480 of
  // track 1.
  const bool perTrack = reader.format() == 2;
  // Resets at the same tick of the same track compare as equal, and the stable sort leaves them in
  // the order they were read.
  std::stable_sort(survey.resets.begin(), survey.resets.end(),
                   [perTrack](const ResetSeen& a, const ResetSeen& b) {
                     if (perTrack && a.track != b.track) return a.track < b.track;
                     if (a.tick != b.tick) return a.tick < b.tick;
                     return a.track < b.track;
                   });
  return survey;
}

}  // namespace

SongSurvey surveySong(std::span<const std::uint8_t> song, ModuleFamily rules) {
  SongReader reader(song);
  return surveyWith(reader, rules);
}

SongSurvey surveySong(const WholeFile& song, ModuleFamily rules) {
  InputStream stream;
  if (song.inMemory() != nullptr || !song.openStream(stream)) return surveySong(song.bytes(), rules);
  SongReader reader(stream);
  SongSurvey survey = surveyWith(reader, rules);
  // A read error could look like the end of the song, so the partial survey is dropped and the
  // song is surveyed again from its bytes.
  if (stream.readFailed()) return surveySong(song.bytes(), rules);
  return survey;
}

TableFit unmatchedSelections(const SongSurvey& survey, const ConversionTables& tables) {
  struct Searched {
    bool rhythm;
    ProgramKey key;
    // Must order by the fields that equality compares, because std::unique removes only neighbours
    // and relies on the sort to bring equal entries together.
    bool operator<(const Searched& o) const {
      return std::tie(rhythm, key.bankMsb, key.bankLsb, key.program) <
             std::tie(o.rhythm, o.key.bankMsb, o.key.bankLsb, o.key.program);
    }
    bool operator==(const Searched& o) const { return rhythm == o.rhythm && key == o.key; }
  };
  std::vector<Searched> searched;
  for (const ChannelSurvey& channel : survey.channels) {
    for (const SurveySelection& s : channel.selections) {
      // Duplicates are removed after the key is made, not before: a selection with an unset bank
      // and one that names the default bank may end as the same key and then count once.
      searched.push_back(
          {s.rhythm, selectionKeyOf(tables, s.rhythm, s.key.bankMsb, s.key.bankLsb, s.key.program)});
    }
  }
  std::sort(searched.begin(), searched.end());
  searched.erase(std::unique(searched.begin(), searched.end()), searched.end());
  TableFit fit;
  fit.selections = static_cast<std::uint32_t>(searched.size());
  if (!tables.records) {  // tables without their records have no entries
    fit.unmatched = fit.selections;
    return fit;
  }
  for (const Searched& s : searched) {
    if (findEntryFor(tables, s.rhythm, s.key) == noEntry) ++fit.unmatched;
  }
  return fit;
}

}  // namespace tonewarp
