// src/mapping/program_change.cpp
#include "mapping/program_change.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "mapping/control_change.h"
#include "mapping/kept_program_change.h"
#include "mapping/kept_selections.h"
#include "mapping/map_builder.h"
#include "mapping/module_rules.h"
#include "mapping/part_messages.h"
#include "mapping/rhythm_merge.h"

namespace tonewarp {

namespace {

static_assert(sizeof(ToneEntry::partAdjust) == sizeof(std::uint64_t) &&
              sizeof(ChannelState::partSource) == sizeof(std::uint32_t) &&
              sizeof(ChannelState::partSent) == sizeof(std::uint32_t));

// The part kind a program change after this bank MSB leaves a part of kind
// `now` in, under the source's conventions.
PartKind partKindAfter(const ModuleId& source, PartKind now, int bankMsb, int programByte) {
  switch (partSwitchOf(source, bankMsb, programByte)) {
    case PartSwitch::toRhythm:
      return PartKind::rhythm;
    case PartSwitch::toMelodic:
      return PartKind::melodic;
    case PartSwitch::none:
      break;
  }
  return now;
}

// The loaded entries of the channel's current part kind.
std::span<const ToneEntry> currentTable(const ConversionTables& tables, const ChannelState& state) {
  return state.isRhythm() ? tables.drumKits() : tables.toneEntries();
}

// The bank and program a search looks for.
struct EntryKey {
  std::uint8_t bankMsb, bankLsb, program;
};

// The default bank rule, the one place it is written: a bank value not given
// (unset) is that of the channel's selected entry (`entry`) where it has
// one, else the source maker's default through the [CC CHANGE] rules of
// controllers 0 and 32. Inline: a program change without bank select asks it.
[[gnu::always_inline]] inline EntryKey withDefaultBank(const ConversionTables& tables, bool rhythm,
                                                       const ToneEntry* entry, EntryKey key) {
  if (key.bankLsb == unset) {
    key.bankLsb = entry != nullptr ? entry->srcBankLsb : mapController(tables, ccBankSelectLsb, 0);
  }
  if (key.bankMsb == unset) {
    key.bankMsb = entry != nullptr
                      ? entry->srcBankMsb
                      : mapController(tables, ccBankSelectMsb, defaultBankMsb(tables.source, rhythm));
  }
  return key;
}

// First the exact key; then a looser one: bank LSB and program for a maker-43
// model-0 source (which has no program-only fallback), the program alone for
// every other source and for every drum kit; last, the first catch-all line
// (source program -1, read as 255), whose bank is not compared. The load's
// entry index answers it directly.
[[gnu::always_inline]] inline int findEntry(const ConversionTables& tables, const ModuleId& source,
                                            bool rhythm, const EntryKey& key) {
  return tables.indexes.entries.find(rhythm, matchesBankLsbFirst(source), key.bankMsb, key.bankLsb,
                                     key.program);
}

// A bank or program from the settings as the data byte it becomes: a value of
// 128 or more (a -1 in a settings line reads as 255) would be taken for a
// status byte, so it is limited to 127 like every other data byte.
int dataByte(std::uint8_t value) { return std::min<int>(value, 127); }

// The bank a channel without bank select values takes: its own values where
// they were given, the default bank rule for the others.
[[gnu::always_inline]] inline EntryKey defaultBankOf(const ConversionRun& run, const ChannelState& state) {
  return withDefaultBank(run.tables, state.isRhythm(), selectedEntry(run.tables, state),
                         {state.bankMsb, state.bankLsb, state.program});
}

[[gnu::always_inline]] inline void takeDefaultBank(const ConversionRun& run, ChannelState& state) {
  const EntryKey bank = defaultBankOf(run, state);
  state.bankMsb = bank.bankMsb;
  state.bankLsb = bank.bankLsb;
}

// A selection as the report tells it: the key searched for, the part kind,
// and the entry found, with its settings line.
void recordSelection(ConversionRun& run, int channel, const EntryKey& key, int index) {
  const bool rhythm = run.channels[channel].isRhythm();
  ChannelSelection selection;
  selection.source = {key.bankMsb, key.bankLsb, key.program};
  selection.rhythm = rhythm;
  if (index != noEntry) {
    const ToneEntry& entry = currentTable(run.tables, run.channels[channel])[static_cast<std::size_t>(index)];
    selection.found = true;
    selection.destination = {entry.dstBankMsb, entry.dstBankLsb, entry.dstProgram};
    const auto at = static_cast<std::size_t>(index);
    selection.line = rhythm ? run.tables.records->kitLines[at] : run.tables.records->toneLines[at];
  }
  run.report->recordSelection(channel, selection);
}

// The channel's bank select (its default bank taken) in place of the Cn just
// written. Both messages always go out, so that selectEntry has both value
// bytes to patch.
void writeBankSelect(ConversionRun& run, int channel) {
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  out.stepBack(1);
  std::array<unsigned char, bankSelectLength> bytes;
  storeBankSelect(bytes.data(), channel, dataByte(state.bankMsb), dataByte(state.bankLsb));
  noteBankSelectAt(state, out.tell());
  out.writeBytes(bytes.data(), bytes.size());
}

// What the search for the channel's bank and program (its default bank
// taken) selects: the entry, the program the channel has after it, and the
// data bytes written for the bank select and the program.
[[gnu::always_inline]] inline EntrySelection selectionFor(const ConversionTables& tables, bool rhythm,
                                                          const EntryKey& key) {
  const int index = findEntry(tables, tables.source, rhythm, key);
  if (index == noEntry) {
    // The program passes through; the bank stays as written.
    return {noEntry, key.program, static_cast<std::uint8_t>(dataByte(key.bankMsb)),
            static_cast<std::uint8_t>(dataByte(key.bankLsb)),
            static_cast<std::uint8_t>(dataByte(key.program))};
  }
  const ToneEntry& entry =
      (rhythm ? tables.drumKits() : tables.toneEntries())[static_cast<std::size_t>(index)];
  return {static_cast<std::int16_t>(index), entry.dstProgram,
          static_cast<std::uint8_t>(dataByte(entry.dstBankMsb)),
          static_cast<std::uint8_t>(dataByte(entry.dstBankLsb)),
          static_cast<std::uint8_t>(dataByte(entry.dstProgram))};
}

// A composed write of at most `longest` bytes: straight into the output
// buffer when it has room for them, else through a buffer of its own.
template <std::size_t longest>
class ComposedWrite {
 public:
  explicit ComposedWrite(OutputFile& out) : out_(out) {
    if (out.room() < longest) out.reserve(longest);
    inPlace_ = out.room() >= longest;
    start_ = inPlace_ ? out.cursor() : own_.data();
  }
  unsigned char* start() const { return start_; }
  // The bytes from start() up to `end` are the write.
  void finish(unsigned char* end) {
    if (inPlace_) {
      out_.moveCursor(end);
    } else {
      out_.writeBytes(own_.data(), static_cast<std::size_t>(end - start_));
    }
  }

