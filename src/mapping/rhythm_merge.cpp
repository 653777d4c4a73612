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
    case 0xB: {
      // Only bank select is followed: it chooses the kit of the part's next
      // program change. The rest (the pedal, the selectors) has no effect
      // once its data entries and controllers are left out.
      const std::uint8_t kind = dataByte1 < 128 ? run.maps.controllerKind[static_cast<std::size_t>(dataByte1)]
                                                : std::uint8_t{plainController};
      if (kind == bankMsbController || kind == bankLsbController) {
        handleControlChange(run, channel, dataByte1, true);
      } else {
        run.input.getByte();
      }
      if (counts != nullptr) ++counts->controlChanges;
      break;
    }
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

}  // namespace tonewarp
