// web/song_notes.cpp
#include "song_notes.h"

#include <algorithm>
#include <array>

#include "mapping/channel_state.h"
#include "mapping/control_change.h"
#include "mapping/module_rules.h"
#include "rewriter/replaced_message.h"
#include "rewriter/rhythm_part_message.h"
#include "rewriter/song_reader.h"

namespace tonewarp {

namespace {

// Reads a song in one pass into parallel arrays of note starts, ends and keys. readSongNotes sends
// program changes, controllers and exclusive messages to PartKinds, which holds the current kind
// of each channel, and note messages to SoundingNotes, which pairs note-ons with note-offs. The
// kind is looked up at the note-on, so a later switch leaves notes already started as they were.
// Part kinds last for the whole song, while sounding notes are closed at each track change.
constexpr int keyCount = channelCount * 128;
// Neither a byte offset nor a note index can be -1, so it serves as "no position" and as the end
// of a queue.
constexpr std::int32_t none = -1;

// The byte at which the exclusive rewriter replaces the whole message by a
// reset or a voice reserve, or none: after it no rhythm-part message of the
// same message counts.
std::int64_t replacedAt(std::span<const std::uint8_t> body, const NoteRules& rules) {
  const bool voiceReserve = rules.tables != nullptr && rules.tables->voiceReserve[0] != unset;
  // The minimum is taken before the narrowing cast, so a very long body cannot overflow the 32-bit
  // length.
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(body.size(), voiceReserveLength));
  const HeadAct act =
      headActOf(body.data(), n, voiceReserve, recognisesGm2Reset(rules.source, rules.destination));
  return act.kind == HeadAct::Kind::none ? none : act.at;
}

// The part kinds and bank select MSBs of the 16 channels, as a conversion
// keeps them.
class PartKinds {
 public:
  // The rules are kept by reference and must outlive this object.
  explicit PartKinds(const NoteRules& rules) : rules_(rules) {
    if (rules.channel10IsRhythm) rhythm_[rhythmChannel] = true;
  }
  bool isRhythm(int channel) const { return rhythm_[static_cast<std::size_t>(channel)]; }

  void controlChange(int channel, int controller, int value) {
    if (controller == 0) bankMsb_[static_cast<std::size_t>(channel)] = mapped(controller, value);
  }
  void programChange(int channel, int program) {
    const auto c = static_cast<std::size_t>(channel);
    // The default is stored, not just used once: if the part's kind changes later, the channel
    // keeps this MSB until a bank select replaces it.
    if (bankMsb_[c] == unset) bankMsb_[c] = mapped(0, defaultBankMsb(rules_.source, rhythm_[c]));
    switch (partSwitchOf(rules_.source, bankMsb_[c], program)) {
      case PartSwitch::toRhythm:
        rhythm_[c] = true;
        break;
      case PartSwitch::toMelodic:
        rhythm_[c] = false;
        break;
      case PartSwitch::none:
        break;
    }
  }
  void exclusive(std::span<const std::uint8_t> body) {
    const std::int64_t last = replacedAt(body, rules_);
    // The replaced byte itself stays in the scan: with `last` 5, the first 6 bytes are searched.
    if (last != none) body = body.first(static_cast<std::size_t>(last) + 1);
    const bool everyOne = !rhythmMessageNeedsProgramChange(rules_.destination);
    RhythmPartRecogniser recogniser;
    const auto n = static_cast<std::int32_t>(body.size());
    for (std::int32_t i = 0; i < n;) {
      // scan() counts from the pointer it is given, so `i` is added to get an offset in the whole
      // body; a result at or past `n` means no further message.
      const std::int32_t at = i + recogniser.scan(body.data() + i, n - i);
      if (at >= n) return;
      rhythm_[static_cast<std::size_t>(recogniser.channel())] = recogniser.map() != 0;
      if (!everyOne) return;
      i = at + 1;
    }
  }

