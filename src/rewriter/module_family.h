// src/rewriter/module_family.h
// ModuleFamily: the kinds of sound module a song can be made for, as the
// detection tells them apart and the shipped tables convert between them,
// with the stable short code of each (reports, the command line) and its
// name in English. A settings file's [SOURCE] or [DESTINATION] module belongs
// to the family of its maker code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/conversion_tables.h"

namespace tonewarp {

enum class ModuleFamily : std::uint8_t {
  gm,              // General MIDI (level 1): what every family plays
  gm2,             // General MIDI level 2
  gs,              // maker 41, GS modules
  xg,              // maker 43, XG modules
  korg,            // maker 42
  maker41Model16,  // an older maker-41 module of model 16h, with its own instrument map
  mixed,           // evidence for more than one family that does not settle
  unknown,         // not a song the converter reads
};
constexpr int moduleFamilyCount = 8;
// A family as one bit of a set of families (bit n: ModuleFamily n).
constexpr std::uint16_t familyBit(ModuleFamily family) {
  return static_cast<std::uint16_t>(1u << static_cast<unsigned>(family));
}

// "gm", "gm2", "gs", "xg", "korg", "maker41-16h", "mixed", "unknown".
std::string_view familyCode(ModuleFamily family);
// "General MIDI", "General MIDI level 2", "GS", "XG", "maker 42",
// "maker 41 model 16h", "mixed", "unknown".
std::string_view familyName(ModuleFamily family);
// The family of a code, compared exactly; none for any other text.
std::optional<ModuleFamily> familyOfCode(std::string_view code);

// The family of a settings file's module by its maker code: 41 GS, 42 korg,
// 43 XG, 126 General MIDI (General MIDI level 2 with model 2); unknown for
// any other maker. No maker code of the settings format names the model-16h
// module yet.
ModuleFamily familyOfModule(const ModuleId& module);

}  // namespace tonewarp
