// src/mapping/program_change.cpp
#include "mapping/program_change.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "mapping/control_change.h"
#include "mapping/map_builder.h"
#include "mapping/module_rules.h"
#include "mapping/part_messages.h"
#include "mapping/rhythm_merge.h"

namespace tonewarp {

namespace {

static_assert(sizeof(ToneEntry::partAdjust) == sizeof(std::uint64_t) &&
              sizeof(ChannelState::partSource) == sizeof(std::uint32_t) &&
              sizeof(ChannelState::partSent) == sizeof(std::uint32_t));

constexpr int ccBankSelectMsb = 0;
constexpr int ccBankSelectLsb = 32;

// The loaded entries of the channel's current part kind.
std::span<const ToneEntry> currentTable(const ConversionTables& tables, const ChannelState& state) {
  return state.isRhythm() ? tables.drumKits() : tables.toneEntries();
}

// The part kind the program change leaves the channel in.
PartKind partKindAfter(const ModuleId& source, const ChannelState& state, int programByte) {
  switch (partSwitchOf(source, state.bankMsb, programByte)) {
    case PartSwitch::toRhythm:
      return PartKind::rhythm;
    case PartSwitch::toMelodic:
      return PartKind::melodic;
    case PartSwitch::none:
      break;
  }
  return state.partKind;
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

// Overwrites a value byte written earlier, possibly in an earlier track.
void patchByte(OutputFile& out, std::int64_t position, int value) {
  if (position < 0 || position >= out.end()) return;
  out.patch(position, value);
}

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

// The value bytes of the bank select messages written in front of a program
// change (Bn 00 M 00 20 L 00 Cn), from the byte after the Cn stepped back over.
constexpr int bankMsbOffset = 2;
constexpr int bankLsbOffset = 5;

// Bn 00 M 00 20 L 00 Cn at `p`, a byte at a time (the compiler stores the
// constants as they are), starting at output position `at`: the channel
// remembers where its value bytes are, for selectEntry to patch. Returns the
// byte after it.
[[gnu::always_inline]] inline unsigned char* storeBankSelect(unsigned char* p, ChannelState& state,
                                                             int channel, std::int64_t at, int msb, int lsb) {
  p[0] = static_cast<unsigned char>(0xB0 | channel);
  p[1] = ccBankSelectMsb;
  p[bankMsbOffset] = static_cast<unsigned char>(msb);
  p[3] = 0x00;
  p[4] = ccBankSelectLsb;
  p[bankLsbOffset] = static_cast<unsigned char>(lsb);
  p[6] = 0x00;
  p[7] = static_cast<unsigned char>(0xC0 | channel);
  state.bankMsbPos = at + bankMsbOffset;
  state.bankLsbPos = at + bankLsbOffset;
  return p + 8;
}

// The channel's bank select (its default bank taken) in place of the Cn just
// written. Both messages always go out, so that selectEntry has both value
// bytes to patch.
void writeBankSelect(ConversionRun& run, int channel) {
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  out.stepBack(1);
  std::array<unsigned char, 8> bytes;
  storeBankSelect(bytes.data(), state, channel, out.tell(), dataByte(state.bankMsb), dataByte(state.bankLsb));
  out.writeBytes(bytes.data(), bytes.size());
}

// Selects the entry for the channel's bank and program and writes, in one
// composed write, the program data byte and the entry's part adjustments;
// with `bankPrefix`, the default bank select messages in place of the Cn
// before them, their values already the entry's. The caller brings the
// channel maps up to date.
[[gnu::always_inline]] inline void writeSelection(ConversionRun& run, int channel, bool bankPrefix) {
  const ConversionTables& tables = run.tables;
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  const bool rhythm = state.isRhythm();
  const std::span<const ToneEntry> table = currentTable(tables, state);
  const int index = findEntry(tables, tables.source, rhythm, {state.bankMsb, state.bankLsb, state.program});
  state.entryIndex = static_cast<std::int16_t>(index);
  const ToneEntry* entry = index == noEntry ? nullptr : &table[static_cast<std::size_t>(index)];
  if (run.report != nullptr)
    recordSelection(run, channel, {state.bankMsb, state.bankLsb, state.program}, index);

  if (!bankPrefix && entry != nullptr) {
    patchByte(out, state.bankMsbPos, dataByte(entry->dstBankMsb));
    patchByte(out, state.bankLsbPos, dataByte(entry->dstBankLsb));
  }
  if (bankPrefix) out.stepBack(1);  // the Cn, written again after the bank select
  // The bytes go straight into the output buffer when it has room for the
  // longest such message, else through a buffer of their own.
  constexpr std::size_t longest = 8 + 1 + 4 * 4;
  std::array<std::uint8_t, longest> own;
  if (out.room() < longest) out.reserve(longest);
  const bool inPlace = out.room() >= longest;
  unsigned char* const start = inPlace ? out.cursor() : own.data();
  unsigned char* p = start;
  if (bankPrefix) {
    p = storeBankSelect(p, state, channel, out.tell(),
                        dataByte(entry != nullptr ? entry->dstBankMsb : state.bankMsb),
                        dataByte(entry != nullptr ? entry->dstBankLsb : state.bankLsb));
  }
  if (entry == nullptr) {
    *p++ = static_cast<unsigned char>(dataByte(state.program));  // passes through; the bank stays as written
  } else {
    run.used.record(rhythm, index);
    state.program = entry->dstProgram;
    *p++ = static_cast<unsigned char>(dataByte(entry->dstProgram));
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
  if (inPlace) {
    out.moveCursor(p);
  } else {
    out.writeBytes(own.data(), static_cast<std::size_t>(p - start));
  }
  // A bank select applies to the next program change only.
  state.bankMsb = unset;
  state.bankLsb = unset;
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

EventEnd handleProgramChange(ConversionRun& run, int channel, int programByte) {
  ChannelState& state = run.channels[channel];
  // What the channel maps follow: most program changes leave all of it as it
  // was, and the maps need nothing then.
  const std::int16_t entryBefore = state.entryIndex;
  const bool programWasUnset = state.program == unset;
  state.program = static_cast<std::uint8_t>(programByte);
  const bool defaultBank = state.bankLsb == unset || state.bankMsb == unset;
  if (defaultBank) takeDefaultBank(run, state);
  // The events written here break the source's running status.
  const PartKind kind = partKindAfter(run.tables.source, state, state.program);
  if (kind == state.partKind) {
    writeSelection(run, channel, defaultBank);
    if (state.entryIndex != entryBefore || programWasUnset != (state.program == unset)) {
      refreshChannelMaps(run, channel);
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

// A part already of that kind keeps its maps as they are: they follow its
// state, which the message leaves as it was. A part that changes kind has
// no entry until it selects one: the index it held is into the other table.
bool takeRhythmPartMessage(ConversionRun& run, int channel, int map) {
  const PartKind kind = map == 0 ? PartKind::melodic : PartKind::rhythm;
  ChannelState& state = run.channels[channel];
  const bool programChangeFollows = rhythmMessageNeedsProgramChange(run.tables.destination);
  if (state.partKind != kind) {
    state.partKind = kind;
    state.entryIndex = noEntry;
    refreshChannelMaps(run, channel);
    // A part that leaves the merge without a program change after it (for
    // a GS destination) has no set-up to send its left-out values after:
    // the next program change sends its part controllers.
    if (!programChangeFollows) state.leftOut = LeftOutValues{};
  }
  return programChangeFollows;
}

namespace {

// A kept set-up that found the channel as it is now, written again: its
// bytes (a fixed copy where the output buffer has room for the longest),
// and the channel left as the set-up left it.
void writeKeptSetUp(ConversionRun& run, int channel, const PartSetUp& kept) {
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  out.reserve(PartSetUp::longest);
  const std::int64_t start = out.tell();
  if (out.room() >= PartSetUp::longest) {
    std::memcpy(out.cursor(), kept.bytes.data(), PartSetUp::longest);
    out.moveCursor(out.cursor() + kept.length);
  } else {
    out.writeBytes(kept.bytes.data(), kept.length);
  }
  const bool mapsFollow =
      state.entryIndex != kept.entryIndex || (state.program == unset) != (kept.program == unset);
  state.program = kept.program;
  state.entryIndex = kept.entryIndex;
  state.partSent = kept.partSent;
  if (kept.bankMsbAt >= 0) state.bankMsbPos = start + kept.bankMsbAt;
  if (kept.bankLsbAt >= 0) state.bankLsbPos = start + kept.bankLsbAt;
  if (mapsFollow) refreshChannelMaps(run, channel);
}

// A set-up made anew: the program change, the destination's part message,
// the default bank where the part has no bank select, program 0 where it
// has no program, and the entry's selection. A `keepable` one is made with
// room for the longest in the output buffer and kept, found `from` the
// channel's state, when its bytes lie there whole.
void writeNewSetUp(ConversionRun& run, int channel, bool keepable, const PartSetUp::From& from) {
  ChannelState& state = run.channels[channel];
  OutputFile& out = run.output;
  if (keepable) out.reserve(PartSetUp::longest);
  const std::int64_t start = out.tell();
  const unsigned char* const startAt = out.cursor();
  const bool inBuffer = keepable && out.room() >= PartSetUp::longest;
  const std::int64_t msbBefore = state.bankMsbPos, lsbBefore = state.bankLsbPos;
  out.writeBytes(0x00, 0xC0 | channel);
  emitPartMode(run, channel);
  if (state.bankLsb == unset || state.bankMsb == unset) emitDefaultBank(run, channel);
  if (state.program == unset) state.program = 0;
  selectEntry(run, channel);
  const std::int64_t length = out.tell() - start;
  if (!inBuffer || out.positionAt(startAt) != start || out.cursor() - startAt != length ||
      length > static_cast<std::int64_t>(PartSetUp::longest)) {
    return;
  }
  PartSetUp kept;
  kept.from = from;
  kept.program = state.program;
  kept.entryIndex = state.entryIndex;
  kept.partSent = state.partSent;
  // A position the set-up did not write stays as it was (-1 here).
  kept.bankMsbAt = state.bankMsbPos == msbBefore ? -1 : state.bankMsbPos - start;
  kept.bankLsbAt = state.bankLsbPos == lsbBefore ? -1 : state.bankLsbPos - start;
  kept.length = static_cast<std::uint8_t>(length);
  std::memcpy(kept.bytes.data(), startAt, static_cast<std::size_t>(length));
  run.setUps.keep(channel, kept);
}

}  // namespace

// A part that the message merges into channel 10 takes its kit without a
// message of its own: its program changes are left out of the merge.
// Another gets a set-up, written again from a kept one that found its
// channel as it is now, or made anew. A part that leaves the merge with it
// gets its left-out values after it.
void appendPartProgramChange(ConversionRun& run, int channel) {
  if (isMergedStatus(run.maps, 0xC0 | channel)) {
    selectEntrySilently(run, channel);
    return;
  }
  const ChannelState& state = run.channels[channel];
  // Only a set-up that starts without bank select values can be kept: every
  // byte it patches is then its own. (A GS destination's set-up, which no
  // rhythm-part message asks for, would also read channel 10's program.)
  const bool keepable = run.report == nullptr && state.bankMsb == unset && state.bankLsb == unset &&
                        rhythmMessageNeedsProgramChange(run.tables.destination);
  const PartSetUp::From from = PartSetUps::fromOf(state);
  const PartSetUp* kept = keepable ? run.setUps.find(channel, from) : nullptr;
  if (kept != nullptr) {
    writeKeptSetUp(run, channel, *kept);
  } else {
    writeNewSetUp(run, channel, keepable, from);
  }
  if (leftOutValuesPending(run, channel)) emitLeftOutValues(run, channel);
}

}  // namespace tonewarp
