// src/settings/conversion_tables.h
// ConversionTables, the in-memory form of one loaded settings file. One
// instance lives for the whole run inside the converter's state; resetTables
// puts it into its starting state at every settings load, and the reader fills
// it. Once loaded the tables are read-only: a conversion takes them `const`,
// and what it changes (the entries it used, whether it took the title, the
// exclusive values it captured) is kept by the floor that changes it. The 960 tone and 42
// drum kit records are the only storage obtained per input file:
// RecordStorage holds them for one conversion and gives them back at its end.
// Every table has a fixed capacity and a count beside it; entries at and beyond
// the count are never read. Lookups walk the filled part front to back, and the
// first match wins. The running state of the channels is not kept here: it
// belongs to the mapping of channel messages (mapping/channel_state.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/curves.h"
#include "settings/load_indexes.h"

namespace tonewarp {

constexpr std::uint8_t unset = 255;      // 8-bit field: nothing given yet
constexpr std::int16_t noEntry = -1;     // index: none
constexpr std::int32_t noPosition = -1;  // output position: none

// Maker codes as written in the settings file.
constexpr std::uint8_t makerGs = 41;
constexpr std::uint8_t makerKorg = 42;
constexpr std::uint8_t makerXg = 43;
constexpr std::uint8_t makerGm = 126;

// The order of the four part controllers in every four-value field:
// volume, pan, reverb send, chorus send.
constexpr std::array<std::uint8_t, 4> partControllers = {7, 10, 91, 93};

struct ModuleId {
  std::uint8_t maker = makerGm;
  std::uint8_t model = 0;
};

// General MIDI level 2 is maker 126 with model 2, a family of its own; every
// other model of maker 126 is plain General MIDI (level 1).
constexpr std::uint8_t modelGm2 = 2;
constexpr bool isGm2(const ModuleId& module) { return module.maker == makerGm && module.model == modelGm2; }

// One TONE line of [ADJUST] or "(DRUM" line of [DRUMS]. A partAdjust value
// below 1000 is added to the incoming controller value; 1000 or more sets it to
// the value minus 1000. A tone's keyShift below 1000 is added to every note,
// 1000 or more fixes the note; a kit's keyShift is always added.
struct ToneEntry {
  std::uint8_t srcBankMsb = 0, srcBankLsb = 0, srcProgram = 0;
  std::uint8_t dstBankMsb = 0, dstBankLsb = 0, dstProgram = 0;
  std::int16_t keyShift = 0;
  std::array<std::int16_t, 4> partAdjust{};  // in partControllers order
};
using DrumKitEntry = ToneEntry;

// The value a part controller takes from an entry's partAdjust and the value
// it comes from: 1000 or more sets it, less is added; limited to 0..127.
inline std::uint8_t partValue(std::int32_t adjust, std::int32_t source) {
  constexpr std::int32_t absoluteAdjust = 1000;
  std::int32_t value = adjust >= absoluteAdjust ? adjust - absoluteAdjust : source + adjust;
  clampValue(value, 0, 127);
  return static_cast<std::uint8_t>(value);
}

struct DrumNoteEntry {  // one NOTE line under a kit
  std::uint8_t srcNote = 0;
  std::int8_t velocityAdjust = 0;
  std::uint8_t dstNote = 0;
};

struct CcRule {  // one line of [CC CHANGE]
  std::uint8_t controller = 0;
  std::int16_t rate = 0, offset = 0;  // rate in percent; offset added after scaling
  std::uint8_t curve = 0;             // 0..7
};

struct ParamRule {  // one line of [NRPN CHANGE] or [RPN CHANGE]
  std::uint8_t paramMsb = 0, paramLsb = 0;
  std::int16_t rate = 0, offset = 0;
  std::uint8_t curve = 0;
};

// A cell of an exclusive row: a literal byte 0x00..0xFF, a wildcard code
// 256..271, or the end mark. A row ends at its first end mark.
constexpr std::uint16_t cellEndMark = 0x0FFF;
constexpr std::uint16_t firstCode = 256;
constexpr std::uint16_t checksumCode = 271;
constexpr int exclusiveCells = 47;
constexpr int exclusiveLineCells = 32;  // a settings line fills at most these

struct ExclusiveRule {
  std::array<std::uint16_t, exclusiveCells> pattern;
  std::array<std::uint16_t, exclusiveCells> replacement;
};

// The transform of one wildcard code (slot index = code - 256). The byte a
// code last captured is no part of the tables: the exclusive rewriter keeps
// it, from one file to the next.
struct ExcValueSlot {
  std::int16_t rate = 100, offset = 0;
  std::uint8_t curve = 0;
};

struct RecordBlock {
  static constexpr int toneCapacity = LoadIndexes::toneCapacity;        // 960
  static constexpr int drumKitCapacity = LoadIndexes::drumKitCapacity;  // 42
  std::array<ToneEntry, toneCapacity> toneEntries;
  std::array<DrumKitEntry, drumKitCapacity> drumKits;
  // The settings file's line of each entry, from 1: what a report names.
  std::array<std::uint32_t, toneCapacity> toneLines;
  std::array<std::uint32_t, drumKitCapacity> kitLines;
};

// Where the tables keep their tone and kit records: empty, or holding the
// block a RecordStorage obtained for one conversion. Copying tables copies the
// records into the block the copy already holds, and never obtains one, so
// that a settings file read once can be copied into each conversion's tables
// (a copy without a block of its own gets no records).
class RecordSlot {
 public:
  RecordSlot() = default;
  RecordSlot(const RecordSlot&) {}
  RecordSlot& operator=(const RecordSlot& other) {
    if (block_ && other.block_ && this != &other) *block_ = *other.block_;
    return *this;
  }
  explicit operator bool() const { return block_ != nullptr; }
  RecordBlock* operator->() const { return block_.get(); }
  RecordBlock& operator*() const { return *block_; }
  void reset(RecordBlock* block = nullptr) { block_.reset(block); }
  bool operator==(std::nullptr_t) const { return block_ == nullptr; }

