// src/mapping/rhythm_merge.h
// The rhythm merge: with /jv, and for a General MIDI destination that the
// settings name in [DESTINATION] (General MIDI plays drums on channel 10
// only; not General MIDI level 2, which plays them on any channel) unless
// --no-merge-rhythm, every rhythm part on another channel plays through
// channel 10. Its notes and key pressure go to channel 10, each mapped by
// the part's own kit; its channel-wide messages (control changes, RPN and
// NRPN data among them, program changes, pitch bend and channel pressure)
// are left out, so that a merged part never sets the volume, pan or effects
// of the whole kit. A left-out message still tells the part's own state what
// it says: bank select and program change choose its kit, and a program
// change that makes it a normal part again is kept, on its own channel,
// since the part leaves the merge with it. What a part must have again when
// it leaves the merge (by that program change, or by a GS rhythm-part message
// and the program change appended to it) is kept in its state and sent after
// that program change: the part controllers, expression, modulation, the
// pitch bend range and the RPN or NRPN selection. A GS destination gets no
// program change after the message: the part's next program change sends
// its part controllers. The rest of what was left out (NRPN data, other
// controllers, pitch bend, channel pressure) is lost.
// Whether a status is merged comes from the run's channel maps (statusOut).
#pragma once

#include "mapping/conversion_run.h"

namespace tonewarp {

// Whether the run merges rhythm parts under its options and the tables loaded.
bool mergesRhythm(const ConversionRun& run);

// Whether an event of this status (0x80..0xEF, as read) belongs to a merged part.
inline bool isMergedStatus(const ChannelMaps& maps, int status) {
  return maps.statusOut[static_cast<std::size_t>(status)] != status;
}
// Whether such an event is left out (its kind is channel-wide), not merged.
constexpr bool isLeftOutKind(int status) { return (status & 0xF0) >= 0xB0; }

// A left-out message of a merged part: on entry its delta time and its own
// status byte are written and `dataByte1` is read. Reads the rest of the
// event and keeps what it tells the part's state; the event is to be taken
// back (`dropped`), but a program change that makes the part normal again
// stays as its handler wrote it.
EventEnd handleLeftOutMessage(ConversionRun& run, int status, int dataByte1);

// After the last event of the set-up that takes a part out of the merge (a
// program change, delta 0 events after it): writes, delta 0, what the part's
// left-out messages said that the module does not have, and forgets it.
void emitLeftOutValues(ConversionRun& run, int channel);

// Whether a part that is not merged has left-out values to send: after the
// set-up of a part that left the merge.
inline bool leftOutValuesPending(const ConversionRun& run, int channel) {
  return run.channels[channel].leftOut.pending && !isMergedStatus(run.maps, 0xC0 | channel);
}

}  // namespace tonewarp