 private:
  std::uint8_t mapped(int controller, int value) const {
    return rules_.tables != nullptr ? mapController(*rules_.tables, controller, value)
                                    : static_cast<std::uint8_t>(value);
  }
  const NoteRules& rules_;
  std::array<bool, channelCount> rhythm_{};
  // Filled with `unset` because 0 is a valid bank MSB and must not pass for "no bank select yet".
  std::array<std::uint8_t, channelCount> bankMsb_ = [] {
    std::array<std::uint8_t, channelCount> msb;
    msb.fill(unset);
    return msb;
  }();
};

// The notes sounding, per key a queue through the notes' `next` links, and
// the keys that have any, to end them with their track.
class SoundingNotes {
 public:
  // Calls must all pass the same SongNotes, since the queues hold indices into its arrays.
  SoundingNotes() {
    first_.fill(none);
    last_.fill(none);
  }
  // Two note-ons of one key at ticks 0 and 10 with note-offs at 20 and 30 give notes 0-20 and
  // 10-30.
  void start(SongNotes& notes, int key, std::int64_t tick, bool rhythm) {
    const auto index = static_cast<std::int32_t>(notes.starts.size());
    notes.starts.push_back(static_cast<double>(tick));
    // Holds the place so that the arrays stay equally long; stop() writes the real end.
    notes.ends.push_back(static_cast<double>(tick));
    notes.keys.push_back(static_cast<std::uint16_t>(key | (rhythm ? SongNotes::rhythmNote : 0)));
    next_.push_back(none);
    const auto k = static_cast<std::size_t>(key);
    if (first_[k] == none) {
      first_[k] = index;
      // A key whose queue emptied earlier in the track is still listed, so a repeated note does
      // not add it again.
      if (!listed_[k]) keysSounding_.push_back(key);
      listed_[k] = true;
    } else {
      next_[static_cast<std::size_t>(last_[k])] = index;
    }
    last_[k] = index;
  }
  void stop(SongNotes& notes, int key, std::int64_t tick) {
    const auto k = static_cast<std::size_t>(key);
    const std::int32_t index = first_[k];
    // A note-off with nothing sounding on its key is ignored.
    if (index == none) return;
    notes.ends[static_cast<std::size_t>(index)] = static_cast<double>(tick);
    first_[k] = next_[static_cast<std::size_t>(index)];
    if (first_[k] == none) last_[k] = none;
  }
  // Every note still sounding ends at `tick`.
  void stopAll(SongNotes& notes, std::int64_t tick) {
    // Only keys used in this track are visited, not all 2048 queues.
    for (const int key : keysSounding_) {
      while (first_[static_cast<std::size_t>(key)] != none) stop(notes, key, tick);
      listed_[static_cast<std::size_t>(key)] = false;
    }
    keysSounding_.clear();
  }

 private:
  std::array<std::int32_t, keyCount> first_, last_;
  std::array<bool, keyCount> listed_{};  // in keysSounding_
  std::vector<std::int32_t> next_;       // per note: the next note of its key that sounds
  std::vector<int> keysSounding_;        // the keys that have sounded in this track, each once
};

}  // namespace

NoteRules noteRulesOf(const ConversionTables& tables) {
  // Keeps a pointer to `tables`, which must stay alive while the rules are used.
  return {tables.source, tables.destination, tables.channel10IsRhythm, &tables};
}

NoteRules noteRulesFor(const ModuleId& module) { return {module, module, true, nullptr}; }

SongNotes readSongNotes(std::span<const std::uint8_t> song, const NoteRules& rules) {
  SongNotes notes;
  SongReader reader(song);
  PartKinds kinds(rules);
  SoundingNotes sounding;
  SongEvent event;
  std::int32_t track = 0;
  std::int64_t lastTick = 0;
  while (reader.next(event)) {
    if (event.track != track) {
      // `lastTick` still belongs to the previous track here; it must not be updated before this
      // call.
      sounding.stopAll(notes, lastTick);
      track = event.track;
    }
    lastTick = event.tick;
    const int channel = event.status & 0x0F;
    // Channel index 9, pitch 36 gives 9 * 128 + 36 = 1188. The mask keeps the key below keyCount,
    // and so clear of the rhythmNote bit, 2048.
    const int key = channel << 7 | (event.data1 & 0x7F);
    switch (event.status >> 4) {
      case 0x9:
        if (event.data2 != 0) {
          sounding.start(notes, key, event.tick, kinds.isRhythm(channel));
          break;
        }
        [[fallthrough]];
      case 0x8:
        sounding.stop(notes, key, event.tick);
        break;
      case 0xB:
        kinds.controlChange(channel, event.data1, event.data2);
        break;
      case 0xC:
        kinds.programChange(channel, event.data1);
        break;
      case 0xF:
        if (event.status == 0xF0 || event.status == 0xF7) kinds.exclusive(event.body);
        break;
      default:
        break;
    }
  }
  // No track change follows the last track, so its notes are closed here.
  sounding.stopAll(notes, lastTick);
  return notes;
}

}  // namespace tonewarp
