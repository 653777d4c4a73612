// src/rewriter/module_messages.h
// The messages that show which module family a song was made for, told from
// their bytes alone: every kind of system exclusive message the detection and
// the survey count, and the bank numbers that hint at a family. Each kind has
// a stable short code, an English text, the family it speaks for (none for
// the kinds that speak for no family) and how strongly it does:
//   reset   a reset or mode message: the module is put into that family's mode;
//   part    a part, drum set-up, system, effect or display message of the family;
//   bank    a bank select MSB that only that family uses.
// Recognition is by the bytes that identify the message: a device number is
// not compared (a song may address any), nor a GS checksum, and a message cut
// short before them is none of these kinds.
//
// The resets that the converter replaces by the destination's (GS reset, GS
// System Mode Set, XG System On, GM and GM2 System On) it takes byte for
// byte (reset_messages.h): device 10 or 7F, the checksum, the mode, the F7.
// One of these that differs there (another device, a wrong checksum, mode
// 2 of the Mode Set, a byte before its F7) is an inexact reset, a kind of its
// own of strength `part`: it shows what the song was made for as a part
// message does, but it is no reset for the decision (a conversion keeps it,
// so a table chosen for it would leave the song's reset in place), and a
// song with it and without an exact reset of its family is decided as one
// without a reset would be. For the refusal of a table it still counts as a
// reset (isResetMessage), so that it refuses what an exact one refuses.
//
// The exclusive messages, as the bytes after F0 (dd a device number, n 0..F):
//   GS reset                41 dd 42 12 40 00 7F 00     (exact: 41 10 ... 00 41 F7)
//   GS System Mode Set      41 dd 42 12 00 00 7F mm (mm 00 or 01; exact: 41 10 ... 00 01 F7)
//   XG System On            43 1n 4C 00 00 7E 00        (exact: 43 10 ... 00 F7)
//   XG All Parameter Reset  43 1n 4C 00 00 7F 00
//   GM System On            7E dd 09 01     GM2 System On  7E dd 09 03  (exact: dd 7F, then F7)
//   maker-42 mode change    42 3n mm 4E     (the form the converter writes)
//   model-16h data set      41 dd 16 12
//   GS data sets (41 dd 42 12 a1 a2 a3): 40 1x 15 "use for rhythm part", other
//     40 1x/2x/4x part parameters, 40 0x system and common parameters, 41 drum
//     set-up, 50..5F the parts of a second port; 41 dd 45 12 the display
//   XG parameter changes (43 1n 4C a1 a2 a3): 00 system, 02 and 03 effects,
//     06 and 07 display, 08 and 0A parts, 30..3F drum set-up
//   maker 42 (42 3n mm ff): ff 41 a parameter change
// A part message of GS (40 1x ...) and XG (08 pp ...) also names its part's
// channel.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "rewriter/body_head.h"
#include "rewriter/module_family.h"

namespace tonewarp {

enum class MessageKind : std::uint8_t {
  // resets and mode messages
  gsReset,
  gsModeSet,
  xgSystemOn,
  xgAllParameterReset,
  gmSystemOn,
  gm2SystemOn,
  korgMode,
  maker41Model16Data,
  // resets the converter does not replace (strength part)
  gsResetInexact,
  xgSystemOnInexact,
  gmSystemOnInexact,
  gm2SystemOnInexact,
  // part, set-up and other messages of a family
  gsRhythmPart,
  gsPart,
  gsSystem,
  gsDrumSetup,
  gsDisplay,
  gsOther,
  xgSystem,
  xgEffect,
  xgPart,
  xgDrumSetup,
  xgDisplay,
  xgOther,
  korgParameter,
  korgOther,
  // bank select MSB values
  gsBank,
  korgBank,
  xgBank,
  gm2Bank,
  // exclusive messages that speak for no family
  gmSystemOff,
  universalNonRealTime,
  universalRealTime,
  otherExclusive,
};
constexpr int messageKindCount = 34;

enum class EvidenceStrength : std::uint8_t { none, bank, part, reset };

struct MessageInfo {
  std::string_view code;  // "gs-reset", "bank-xg", ...: stable, for reports
  std::string_view text;  // "GS reset", "bank MSB 64 or 127 (XG)", ...
  ModuleFamily family;    // the family it speaks for; unknown: none
  EvidenceStrength strength;
};
const MessageInfo& messageInfo(MessageKind kind);
// A reset or mode message, exact (strength reset) or inexact.
bool isResetMessage(MessageKind kind);
// The heads every body that classifyExclusive takes for a reset or mode
// message begins with; a body that begins with none of them is of no such
// kind (dd a device number, n 0..F), as few as tell them:
//   41 dd 42 12 a1 00 7F 0m   GS reset (a1 40, m 0), GS System Mode Set (a1 00, m 0 or 1)
//   41 dd 16 12               maker-41 model-16h data set
//   43 1n 4C 00 00 7E 00      XG System On (7F: All Parameter Reset)
//   7E dd 09 01               GM System On (03: GM2 System On)
//   42 3n mm 4E               maker-42 mode change
extern const std::array<BodyHead, 5> resetMessageHeads;

constexpr std::uint8_t noChannel = 255;

struct ExclusiveMessage {
  MessageKind kind = MessageKind::otherExclusive;
  std::uint8_t channel = noChannel;  // the part's channel 0..15, for part messages that name one
};
// The kind of an exclusive message from its bytes after the length (after F0,
// or after F7 for an F7 event, which the converter watches the same way).
ExclusiveMessage classifyExclusive(std::span<const std::uint8_t> body);

// The family a bank select MSB hints at: 1..47 GS, 56 or 62 maker 42, 64 or
// 127 XG, 120 or 121 General MIDI level 2; false for every other value.
bool bankMessageKind(std::uint8_t msb, MessageKind& kind);

}  // namespace tonewarp
