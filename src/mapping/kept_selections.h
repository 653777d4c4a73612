// src/mapping/kept_selections.h
// KeptSelections: the selections that program changes made, kept by what
// decides them, so that a program change that asks what an earlier one asked
// is answered from here: no search, and the channel maps are not made again.
// A selection reads the part kind, the bank searched for (given, or the
// default bank rule's) and the program, and the tables of the load; it gives
// the entry, the channel's program after it, the bank select values and
// program data byte written, and the note routes of the channel maps
// (channel_maps.h). One is kept per part kind and program, for the bank last
// searched for with them. Beside them, what every program change of the load
// asks: the bank a channel without bank select searches for, per part kind
// and selected entry (the entry's source bank; without entry, the load's).
// Only selections that write no part controller are kept (no entry, or one
// that adjusts none), none while a report is recorded (it records each
// selection; a run's report is set before its first load) or rhythm parts
// are merged (the maps of a merged channel are more than its note routes),
// and all are forgotten when the channel maps are made for a load (the routes
// point into them). The entry of a kept selection was recorded as used when
// it was first made, and the used entries are forgotten only with it. The
// entry selection of program_change.h is the one writer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "mapping/channel_maps.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

// What a selection leaves and writes.
struct EntrySelection {
  std::int16_t entryIndex;                             // noEntry: no entry found
  std::uint8_t program;                                // the channel's program after it
  std::uint8_t bankMsbByte, bankLsbByte, programByte;  // the data bytes written
};

struct KeptSelection {
  static constexpr std::size_t byteCount = 9;
  std::uint32_t bank = 0;   // KeptSelections::bankKey of the bank searched for; 0: none kept
  std::int16_t entryIndex;  // as EntrySelection's
  std::uint8_t program;
  // What it writes after a default bank: its bank select and program
  // change, B0 00 M 00 20 L 00 C0 P, for channel 0 (the values of a bank
  // select given are patched to M and L).
  std::array<std::uint8_t, byteCount> bytes;
  ChannelMaps::NoteRoutes routes;
};

class KeptSelections {
 public:
  // A bank searched for, as one word that is never 0.
  static constexpr std::uint32_t bankKey(std::uint8_t bankMsb, std::uint8_t bankLsb) {
    return std::uint32_t{1} << 16 | std::uint32_t{bankLsb} << 8 | bankMsb;
  }

  // Forgets every selection, for a load of `tables` whose selections are
  // kept or not, and takes what its program changes ask: the bank (a
  // bankKey) searched for without entry, per part kind.
  void startLoad(bool keeping, const ConversionTables& tables, std::array<std::uint32_t, 2> withoutEntry) {
    for (auto& kind : kept_->selections) {
      for (KeptSelection& kept : kind) kept.bank = 0;
    }
    keeping_ = keeping;
    for (const bool rhythm : {false, true}) {
      const std::span<const ToneEntry> entries = rhythm ? tables.drumKits() : tables.toneEntries();
      DefaultBanks& d = kept_->banks[rhythm ? 1 : 0];
      d.count = static_cast<unsigned>(entries.size()) + 1;
      d.bank[0] = withoutEntry[rhythm ? 1 : 0];
      for (std::size_t i = 0; i < entries.size(); ++i) {
        d.bank[i + 1] = bankKey(entries[i].srcBankMsb, entries[i].srcBankLsb);
      }
    }
  }
  bool keeping() const { return keeping_; }
  // The bank a channel of this part kind without bank select searches for
  // when its selected entry is `entryIndex` (as selectedEntry reads it: the
  // entry's source bank, or the load's bank without entry where the index
  // is noEntry or lies outside the table's loaded entries).
  std::uint32_t defaultBank(bool rhythm, int entryIndex) const {
    const DefaultBanks& d = kept_->banks[rhythm ? 1 : 0];
    const auto i = static_cast<unsigned>(entryIndex + 1);
    return d.bank[i < d.count ? i : 0];
  }

  // The selection kept for this search, or null.
  const KeptSelection* find(bool rhythm, std::uint32_t bank, std::uint8_t program) const {
    const KeptSelection& kept = kept_->selections[rhythm ? 1 : 0][program];
    return kept.bank == bank ? &kept : nullptr;
  }
  // Keeps a selection for this search, in place of the one kept for another
  // bank; nothing while selections are not kept.
  void keep(bool rhythm, std::uint32_t bank, std::uint8_t program, const EntrySelection& selection,
            const std::array<std::uint8_t, KeptSelection::byteCount>& bytes,
            const ChannelMaps::NoteRoutes& routes) {
    if (keeping_) {
      kept_->selections[rhythm ? 1 : 0][program] = {bank, selection.entryIndex, selection.program, bytes,
                                                    routes};
    }
  }

 private:
  // Per part kind: at 0 the bank without entry, at i + 1 entry i's; the
  // first `count` hold the load's.
  struct DefaultBanks {
    unsigned count = 1;
    std::array<std::uint32_t, ConversionTables::toneCapacity + 1> bank{};
  };
  static_assert(ConversionTables::drumKitCapacity <= ConversionTables::toneCapacity);
  // Per part kind (melodic, rhythm): the selections per program, and the
  // default banks; on the heap, as they take 32 KiB (a conversion's run
  // lives on the stack).
  struct Kept {
    std::array<std::array<KeptSelection, 256>, 2> selections;
    std::array<DefaultBanks, 2> banks;
  };
  // Default-initialised, not zeroed: each slot's bank starts 0, none kept.
  std::unique_ptr<Kept> kept_{new Kept};
  bool keeping_ = false;
};

}  // namespace tonewarp
