// tests/mapping/handler_rig.h
// HandlerRig: one ConversionRun over files in a TempDir, for calling a channel
// message handler directly with tables and channel state that the test sets up
// itself (a settings load would reset the channel state, and a selected entry
// with it). The test fills the tables, sets the channel, and then calls the
// handler once through call(), which plays the event loop's part: the event's
// delta time and status byte are already written, and the input holds the
// bytes the handler reads. Before it, the tables go through the builder that
// ends every settings load, and the channel maps are made, as after a load.
// A rig serves one call.
#pragma once

#include <gtest/gtest.h>

#include "mapping/conversion_run.h"
#include "mapping/map_builder.h"
#include "support/conversion.h"

namespace tonewarp {

class HandlerRig {
 public:
  explicit HandlerRig(const ConvertOptions& options = {}) : run(tables_, options) {
    if (!storage_.obtain()) ADD_FAILURE() << "no record storage";
    resetTables(tables_);
    resetChannels(run.channels, tables_);
    releasePedals(run.held);
    if (!run.output.create(dir_.file("out.mid"))) ADD_FAILURE() << "cannot create the output";
  }

  ConversionTables& tables() { return tables_; }
  ChannelState& channel(int n) { return run.channels[n]; }
  // The channel as after a program change that selected entry `index` (of its
  // part kind's table, which need not hold it).
  void select(int n, std::int16_t index) {
    run.channels[n].entryIndex = index;
    run.channels[n].program = 0;
  }

  ToneEntry& addTone(const ToneEntry& tone = {}) {
    tables_.records->toneEntries[tables_.toneCount] = tone;
    return tables_.records->toneEntries[tables_.toneCount++];
  }
  DrumKitEntry& addKit(const DrumKitEntry& kit = {}) {
    tables_.records->drumKits[tables_.drumKitCount] = kit;
    return tables_.records->drumKits[tables_.drumKitCount++];
  }
  void addDrumNote(int kit, const DrumNoteEntry& note) {
    tables_.drumNotes[kit][tables_.noteCount[kit]++] = note;
  }

  // `head` is what the event loop wrote before the handler: the delta time and,
  // when it holds one more byte than the delta time, the status byte
  // (statusWritten is set from that). `input` holds the bytes the handler
  // reads. Returns every byte written, head included.
  template <typename Handler>
  Bytes call(const Bytes& head, int deltaLength, const Bytes& input, Handler handler) {
    writeFile(dir_.file("in.mid"), input);
    if (!run.input.open(dir_.file("in.mid"))) ADD_FAILURE() << "cannot open the input";
    for (const std::uint8_t b : head) run.output.putByte(b);
    statusWritten = static_cast<int>(head.size()) > deltaLength;
    buildLoadIndexes(tables_);
    prepareChannelMaps(run);
    handler(run);
    run.output.close();
    return readFile(dir_.file("out.mid"));
  }

 private:
  TempDir dir_;
  ConversionTables tables_;
  RecordStorage storage_{tables_};

 public:
  ConversionRun run;
  bool statusWritten = false;  // the head that call() wrote holds the status byte
};

}  // namespace tonewarp
