// src/rewriter/module_family.cpp
#include "rewriter/module_family.h"

#include <array>

namespace tonewarp {

namespace {

// Maps each module family to its code and name and back through one table indexed by the enum's
// value, and maps a settings module to its family by maker code.
struct FamilyText {
  std::string_view code, name;
};

// In ModuleFamily order.
constexpr std::array<FamilyText, moduleFamilyCount> familyTexts = {{
    {"gm", "General MIDI"},
    {"gm2", "General MIDI level 2"},
    {"gs", "GS"},
    {"xg", "XG"},
    {"korg", "maker 42"},
    {"maker41-16h", "maker 41 model 16h"},
    {"mixed", "mixed"},
    {"unknown", "unknown"},
}};

}  // namespace

std::string_view familyCode(ModuleFamily family) {
  return familyTexts[static_cast<std::size_t>(family)].code;
}

std::string_view familyName(ModuleFamily family) {
  return familyTexts[static_cast<std::size_t>(family)].name;
}

std::optional<ModuleFamily> familyOfCode(std::string_view code) {
  // The position in the table is the enum's value, so a row out of order would give wrong families
  // both ways. "mixed" and "unknown" are found like the others.
  for (std::size_t i = 0; i < familyTexts.size(); ++i) {
    if (familyTexts[i].code == code) return static_cast<ModuleFamily>(i);
  }
  return std::nullopt;
}

ModuleFamily familyOfModule(const ModuleId& module) {
  switch (module.maker) {
    case makerGs:
      return ModuleFamily::gs;
    case makerKorg:
      return ModuleFamily::korg;
    case makerXg:
      return ModuleFamily::xg;
    case makerGm:
      // Both General MIDI levels share one maker code, so the module itself has to tell them
      // apart.
      return isGm2(module) ? ModuleFamily::gm2 : ModuleFamily::gm;
    default:
      return ModuleFamily::unknown;
  }
}

}  // namespace tonewarp
