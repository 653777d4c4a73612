// src/mapping/rhythm_merge.cpp
#include "mapping/rhythm_merge.h"

#include "mapping/control_change.h"
#include "mapping/program_change.h"

namespace tonewarp {

bool mergesRhythm(const ConversionRun& run) {
  if (run.options.mergeRhythmToCh10) return true;
  // Only a destination the file names: a file without [DESTINATION] keeps
  // its rhythm parts apart, as it did before General MIDI merged them.
  return run.tables.destinationNamed && playsRhythmOnChannel10Only(run.tables.destination) &&
         !run.options.keepRhythmApart;
}

namespace {

constexpr int ccModulation = 1;
constexpr int ccDataEntry = 6;
constexpr int ccExpression = 11;
constexpr int ccNrpnLsb = 98;
constexpr int ccNrpnMsb = 99;
constexpr int ccRpnLsb = 100;
constexpr int ccRpnMsb = 101;

// A left-out control change of a merged part, its first data byte read. Bank
// select is handled as ever (it chooses the kit of the part's next program
// change; its bytes go with the event). The part controllers, expression,
// modulation, the selectors and the data entry of RPN 0/0 are kept for the
// part's leaving the merge; anything else has no effect once left out.
void keepLeftOutControlChange(ConversionRun& run, int channel, int controller) {
  const std::uint8_t kind = controller < 128 ? run.maps.controllerKind[static_cast<std::size_t>(controller)]
                                             : std::uint8_t{plainController};
  if (kind == bankMsbController || kind == bankLsbController) {
    handleControlChange(run, channel, controller, true);
    return;
  }
  const int value = run.input.getByte() & 0xFF;  // the end of input reads as 255
  const std::uint8_t m = mapController(run.tables, controller, value);
  if (m >= 128) return;  // the input has ended
  ChannelState& state = run.channels[channel];
  LeftOutValues& kept = state.leftOut;
  // The song's selection: the module's, until the part selects anew.
  ParameterSelection& song = kept.selection;
  if (!kept.selected) song = selectionOf(state);
  switch (kind) {
    case volumeController:
    case panController:
    case reverbController:
    case chorusController:
      state.partSource[static_cast<std::size_t>(partIndexOf(kind))] = m;
      break;
    case dataEntryController:
      if (song.rpnMsb != 0 || song.rpnLsb != 0) return;
      kept.bendRange = static_cast<std::uint8_t>(dataEntryValue(run.tables, song, m));
      break;
    case nrpnLsbController:
    case nrpnMsbController:
    case rpnLsbController:
    case rpnMsbController:
      takeSelector(song, kind, m);  // as handleControlChange keeps them
      kept.selected = true;
      break;
    default:
      if (controller == ccExpression) {
        kept.expression = m;
      } else if (controller == ccModulation) {
        kept.modulation = m;
      } else {
        return;
      }
      break;
  }
  kept.pending = true;
}

void writeControlChange(OutputFile& out, int channel, int controller, int value) {
  out.writeBytes(0x00, 0xB0 | channel, controller, value);
}

// The bank select values written for a left-out event are taken back with it:
// a later program change must not patch bytes that are no longer there.
void forgetPositionsFrom(ChannelState& state, std::int64_t from) {
  if (state.bankMsbPos >= from) state.bankMsbPos = noPosition;
  if (state.bankLsbPos >= from) state.bankLsbPos = noPosition;
}

}  // namespace

EventEnd handleLeftOutMessage(ConversionRun& run, int status, int dataByte1) {
  const int channel = status & 0x0F;
  ChannelState& state = run.channels[channel];
  const std::int64_t start = run.output.tell();
  ConversionReport::MergedPart* counts =
      run.report != nullptr ? &run.report->mergedParts[static_cast<std::size_t>(channel)] : nullptr;
  switch (status >> 4) {
    case 0xB:
      keepLeftOutControlChange(run, channel, dataByte1);
      if (counts != nullptr) ++counts->controlChanges;
      break;
    case 0xC: {
      // The part's kit follows the program change, though channel 10 keeps
      // its own; part controller values that were not sent stay unsent.
      const std::array<std::uint8_t, 4> sent = state.partSent;
      const EventEnd end = handleProgramChange(run, channel, dataByte1);
      if (!isMergedStatus(run.maps, status)) return end;  // a normal part again: kept
      state.partSent = sent;
      if (counts != nullptr) ++counts->programChanges;
      break;
    }
    case 0xD:
      if (counts != nullptr) ++counts->channelPressure;
      break;
    default:  // 0xE, pitch bend
      run.input.getByte();
      if (counts != nullptr) ++counts->pitchBends;
      break;
  }
  forgetPositionsFrom(state, start);
  return EventEnd::dropped;
}

// The part controllers first, each as the selected entry adjusts it (as it
// came without one), where the module does not have it; then expression,
// modulation and the bend range (selecting RPN 0/0 where the module has
// another selection); last the selection the song made while the part was
// merged, where the module has another.
void emitLeftOutValues(ConversionRun& run, int channel) {
  ChannelState& state = run.channels[channel];
  const LeftOutValues kept = state.leftOut;
  state.leftOut = LeftOutValues{};
  OutputFile& out = run.output;
  const ToneEntry* entry = selectedEntry(run.tables, state);
  for (std::size_t k = 0; k < partControllers.size(); ++k) {
    const std::uint8_t value = partValue(entry != nullptr ? entry->partAdjust[k] : 0, state.partSource[k]);
    if (value == state.partSent[k]) continue;
    state.partSent[k] = value;
    writeControlChange(out, channel, partControllers[k], value);
  }
  if (kept.expression != unset) writeControlChange(out, channel, ccExpression, kept.expression);
  if (kept.modulation != unset) writeControlChange(out, channel, ccModulation, kept.modulation);
  if (kept.bendRange != unset) {
    if (state.rpnMsb != 0 || state.rpnLsb != 0) {
      writeControlChange(out, channel, ccRpnMsb, 0);
      writeControlChange(out, channel, ccRpnLsb, 0);
      state.rpnMsb = state.rpnLsb = 0;
      state.nrpnMsb = state.nrpnLsb = unset;
    }
    writeControlChange(out, channel, ccDataEntry, kept.bendRange);
  }
  if (!kept.selected || selectionOf(state) == kept.selection) return;
  const ParameterSelection& song = kept.selection;
  if (song.rpnMsb != unset) writeControlChange(out, channel, ccRpnMsb, song.rpnMsb);
  if (song.nrpnMsb != unset) writeControlChange(out, channel, ccNrpnMsb, song.nrpnMsb);
  if (song.rpnLsb != unset) writeControlChange(out, channel, ccRpnLsb, song.rpnLsb);
  if (song.nrpnLsb != unset) writeControlChange(out, channel, ccNrpnLsb, song.nrpnLsb);
  state.nrpnMsb = song.nrpnMsb;
  state.nrpnLsb = song.nrpnLsb;
  state.rpnMsb = song.rpnMsb;
  state.rpnLsb = song.rpnLsb;
}

}  // namespace tonewarp
