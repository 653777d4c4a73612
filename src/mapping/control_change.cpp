// src/mapping/control_change.cpp
#include "mapping/control_change.h"

#include <array>

#include "mapping/map_builder.h"
#include "mapping/module_rules.h"
#include "mapping/pedal.h"
#include "mapping/program_change.h"

namespace tonewarp {

namespace {

constexpr int ccDataEntry = 6;
constexpr int ccNrpnLsb = 98;
constexpr int ccNrpnMsb = 99;

// Controllers 71..74 and the NRPNs (MSB 1) that a maker-41 module uses for them:
// timbre (brightness 1/20, resonance 1/21) and envelope (attack 1/63, decay
// 1/64, release 1/66). 1/65 is no parameter of GS or XG modules.
struct SoundControllerNrpn {
  std::uint8_t controller;
  std::uint8_t nrpnLsb;
};
constexpr std::uint8_t soundControllerNrpnMsb = 1;
constexpr std::array<SoundControllerNrpn, 4> soundControllerNrpn = {{
    {71, 0x21},
    {72, 0x66},
    {73, 0x63},
    {74, 0x20},
}};

const SoundControllerNrpn* soundControllerOf(int controller) {
  for (const SoundControllerNrpn& pair : soundControllerNrpn) {
    if (pair.controller == controller) return &pair;
  }
  return nullptr;
}

const SoundControllerNrpn* soundControllerForNrpn(std::uint8_t msb, std::uint8_t lsb) {
  if (msb != soundControllerNrpnMsb) return nullptr;
  for (const SoundControllerNrpn& pair : soundControllerNrpn) {
    if (pair.nrpnLsb == lsb) return &pair;
  }
  return nullptr;
}

// The first rule of `rules` for the parameter (msb, lsb), or none.
template <std::size_t N>
const ParamRule* findParamRule(const std::array<ParamRule, N>& rules, std::int16_t count, std::uint8_t msb,
                               std::uint8_t lsb) {
  for (std::int16_t i = 0; i < count; ++i) {
    if (rules[i].paramMsb == msb && rules[i].paramLsb == lsb) return &rules[i];
  }
  return nullptr;
}

}  // namespace

int dataEntryValue(const ConversionTables& tables, const ParameterSelection& selection, int value) {
  if (const ParamRule* rule =
          findParamRule(tables.rpnRules, tables.rpnRuleCount, selection.rpnMsb, selection.rpnLsb)) {
    value = ruleValue(*rule, value);
  }
  if (const ParamRule* rule =
          findParamRule(tables.nrpnRules, tables.nrpnRuleCount, selection.nrpnMsb, selection.nrpnLsb)) {
    value = ruleValue(*rule, value);
  }
  return value;
}

namespace {

// Data entry, through dataEntryValue. A maker-41 source's sound controller
// NRPNs become controllers 71..74 for another destination, but only where a
// rule claims the NRPN.
void writeDataEntry(ConversionRun& run, const ChannelState& channel, int value) {
  const ConversionTables& tables = run.tables;
  int controller = ccDataEntry;
  if (soundNrpnsBecomeControllers(tables.source, tables.destination) &&
      findParamRule(tables.nrpnRules, tables.nrpnRuleCount, channel.nrpnMsb, channel.nrpnLsb) != nullptr) {
    if (const SoundControllerNrpn* pair = soundControllerForNrpn(channel.nrpnMsb, channel.nrpnLsb)) {
      controller = pair->controller;
    }
  }
  run.output.writeBytes(controller, dataEntryValue(tables, selectionOf(channel), value));
}

// A maker-41 destination takes controllers 71..74 as NRPNs; the selector is
// written only when the channel's NRPN selection points elsewhere.
void writeSoundControllerNrpn(ConversionRun& run, ChannelState& channel, const SoundControllerNrpn& pair,
                              int value) {
  if (channel.nrpnMsb == soundControllerNrpnMsb && channel.nrpnLsb == pair.nrpnLsb) {
    run.output.writeBytes(ccDataEntry, value);
    return;
  }
  channel.nrpnMsb = soundControllerNrpnMsb;
  channel.nrpnLsb = pair.nrpnLsb;
  run.output.writeBytes(ccNrpnMsb, soundControllerNrpnMsb, 0x00, ccNrpnLsb, pair.nrpnLsb, 0x00, ccDataEntry,
                        value);
}

// An NRPN of MSB 0x18..0x1F edits one drum instrument of a rhythm part (its
// pitch, level, pan, effects), named by the LSB: the note number. Where the
// part's kit moves that note, the edit goes with it.
constexpr bool isDrumInstrumentMsb(std::uint8_t msb) { return msb >= 0x18 && msb <= 0x1F; }
bool editsDrumInstrument(const ChannelState& channel, std::uint8_t msb) {
  return channel.isRhythm() && isDrumInstrumentMsb(msb);
}

// The note that a drum instrument NRPN's LSB becomes: the channel's note
// map at that note. A rhythm part that has had no program change takes its
// kit now, as at its first note.
int drumInstrumentNote(ConversionRun& run, int channelNumber, int note) {
  if (note >= 128) return note;
  if (run.channels[channelNumber].program == unset) selectEntrySilently(run, channelNumber);
  return noteMapOf(run, channelNumber).note[static_cast<std::size_t>(note)];
}

// An NRPN LSB, mapped when it names a drum instrument.
void writeNrpnLsb(ConversionRun& run, int channelNumber, std::uint8_t m) {
  ChannelState& channel = run.channels[channelNumber];
  takeSelector(channel, nrpnLsbController, m);
  int written = m;
  if (editsDrumInstrument(channel, channel.nrpnMsb)) {
    written = drumInstrumentNote(run, channelNumber, m);
    if (run.report != nullptr && written != m) ++run.report->drumEditsMoved;
  }
  run.output.writeBytes(ccNrpnLsb, written);
}

// An NRPN MSB. When it turns an LSB sent before it into a drum instrument
// that the kit moves (or back into a plain parameter), the LSB follows it
// again, in running status.
void writeNrpnMsb(ConversionRun& run, int channelNumber, std::uint8_t m) {
  ChannelState& channel = run.channels[channelNumber];
  const bool wasDrum = editsDrumInstrument(channel, channel.nrpnMsb);
  takeSelector(channel, nrpnMsbController, m);
  run.output.writeBytes(ccNrpnMsb, m);
  const bool isDrum = editsDrumInstrument(channel, m);
  if (wasDrum == isDrum || channel.nrpnLsb >= 128) return;
  const int mapped = drumInstrumentNote(run, channelNumber, channel.nrpnLsb);
  if (mapped == channel.nrpnLsb) return;
  if (run.report != nullptr && isDrum) ++run.report->drumEditsMoved;
  run.output.writeBytes(0x00, ccNrpnLsb, isDrum ? mapped : channel.nrpnLsb);
}

// A bank select MSB (`msb`) or LSB with value `m` whose value byte is written
// at `position`. /b (`exchange`): an LSB that came before its MSB is taken for
// the MSB and the other way round. Only the values change; the positions
// still point at the bytes of controllers 0 and 32, where the program change
// patches them.
void recordBankSelect(ChannelState& channel, bool msb, std::uint8_t m, std::int64_t position, bool exchange) {
  if (!msb) {
    channel.bankLsbPos = position;
    channel.bankLsb = m;
    return;
  }
  channel.bankMsbPos = position;
  channel.bankMsb = m;
  if (exchange && channel.bankLsb != unset) {
    channel.bankMsb = channel.bankLsb;
    channel.bankLsb = m;
  }
}

}  // namespace

std::uint8_t adjustPartController(ConversionRun& run, int value, int channelNumber, int k) {
  ChannelState& channel = run.channels[channelNumber];
  const ToneEntry* entry = selectedEntry(run.tables, channel);
  // Without an entry, the value as it is (an adjustment of 0).
  const std::uint8_t r =
      partValue(entry != nullptr ? entry->partAdjust[static_cast<std::size_t>(k)] : 0, value);
  channel.partSource[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
  channel.partSent[static_cast<std::size_t>(k)] = r;
  return r;
}

void handleControlChange(ConversionRun& run, int channelNumber, int controller, bool statusWritten) {
  const int value = run.input.getByte() & 0xFF;  // the end of input reads as 255
  // Every controller passes its [CC CHANGE] rule first; nothing below sees the
  // source value.
  const std::uint8_t m = mapController(run.tables, controller, value);
  ChannelState& channel = run.channels[channelNumber];
  OutputFile& out = run.output;

  const std::uint8_t kind = controller < 128 ? run.maps.controllerKind[static_cast<std::size_t>(controller)]
                                             : std::uint8_t{plainController};
  switch (kind) {
    case bankMsbController:
    case bankLsbController:
      out.putByte(controller);
      recordBankSelect(channel, kind == bankMsbController, m, out.tell(), run.options.bankSelectException);
      out.putByte(m);
      return;
    case volumeController:
    case panController:
    case reverbController:
    case chorusController:
      out.writeBytes(controller, adjustPartController(run, m, channelNumber, partIndexOf(kind)));
      return;
    case dataEntryController:
      writeDataEntry(run, channel, m);
      return;
    case sustainPedalController:
      convertPedal(run, channelNumber, m, statusWritten);
      return;
    // Each selector clears the selector of the other kind at the same position (takeSelector).
    case nrpnLsbController:
      writeNrpnLsb(run, channelNumber, m);
      return;
    case nrpnMsbController:
      writeNrpnMsb(run, channelNumber, m);
      return;
    case rpnLsbController:
    case rpnMsbController:
      takeSelector(channel, kind, m);
      break;
    case soundController:
      writeSoundControllerNrpn(run, channel, *soundControllerOf(controller), m);
      return;
    default:
      break;
  }
  out.writeBytes(controller, m);
}

}  // namespace tonewarp
