// src/rewriter/module_messages.cpp
#include "rewriter/module_messages.h"

#include <array>

#include "rewriter/reset_messages.h"

namespace tonewarp {

namespace {

using enum MessageKind;
// Sorts exclusive messages and bank numbers into message kinds, and gives each kind its code,
// text, family and strength from one table. classifyExclusive picks a helper by the maker ID in
// the first byte; the helper goes on by model, command and address, with a length test ahead of
// each byte it reads. Most resets also pass through resetOf, which gives those the converter would
// not replace a kind of mere part strength. That strength is what the family decision weighs, so a
// change of a table row changes which family a song is given.
constexpr ModuleFamily none = ModuleFamily::unknown;

// In MessageKind order.
constexpr std::array<MessageInfo, messageKindCount> infos = {{
    {"gs-reset", "GS reset", ModuleFamily::gs, EvidenceStrength::reset},
    {"gs-mode-set", "GS System Mode Set", ModuleFamily::gs, EvidenceStrength::reset},
    {"xg-on", "XG System On", ModuleFamily::xg, EvidenceStrength::reset},
    {"xg-reset", "XG All Parameter Reset", ModuleFamily::xg, EvidenceStrength::reset},
    {"gm-on", "GM System On", ModuleFamily::gm, EvidenceStrength::reset},
    {"gm2-on", "GM2 System On", ModuleFamily::gm2, EvidenceStrength::reset},
    {"korg-mode", "maker-42 mode change", ModuleFamily::korg, EvidenceStrength::reset},
    {"maker41-16h", "maker-41 model-16h data set", ModuleFamily::maker41Model16, EvidenceStrength::reset},
    {"gs-reset-inexact", "GS reset of another device, checksum or mode", ModuleFamily::gs,
     EvidenceStrength::part},
    {"xg-on-inexact", "XG System On of another device", ModuleFamily::xg, EvidenceStrength::part},
    {"gm-on-inexact", "GM System On of another device", ModuleFamily::gm, EvidenceStrength::part},
    {"gm2-on-inexact", "GM2 System On of another device", ModuleFamily::gm2, EvidenceStrength::part},
    {"gs-rhythm-part", "GS use for rhythm part", ModuleFamily::gs, EvidenceStrength::part},
    {"gs-part", "GS part parameter", ModuleFamily::gs, EvidenceStrength::part},
    {"gs-system", "GS system or common parameter", ModuleFamily::gs, EvidenceStrength::part},
    {"gs-drum-setup", "GS drum set-up", ModuleFamily::gs, EvidenceStrength::part},
    {"gs-display", "GS display message", ModuleFamily::gs, EvidenceStrength::part},
    {"gs-other", "other GS message", ModuleFamily::gs, EvidenceStrength::part},
    {"xg-system", "XG system parameter", ModuleFamily::xg, EvidenceStrength::part},
    {"xg-effect", "XG effect parameter", ModuleFamily::xg, EvidenceStrength::part},
    {"xg-part", "XG part parameter", ModuleFamily::xg, EvidenceStrength::part},
    {"xg-drum-setup", "XG drum set-up", ModuleFamily::xg, EvidenceStrength::part},
    {"xg-display", "XG display message", ModuleFamily::xg, EvidenceStrength::part},
    {"xg-other", "other XG message", ModuleFamily::xg, EvidenceStrength::part},
    {"korg-parameter", "maker-42 parameter change", ModuleFamily::korg, EvidenceStrength::part},
    {"korg-other", "other maker-42 message", ModuleFamily::korg, EvidenceStrength::part},
    {"bank-gs", "bank MSB 1-47 (GS variation)", ModuleFamily::gs, EvidenceStrength::bank},
    {"bank-korg", "bank MSB 56 or 62 (maker 42)", ModuleFamily::korg, EvidenceStrength::bank},
    {"bank-xg", "bank MSB 64 or 127 (XG)", ModuleFamily::xg, EvidenceStrength::bank},
    {"bank-gm2", "bank MSB 120 or 121 (GM2)", ModuleFamily::gm2, EvidenceStrength::bank},
    {"gm-off", "GM System Off", none, EvidenceStrength::none},
    {"universal", "universal non-real-time message", none, EvidenceStrength::none},
    {"universal-realtime", "universal real-time message", none, EvidenceStrength::none},
    {"other", "other exclusive message", none, EvidenceStrength::none},
}};

constexpr std::uint8_t makerGsId = 0x41, makerKorgId = 0x42, makerXgId = 0x43;
constexpr std::uint8_t universalNonRealTimeId = 0x7E, universalRealTimeId = 0x7F;
// 0x42 is both a maker ID and the GS model; only the position, byte 0 or byte 2, tells them apart.
constexpr std::uint8_t gsModel = 0x42, gsDisplayModel = 0x45, model16 = 0x16, xgModel = 0x4C;
constexpr std::uint8_t dataSet = 0x12;  // the maker-41 command that sets data

// GS part byte 1x: 10 is channel 9, 11..19 channels 0..8, 1A..1F channels 10..15.
std::uint8_t gsPartChannel(std::uint8_t partByte) {
  // Only the low four bits count, so the 2x and 4x addresses of gsDataSet work too: 0x10 gives 9,
  // 0x25 gives 4 and 0x4B gives 11.
  const int x = partByte & 0x0F;
  return static_cast<std::uint8_t>(x == 0 ? 9 : (x <= 9 ? x - 1 : x));
}

// Whether the converter replaces the reset that `b` begins with (GM2 System
// On taken as a reset, as it is for a GM2 source or destination).
bool exact(std::span<const std::uint8_t> b) {
  return recogniseReset(b.data(), static_cast<std::int32_t>(b.size()), true).found;
}

// The kind of a reset: itself when the converter replaces it, else its inexact kind.
ExclusiveMessage resetOf(std::span<const std::uint8_t> b, MessageKind kind, MessageKind inexact) {
  return {exact(b) ? kind : inexact};
}

// 41 dd 42 12 a1 a2 a3 [data]: a data set of a GS module, by its address.
ExclusiveMessage gsDataSet(std::span<const std::uint8_t> b) {
  // Maker, device, model, command and three address bytes make seven; anything shorter has no
  // whole address to go by.
  if (b.size() < 7) return {gsOther};
  const std::uint8_t a1 = b[4], a2 = b[5], a3 = b[6];
  const bool zeroData = b.size() > 7 && b[7] == 0x00;
  // Both reset tests come before the general 40 0x case, which would otherwise take 40 00 7F as
  // gsSystem. With data other than 00, that address does end there.
  if (a1 == 0x40 && a2 == 0x00 && a3 == 0x7F && zeroData) return resetOf(b, gsReset, gsResetInexact);
  if (a1 == 0x00 && a2 == 0x00 && a3 == 0x7F && b.size() > 7 && b[7] <= 0x01)
    return resetOf(b, gsModeSet, gsResetInexact);
  if (a1 == 0x40) {
    // Has to precede the next line, which matches every 40 1x address: 40 11 15 is gsRhythmPart on
    // channel 0, while 40 11 16 is gsPart on the same channel.
    if ((a2 & 0xF0) == 0x10 && a3 == 0x15) return {gsRhythmPart, gsPartChannel(a2)};
    if ((a2 & 0xF0) == 0x10 || (a2 & 0xF0) == 0x20 || (a2 & 0xF0) == 0x40) return {gsPart, gsPartChannel(a2)};
    if (a2 <= 0x0F) return {gsSystem};
  }
  if (a1 == 0x41) return {gsDrumSetup};
  // These addresses count as part parameters, but no channel is worked out for them.
  if (a1 >= 0x50 && a1 <= 0x5F) return {gsPart};
  return {gsOther};
}

ExclusiveMessage rolandMessage(std::span<const std::uint8_t> b) {
  if (b.size() < 3) return {otherExclusive};
  // With the GS model even a body of three bytes, or one with another command, is evidence for GS.
  // The models below count only with the data set command; without it the message speaks for no
  // family.
  if (b[2] == gsModel) return b.size() > 3 && b[3] == dataSet ? gsDataSet(b) : ExclusiveMessage{gsOther};
  if (b.size() < 4 || b[3] != dataSet) return {otherExclusive};
  if (b[2] == gsDisplayModel) return {gsDisplay};
  if (b[2] == model16) return {maker41Model16Data};
  return {otherExclusive};
}

// 43 1n 4C a1 a2 a3 [data]: an XG parameter change, by its address; 43 0n 4C
// (a bulk dump) and 43 3n 4C (a request) are other XG messages.
ExclusiveMessage yamahaMessage(std::span<const std::uint8_t> b) {
  if (b.size() < 3 || b[2] != xgModel) return {otherExclusive};
  // The length test makes sure that b[3], the first address byte, can be read below.
  if ((b[1] & 0xF0) != 0x10 || b.size() < 4) return {xgOther};
  const std::uint8_t a1 = b[3];
  if (a1 == 0x00) {
    // 43 10 4C 00 00 7E 00 is System On. The size is tested first because b[6] is the seventh
    // byte; a shorter body at address 00 falls through to xgSystem.
    if (b.size() >= 7 && b[4] == 0x00 && b[6] == 0x00 && b[5] == 0x7E)
      return resetOf(b, xgSystemOn, xgSystemOnInexact);
    // Unlike System On, this does not go through resetOf, so it has reset strength with any device
    // number n in 43 1n.
    if (b.size() >= 7 && b[4] == 0x00 && b[6] == 0x00 && b[5] == 0x7F) return {xgAllParameterReset};
    return {xgSystem};
  }
  if (a1 == 0x02 || a1 == 0x03) return {xgEffect};
  if (a1 == 0x06 || a1 == 0x07) return {xgDisplay};
  if (a1 == 0x08) {
    // The byte after 08 is the part number. Parts 0 to 15 are reported as the channel; a higher
    // one, or a body that ends before it, still counts as xgPart but names no channel.
    const bool named = b.size() > 4 && b[4] < 16;
    return {xgPart, named ? b[4] : noChannel};
  }
  if (a1 == 0x0A) return {xgPart};
  if ((a1 & 0xF0) == 0x30) return {xgDrumSetup};
  return {xgOther};
}

ExclusiveMessage korgMessage(std::span<const std::uint8_t> b) {
  // The byte after 3n, b[2], is not looked at, so the same function byte counts whatever stands
  // there. A body that is too short or of another form is korgOther, which still has part
  // strength.
  if (b.size() < 4 || (b[1] & 0xF0) != 0x30) return {korgOther};
  if (b[3] == 0x4E) return {korgMode};
  if (b[3] == 0x41) return {korgParameter};
  return {korgOther};
}

ExclusiveMessage universalMessage(std::span<const std::uint8_t> b) {
  // 7E dd 09 and then 01, 02 or 03. The device byte dd is not tested here; for 01 and 03 resetOf
  // settles whether the message is the exact reset or the inexact kind.
  if (b.size() >= 4 && b[2] == 0x09) {
    if (b[3] == 0x01) return resetOf(b, gmSystemOn, gmSystemOnInexact);
    if (b[3] == 0x02) return {gmSystemOff};
    if (b[3] == 0x03) return resetOf(b, gm2SystemOn, gm2SystemOnInexact);
  }
  return {universalNonRealTime};
}

}  // namespace

// Indexes without a check, so kind must be a real MessageKind. The table is static, and the
// reference stays valid for the whole run.
const MessageInfo& messageInfo(MessageKind kind) { return infos[static_cast<std::size_t>(kind)]; }

bool isResetMessage(MessageKind kind) {
  // Strength alone is not enough: the four inexact kinds are resets by content but have only part
  // strength in the table.
  return messageInfo(kind).strength == EvidenceStrength::reset || kind == gsResetInexact ||
         kind == xgSystemOnInexact || kind == gmSystemOnInexact || kind == gm2SystemOnInexact;
}

// Each row is a list of bytes and a mask of the bits that count; a mask byte of 0 lets any value
// through. In the first row BF accepts 00 or 40 and FE accepts 00 or 01, which covers both GS
// resets; in the fourth FD accepts 01 and 03 but not 02, GM System Off. Together the rows cover
// the kinds isResetMessage accepts, but they are wider: 40 00 7F 01 fits the first row, though
// gsDataSet calls it gsSystem.
const std::array<BodyHead, 5> resetMessageHeads = {{
    {{makerGsId, 0, gsModel, dataSet, 0x00, 0x00, 0x7F, 0x00}, {0xFF, 0, 0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xFE}},
    {{makerGsId, 0, model16, dataSet}, {0xFF, 0, 0xFF, 0xFF}},
    {{makerXgId, 0x10, xgModel, 0x00, 0x00, 0x7E, 0x00}, {0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}},
    {{universalNonRealTimeId, 0, 0x09, 0x01}, {0xFF, 0, 0xFF, 0xFD}},
    {{makerKorgId, 0x30, 0, 0x4E}, {0xFF, 0xF0, 0, 0xFF}},
}};

ExclusiveMessage classifyExclusive(std::span<const std::uint8_t> body) {
  // The body starts at the maker ID, without the status byte, and an empty one has no first byte
  // to switch on.
  if (body.empty()) return {otherExclusive};
  switch (body[0]) {
    case makerGsId:
      return rolandMessage(body);
    case makerKorgId:
      return korgMessage(body);
    case makerXgId:
      return yamahaMessage(body);
    case universalNonRealTimeId:
      return universalMessage(body);
    case universalRealTimeId:
      return {universalRealTime};
    default:
      return {otherExclusive};
  }
}

bool bankMessageKind(std::uint8_t msb, MessageKind& kind) {
  // The ranges do not overlap, so the order of the tests does not matter. Values between them,
  // such as 0, 48 or 63, return false and leave kind as it was.
  if (msb >= 1 && msb <= 47) {
    kind = gsBank;
  } else if (msb == 56 || msb == 62) {
    kind = korgBank;
  } else if (msb == 64 || msb == 127) {
    kind = xgBank;
  } else if (msb == 120 || msb == 121) {
    kind = gm2Bank;
  } else {
    return false;
  }
  return true;
}

}  // namespace tonewarp