 private:
  std::unique_ptr<RecordBlock> block_;
};

struct ConversionTables {
  static constexpr int toneCapacity = RecordBlock::toneCapacity;
  static constexpr int drumKitCapacity = RecordBlock::drumKitCapacity;
  static constexpr int noteCapacity = 96;  // per kit
  static constexpr int ccRuleCapacity = 96;
  static constexpr int nrpnRuleCapacity = 96;
  static constexpr int rpnRuleCapacity = 8;
  static constexpr int exclusiveRuleCapacity = 128;
  static constexpr int excValueSlotCount = 16;
  static constexpr int titleCapacity = 70;  // 69 characters and the terminator

  ModuleId source, destination;

  // The tone and kit records: present while a RecordStorage holds them.
  RecordSlot records;
  std::int16_t toneCount = 0;
  std::int16_t drumKitCount = 0;

  std::array<std::array<DrumNoteEntry, noteCapacity>, drumKitCapacity> drumNotes{};
  std::array<std::int16_t, drumKitCapacity> noteCount{};

  std::array<CcRule, ccRuleCapacity> ccRules{};
  std::int16_t ccRuleCount = 0;
  std::array<ParamRule, nrpnRuleCapacity> nrpnRules{};
  std::int16_t nrpnRuleCount = 0;
  std::array<ParamRule, rpnRuleCapacity> rpnRules{};
  std::int16_t rpnRuleCount = 0;
  std::array<ExclusiveRule, exclusiveRuleCapacity> exclusiveRules{};
  std::array<std::uint32_t, exclusiveRuleCapacity> exclusiveRuleLines{};  // of each rule's replacement line
  std::int16_t exclusiveRuleCount = 0;
  std::array<ExcValueSlot, excValueSlotCount> excValueSlots{};

  std::array<std::uint8_t, 16> voiceReserve{};  // voiceReserve[0] == 255: no [VOICE RESERVE]
  std::int16_t tempoRate = 100, tempoOffset = 0;
  std::int16_t velocityRate = 100, velocityOffset = 0;
  std::uint16_t velocityCurve = 0;
  // The [TITLE] text with the line end of its settings line (CR LF or LF), at
  // most 69 characters. Whether a conversion has taken it is the rewriter's.
  std::string title;
  // Set by a [SOURCE] line (of a maker other than 127): channel 10 starts as a
  // rhythm part, as it does on every module the settings name.
  bool channel10IsRhythm = false;
  // Set by a [DESTINATION] line. A file without one converts for the default
  // destination (General MIDI) as it always did: its rhythm parts are merged
  // into channel 10 only when /jv asks for it.
  bool destinationNamed = false;

  // Derived from the tables above at the end of every load (load_indexes.h).
  LoadIndexes indexes;

  // The load these tables were last copied from (copyLoadedTables), while no
  // other load has been made into them since; empty otherwise.
  std::weak_ptr<const ConversionTables> copiedFrom;

  std::span<ToneEntry> toneEntries() {
    return {records->toneEntries.data(), static_cast<std::size_t>(toneCount)};
  }
  std::span<DrumKitEntry> drumKits() {
    return {records->drumKits.data(), static_cast<std::size_t>(drumKitCount)};
  }
  std::span<const ToneEntry> toneEntries() const {
    return {records->toneEntries.data(), static_cast<std::size_t>(toneCount)};
  }
  std::span<const DrumKitEntry> drumKits() const {
    return {records->drumKits.data(), static_cast<std::size_t>(drumKitCount)};
  }
  std::span<const DrumNoteEntry> notesOfKit(int kit) const {
    return {drumNotes[kit].data(), static_cast<std::size_t>(noteCount[kit])};
  }
};

// The tables of a load made once (`from`) as those of a load of the same
// file into `to`, which holds record storage: every table and index. A
// conversion writes nothing into its tables, so when `to` was last copied
// from `from` (and loaded nothing else since), only the tone and kit records
// are copied again: each conversion holds them afresh.
void copyLoadedTables(ConversionTables& to, const std::shared_ptr<const ConversionTables>& from);

// Puts the tables into their starting state; the indexes are left to the
// builder. The tone and kit records are reset only when storage for them is
// held.
void resetTables(ConversionTables& tables);

// The [TITLE] text without the line end of its settings line: CR LF, a lone
// LF, or the CR that is left when the cut to 69 characters split a CR LF.
std::string_view titleText(const ConversionTables& tables);

// Holds the tone and drum kit records of `tables` for one conversion: obtained
// by obtain(), given back when the RecordStorage goes out of scope.
class RecordStorage {
 public:
  explicit RecordStorage(ConversionTables& tables) : tables_(tables) {}
  ~RecordStorage() { releaseRecords(); }
  RecordStorage(const RecordStorage&) = delete;
  RecordStorage& operator=(const RecordStorage&) = delete;

  bool obtain();          // false when the storage cannot be had
  void releaseRecords();  // gives the storage back; the counts become 0

 private:
  ConversionTables& tables_;
};

}  // namespace tonewarp