 private:
  OutputFile& out_;
  std::array<unsigned char, longest> own_;
  bool inPlace_;
  unsigned char* start_;
};

// A selection is written in place of the Cn just written. Before its
// composed write: with `bankPrefix` the Cn is stepped back over (it is
// written again after the bank select); without it the bank select values
// written before are patched to the selection's, where it has an entry.
[[gnu::always_inline]] inline void prepareSelectionWrite(OutputFile& out, const ChannelState& state,
                                                         const EntrySelection& s, bool bankPrefix) {
  if (bankPrefix) {
    out.stepBack(1);
  } else if (s.entryIndex != noEntry) {
    patchByte(out, state.bankMsbPos, s.bankMsbByte);
    patchByte(out, state.bankLsbPos, s.bankLsbByte);
  }
}

// The selection's bytes up to its program data byte at `p`: with
// `bankPrefix` the default bank select messages, their values already the
// selection's, and the Cn again. Returns the byte after them.
[[gnu::always_inline]] inline unsigned char* storeSelection(unsigned char* p, int channel,
                                                            const EntrySelection& s, bool bankPrefix) {
  if (bankPrefix) p = storeBankSelect(p, channel, s.bankMsbByte, s.bankLsbByte);
  *p++ = s.programByte;
  return p;
}

// Selects the entry for the channel's bank and program and writes, in one
// composed write, the program data byte and the entry's part adjustments;
// with `bankPrefix`, the default bank select messages in place of the Cn
// before them, their values already the entry's. The caller brings the
// channel maps up to date. Returns the selection.
[[gnu::always_inline]] inline EntrySelection writeSelection(ConversionRun& run, int channel,
                                                            bool bankPrefix) {
  const ConversionTables& tables = run.tables;
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  const bool rhythm = state.isRhythm();
  const EntryKey key{state.bankMsb, state.bankLsb, state.program};
  const EntrySelection s = selectionFor(tables, rhythm, key);
  state.entryIndex = s.entryIndex;
  state.program = s.program;
  const ToneEntry* entry = s.entryIndex == noEntry
                               ? nullptr
                               : &currentTable(tables, state)[static_cast<std::size_t>(s.entryIndex)];
  if (run.report != nullptr) recordSelection(run, channel, key, s.entryIndex);
  if (entry != nullptr) run.used.record(rhythm, s.entryIndex);

  prepareSelectionWrite(out, state, s, bankPrefix);
  ComposedWrite<8 + 1 + 4 * 4> write(out);
  if (bankPrefix) noteBankSelectAt(state, out.tell());
  unsigned char* p = storeSelection(write.start(), channel, s, bankPrefix);
  if (entry != nullptr) {
    // Most entries adjust nothing, and the module has the values already:
    // then no part controller is written (the values are data bytes).
    std::uint64_t adjusts;
    std::memcpy(&adjusts, entry->partAdjust.data(), sizeof adjusts);
    std::uint32_t source, sent;
    std::memcpy(&source, state.partSource.data(), sizeof source);
    std::memcpy(&sent, state.partSent.data(), sizeof sent);
    const bool nothingToSend = adjusts == 0 && source == sent && (source & 0x80808080u) == 0;
    for (std::size_t k = 0; k < (nothingToSend ? 0 : partControllers.size()); ++k) {
      const std::uint8_t value = partValue(entry->partAdjust[k], state.partSource[k]);
      if (value == state.partSent[k]) continue;  // the module has it already
      state.partSent[k] = value;
      for (const int b :
           {0x00, 0xB0 | channel, static_cast<int>(partControllers[k]), static_cast<int>(value)}) {
        *p++ = static_cast<unsigned char>(b);
      }
    }
  }
  write.finish(p);
  // A bank select applies to the next program change only.
  state.bankMsb = unset;
  state.bankLsb = unset;
  return s;
}

// Whether a selection may be kept (kept_selections.h): it writes no part
// controller on a channel that has its part values.
bool isKeepable(const ConversionTables& tables, bool rhythm, const EntrySelection& s) {
  if (s.entryIndex == noEntry) return true;
  const ToneEntry& entry =
      (rhythm ? tables.drumKits() : tables.toneEntries())[static_cast<std::size_t>(s.entryIndex)];
  std::uint64_t adjusts;
  std::memcpy(&adjusts, entry.partAdjust.data(), sizeof adjusts);
  return adjusts == 0;
}

}  // namespace

ProgramKey selectionKeyOf(const ConversionTables& tables, bool rhythm, std::uint8_t bankMsb,
                          std::uint8_t bankLsb, std::uint8_t program) {
  // A value given goes through its [CC CHANGE] rule, as the control change
  // handler keeps it; that never makes it 255, the mark of a value not given.
  const EntryKey key =
      withDefaultBank(tables, rhythm, nullptr,
                      {bankMsb == unset ? unset : mapController(tables, ccBankSelectMsb, bankMsb),
                       bankLsb == unset ? unset : mapController(tables, ccBankSelectLsb, bankLsb), program});
  return {key.bankMsb, key.bankLsb, key.program};
}

int findEntryFor(const ConversionTables& tables, bool rhythm, const ProgramKey& key) {
  return findEntry(tables, tables.source, rhythm, {key.bankMsb, key.bankLsb, key.program});
}

namespace {

// A program change that no kept selection answers: the selection made, and
// kept where it may be.
[[gnu::noinline]] EventEnd changeProgram(ConversionRun& run, int channel, int programByte) {
  ChannelState& state = run.channels[channel];
  // What the channel maps follow: most program changes leave all of it as it
  // was, and the maps need nothing then.
  const std::int16_t entryBefore = state.entryIndex;
  const bool programWasUnset = state.program == unset;
  state.program = static_cast<std::uint8_t>(programByte);
  const bool defaultBank = state.bankLsb == unset || state.bankMsb == unset;
  if (defaultBank) takeDefaultBank(run, state);
  const PartKind kind = partKindAfter(run.tables.source, state.partKind, state.bankMsb, state.program);
  if (kind == state.partKind) {
    const bool rhythm = state.isRhythm();
    const EntryKey key{state.bankMsb, state.bankLsb, state.program};
    const EntrySelection s = writeSelection(run, channel, defaultBank);
    if (state.entryIndex != entryBefore || programWasUnset != (state.program == unset)) {
      refreshChannelMaps(run, channel);
    }
    if (isKeepable(run.tables, rhythm, s)) {
      std::array<std::uint8_t, KeptSelection::byteCount> bytes;
      storeSelection(bytes.data(), 0, s, true);
      run.selections.keep(rhythm, KeptSelections::bankKey(key.bankMsb, key.bankLsb), key.program, s, bytes,
                          noteRoutesOf(run, channel));
    }
    return EventEnd::statusBroken;
  }
  // The part changes kind: its set-up messages come between the bank select
  // and the program change.
  if (defaultBank) writeBankSelect(run, channel);  // the default bank is taken above
  state.partKind = kind;
  emitPartMode(run, channel);
  writeSelection(run, channel, false);
  refreshChannelMaps(run, channel);
  if (leftOutValuesPending(run, channel)) emitLeftOutValues(run, channel);  // it leaves the merge
  return EventEnd::statusBroken;
}

}  // namespace

void startSelections(ConversionRun& run) {
  std::array<std::uint32_t, 2> withoutEntry{};
  for (const bool rhythm : {false, true}) {
    const ProgramKey key = selectionKeyOf(run.tables, rhythm, unset, unset, 0);
    withoutEntry[rhythm ? 1 : 0] = KeptSelections::bankKey(key.bankMsb, key.bankLsb);
  }
  run.selections.startLoad(run.report == nullptr && !run.maps.mergeRhythm, run.tables, withoutEntry);
}

// The events written here break the source's running status.
EventEnd handleProgramChange(ConversionRun& run, int channel, int programByte) {
  if (writeKeptProgramChange(run, channel, programByte)) return EventEnd::statusBroken;
  return changeProgram(run, channel, programByte);
}

void emitDefaultBank(ConversionRun& run, int channel) {
  takeDefaultBank(run, run.channels[channel]);
  writeBankSelect(run, channel);
}

void selectEntrySilently(ConversionRun& run, int channel) {
  ChannelState& state = run.channels[channel];
  if (state.program == unset) state.program = 0;
  const bool rhythm = state.isRhythm();
  const EntryKey key = defaultBankOf(run, state);
  const int index = findEntry(run.tables, run.tables.source, rhythm, key);
  if (run.report != nullptr) recordSelection(run, channel, key, index);
  // No entry found is an answer too: an index kept from before may be of
  // the other part kind's table.
  state.entryIndex = static_cast<std::int16_t>(index);
  if (index != noEntry) run.used.record(rhythm, index);
  refreshChannelMaps(run, channel);
}

void selectEntry(ConversionRun& run, int channel) {
  writeSelection(run, channel, false);
  refreshChannelMaps(run, channel);
}

namespace {

// The part takes the kind the map names (0: melodic). A part already of that
// kind keeps its state, and its maps with it. A part that changes kind has
// no entry until it selects one: the index it held is into the other table.
// True when the kind changes: the channel maps are then behind its state.
bool takePartKind(ChannelState& state, int map) {
  const PartKind kind = map == 0 ? PartKind::melodic : PartKind::rhythm;
  if (state.partKind == kind) return false;
  state.partKind = kind;
  state.entryIndex = noEntry;
  return true;
}

}  // namespace

void takeRhythmPartMessage(ConversionRun& run, int channel, int map) {
  ChannelState& state = run.channels[channel];
  if (!takePartKind(state, map)) return;
  refreshChannelMaps(run, channel);
  // A part that leaves the merge without a program change after it (for
  // a GS destination) has no set-up to send its left-out values after:
  // the next program change sends its part controllers.
  if (!rhythmMessageNeedsProgramChange(run.tables.destination)) state.leftOut = LeftOutValues{};
}

namespace {

// A kept set-up that found the channel as it is now, written again: its
// bytes (a fixed copy where the output buffer has room for the longest),
// and the channel left as the set-up left it, with the note routes kept
// with it (with the rhythm merge a channel's maps are more than its note
// routes: they are made again). With `mapsBehind` the channel maps follow
// whatever the set-up leaves.
void writeKeptSetUp(ConversionRun& run, int channel, const PartSetUp& kept, bool mapsBehind) {
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  if (out.room() < PartSetUp::longest) out.reserve(PartSetUp::longest);
  const std::int64_t start = out.tell();
  if (out.room() >= PartSetUp::longest) {
    std::memcpy(out.cursor(), kept.bytes.data(), PartSetUp::longest);
    out.moveCursor(out.cursor() + kept.length);
  } else {
    out.writeBytes(kept.bytes.data(), kept.length);
  }
  const bool mapsFollow = mapsBehind || state.entryIndex != kept.entryIndex ||
                          (state.program == unset) != (kept.program == unset);
  state.program = kept.program;
  state.entryIndex = kept.entryIndex;
  state.partSent = kept.partSent;
  state.bankMsbPos = start + kept.bankMsbAt;
  state.bankLsbPos = start + kept.bankLsbAt;
  if (!mapsFollow) return;
  if (run.maps.mergeRhythm) {
    refreshChannelMaps(run, channel);
  } else {
    takeNoteRoutes(run, channel, kept.routes);
  }
}

// A set-up made anew: the program change, the destination's part message,
// the default bank where the part has no bank select, program 0 where it
// has no program, and the entry's selection. A `keepable` one is made with
// room for the longest in the output buffer and kept, found `from` the
// channel's state, when its bytes lie there whole and it wrote its own bank
// select (as one that starts without bank select values does). Not inline:
// most set-ups are written again from a kept one.
[[gnu::noinline]] void writeNewSetUp(ConversionRun& run, int channel, bool keepable,
                                     const PartSetUp::From& from) {
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  if (keepable) out.reserve(PartSetUp::longest);
  const std::int64_t start = out.tell();
  const unsigned char* const startAt = out.cursor();
  const bool inBuffer = keepable && out.room() >= PartSetUp::longest;
  out.writeBytes(0x00, 0xC0 | channel);
  emitPartMode(run, channel);
  if (state.bankLsb == unset || state.bankMsb == unset) emitDefaultBank(run, channel);
  if (state.program == unset) state.program = 0;
  selectEntry(run, channel);
  const std::int64_t length = out.tell() - start;
  if (!inBuffer || out.positionAt(startAt) != start || out.cursor() - startAt != length ||
      length > static_cast<std::int64_t>(PartSetUp::longest) || state.bankMsbPos < start ||
      state.bankLsbPos < start) {
    return;
  }
  PartSetUp kept;
  kept.from = from;
  kept.program = state.program;
  kept.entryIndex = state.entryIndex;
  kept.partSent = state.partSent;
  kept.routes = noteRoutesOf(run, channel);  // selectEntry made them
  kept.bankMsbAt = static_cast<std::uint8_t>(state.bankMsbPos - start);
  kept.bankLsbAt = static_cast<std::uint8_t>(state.bankLsbPos - start);
  kept.length = static_cast<std::uint8_t>(length);
  std::memcpy(kept.bytes.data(), startAt, static_cast<std::size_t>(length));
  run.setUps.keep(channel, kept);
}

}  // namespace

// The part takes its kind first, as takeRhythmPartMessage has it. A part
// that the message merges into channel 10 takes its kit without a message
// of its own: its program changes are left out of the merge. Another gets a
// set-up, written again from a kept one that found its channel as it is
// now, or made anew. Every way brings the channel maps up to date, so that
// a part that changes kind has them made once, after its set-up; with the
// merge, whose routes tell what the part is, they follow the kind first. A
// part that leaves the merge with it gets its left-out values after it.
void appendPartProgramChange(ConversionRun& run, int channel, int map) {
  ChannelState& state = run.channels[channel];
  bool mapsBehind = takePartKind(state, map);
  if (mapsBehind && run.maps.mergeRhythm) {
    refreshChannelMaps(run, channel);
    mapsBehind = false;
  }
  if (isMergedStatus(run.maps, 0xC0 | channel)) {
    selectEntrySilently(run, channel);
    return;
  }
  // Only a set-up that starts without bank select values can be kept: every
  // byte it patches is then its own. (A GS destination's set-up, which no
  // rhythm-part message asks for, would also read channel 10's program.)
  const bool keepable = run.report == nullptr && state.bankMsb == unset && state.bankLsb == unset &&
                        rhythmMessageNeedsProgramChange(run.tables.destination);
  const PartSetUp::From from = PartSetUps::fromOf(state);
  const PartSetUp* kept = keepable ? run.setUps.find(channel, from) : nullptr;
  if (kept != nullptr) {
    writeKeptSetUp(run, channel, *kept, mapsBehind);
  } else {
    writeNewSetUp(run, channel, keepable, from);  // selectEntry makes the maps
  }
  if (leftOutValuesPending(run, channel)) emitLeftOutValues(run, channel);
}

}  // namespace tonewarp
