// src/mapping/module_rules.h
// What the module families do differently, asked in one place: how a
// program change switches a part between melodic and rhythm on the source,
// the bank a part takes without bank select, the reset a destination gets and
// its bytes, the part set-up message a destination gets, which destination
// tones fold their high notes, whether a destination takes controllers
// 71..74 as NRPNs, and whether a GS rhythm-part message needs a program
// change after it. The handlers and the exclusive rewriter ask these; none
// of them compares maker codes itself.
// Everything here is a pure function of the modules the settings name.
#pragma once

#include <array>
#include <cstdint>

#include "mapping/channel_state.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

// What a program change does to a part under the source's conventions.
enum class PartSwitch : std::uint8_t { toMelodic, toRhythm, none };

// Maker 42: what this bank MSB and program make of a part on the model.
PartSwitch korgPartSwitch(std::uint8_t model, int bankMsb, int program);

// General MIDI level 2: bank MSB 120 selects a rhythm part and 121 a melodic
// one (its LSB the variation), on any channel.
constexpr int gm2RhythmBank = 120;
constexpr int gm2MelodicBank = 121;

// Makers 42 and 43 and General MIDI level 2 switch parts by bank MSB (and
// program); every other source only through the settings and GS rhythm-part
// messages. A GM2 program change after a bank other than 120 and 121 leaves
// the part as it is. (Inline, as the rules below: a program change asks them
// every time.)
inline PartSwitch partSwitchOf(const ModuleId& source, int bankMsb, int program) {
  if (source.maker == makerXg) return bankMsb == 127 ? PartSwitch::toRhythm : PartSwitch::toMelodic;
  if (source.maker == makerKorg) return korgPartSwitch(source.model, bankMsb, program);
  if (isGm2(source)) {
    if (bankMsb == gm2RhythmBank) return PartSwitch::toRhythm;
    if (bankMsb == gm2MelodicBank) return PartSwitch::toMelodic;
  }
  return PartSwitch::none;
}

// The bank MSB a channel without bank select and without a selected entry gets.
inline int defaultBankMsb(const ModuleId& source, bool rhythm) {
  if (source.maker == makerKorg) return rhythm ? 62 : 56;
  if (source.maker == makerXg) return rhythm ? 127 : 0;
  if (isGm2(source)) return rhythm ? gm2RhythmBank : gm2MelodicBank;
  return 0;
}

// Whether a search for a melodic tone that finds no exact bank match tries
// the bank LSB and program before the program alone (a maker-43 model-0 source).
inline bool matchesBankLsbFirst(const ModuleId& source) {
  return source.maker == makerXg && source.model == 0;
}

// Whether the destination tone (its bank MSB and program) has its notes above
// 65 folded down by whole octaves into 54..65: some maker-42 destinations,
// unless the source is of maker 42 too.
bool needsOctaveFold(const ModuleId& source, const ModuleId& destination, int dstBankMsb, int dstProgram);

// A General MIDI destination plays drums on channel 10 only, so the rhythm
// parts of other channels are merged into it; General MIDI level 2 plays a
// rhythm part on any channel (bank MSB 120) and keeps them apart.
inline bool playsRhythmOnChannel10Only(const ModuleId& destination) {
  return destination.maker == makerGm && !isGm2(destination);
}

// The message that sets a part up on the destination when it becomes a part
// of `kind`: GS "use for rhythm part" for maker 41, the XG part mode (drum
// parts only) for maker 43, the maker's own part mode for maker 42. None
// when the source is of the destination's maker (the file speaks its
// dialect already), for General MIDI, and for General MIDI level 2, where
// the entry's bank select MSB 120 or 121 sets the part up.
enum class PartSetUpMessage : std::uint8_t { none, gsRhythmPart, xgDrumPart, korgPartMode };
PartSetUpMessage partSetUpFor(const ModuleId& source, const ModuleId& destination, PartKind kind);

// A maker-41 destination takes controllers 71..74 as NRPNs.
bool takesSoundControllersAsNrpn(const ModuleId& destination);
// A maker-41 source's sound controller NRPNs become controllers 71..74 for
// another destination.
bool soundNrpnsBecomeControllers(const ModuleId& source, const ModuleId& destination);

// After a GS rhythm-part message, a destination other than GS needs a program
// change on the part's channel to set the part up its own way. Inline: every
// rhythm-part message asks it.
inline bool rhythmMessageNeedsProgramChange(const ModuleId& destination) {
  return destination.maker != makerGs;
}

// The resets the exclusive rewriter recognises, in its order.
enum class ResetKind { gsReset, gsModel1Reset, xgSystemOn, gmSystemOn, gm2SystemOn };
constexpr int resetKindCount = 5;

// The reset a destination gets: XG System On for XG, the GS reset of its
// model for GS, GM2 System On for General MIDI level 2, GM System On for
// every other. A GM2 destination gets no part set-up message either: the
// bank select MSB 120 or 121 of the entry sets its part up (emitPartMode).
ResetKind resetKindFor(const ModuleId& destination);

// Whether GM2 System On counts as a reset: only where the source or the
// destination is General MIDI level 2; between other modules it is copied.
inline bool recognisesGm2Reset(const ModuleId& source, const ModuleId& destination) {
  return isGm2(source) || isGm2(destination);
}

// The bytes after F0 and the length byte of each reset message.
constexpr std::array<std::uint8_t, 10> gsResetBody = {0x41, 0x10, 0x42, 0x12, 0x40,
                                                      0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr std::array<std::uint8_t, 10> gsModel1ResetBody = {0x41, 0x10, 0x42, 0x12, 0x00,
                                                            0x00, 0x7F, 0x00, 0x01, 0xF7};
constexpr std::array<std::uint8_t, 5> gmSystemOnBody = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr std::array<std::uint8_t, 5> gm2SystemOnBody = {0x7E, 0x7F, 0x09, 0x03, 0xF7};
constexpr std::array<std::uint8_t, 8> xgSystemOnBody = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The GS checksum of a message whose address and data bytes add up to `sum`:
// the value that makes the sum with it a multiple of 128.
constexpr int gsChecksum(int sum) { return (128 - sum % 128) % 128; }

}  // namespace tonewarp
