// src/mapping/module_rules.cpp
#include "mapping/module_rules.h"

#include <algorithm>
#include <initializer_list>

namespace tonewarp {

namespace {

bool contains(std::initializer_list<int> programs, int program) {
  return std::find(programs.begin(), programs.end(), program) != programs.end();
}

}  // namespace

// For the models with rules the answer is always toRhythm or toMelodic, so a program change can
// also turn a rhythm part back into a melodic one. Model 4 with bank 82 gives toRhythm for program
// 19 and toMelodic for program 20.
PartSwitch korgPartSwitch(std::uint8_t model, int msb, int program) {
  auto kind = [](bool rhythm) { return rhythm ? PartSwitch::toRhythm : PartSwitch::toMelodic; };
  // Model codes 128..255 read as negative and fall under the oldest models.
  if (static_cast<std::int8_t>(model) <= 1) {
    return kind((msb == 0 && contains({9, 69}, program)) || msb == 62);
  }
  // Only 2..127 get this far, since the signed test above has taken 0, 1 and 128..255.
  switch (model) {
    case 2:
      return kind((msb == 0 && contains({9, 19, 49, 59}, program)) || msb == 62);
    case 4:
      switch (msb) {
        case 82:
          return kind(contains({9, 19, 49, 59}, program));
        case 81:
          return kind(contains({9, 69, 127}, program));
        case 83:
          return kind(contains({9, 59, 127}, program));
        case 91:
          return kind(program == 9);
        case 90:
          return kind(contains({9, 49}, program));
        case 89:
          return kind(contains({39, 99}, program));
        // On these banks the program does not matter.
        case 61:
        case 62:
        case 120:
        case 126:
        case 127:
          return PartSwitch::toRhythm;
        default:
          return PartSwitch::toMelodic;
      }
    case 40:
      switch (msb) {
        case 0:
          return kind(contains({8, 40, 72, 88, 104, 120}, program));
        case 1:
          return kind(contains({8, 40, 72, 88, 104}, program));
        case 2:
          return kind(contains({10, 26, 42, 74, 106}, program));
        case 3:
          return kind(contains({10, 26, 42, 58, 74, 90}, program));
        default:
          return PartSwitch::toMelodic;
      }
    default:
      return PartSwitch::none;  // a model without rhythm rules
  }
}

// Judges the destination tone only; mapNote calls it for melodic notes already shifted above 65
// and does the folding. There 66 becomes 54 and 70 becomes 54 + 16 % 12 = 58.
bool needsOctaveFold(const ModuleId& source, const ModuleId& destination, int bank, int program) {
  if (destination.maker != makerKorg || source.maker == makerKorg) return false;
  const int model = destination.model;
  return ((model == 1 || model == 3) && bank == 0 && program == 14) ||
         (model == 2 && bank == 0 && program == 4) || (model == 4 && bank == 82 && program == 4) ||
         (model == 4 && bank == 81 && program == 14);
}

PartSetUpMessage partSetUpFor(const ModuleId& source, const ModuleId& destination, PartKind kind) {
  if (source.maker == destination.maker) return PartSetUpMessage::none;
  switch (destination.maker) {
    case makerGs:
      // Returned for melodic parts too, because emitPartMode then sends map 0 for a normal part.
      return PartSetUpMessage::gsRhythmPart;
    case makerXg:
      // emitXgDrumPart has a fixed drum mode byte, so a melodic part must get none here.
      return kind == PartKind::rhythm ? PartSetUpMessage::xgDrumPart : PartSetUpMessage::none;
    case makerKorg:
      return PartSetUpMessage::korgPartMode;
    default:
      return PartSetUpMessage::none;
  }
}

bool takesSoundControllersAsNrpn(const ModuleId& destination) { return destination.maker == makerGs; }

// False between two GS modules, although takesSoundControllersAsNrpn is true for every GS
// destination whatever the source.
bool soundNrpnsBecomeControllers(const ModuleId& source, const ModuleId& destination) {
  return source.maker == makerGs && destination.maker != makerGs;
}

// The kind picks the bytes emitModuleReset writes, and gsReset alone brings the voice reserve with
// it. A GS model other than 0 and 1 passes both GS tests.
ResetKind resetKindFor(const ModuleId& destination) {
  if (destination.maker == makerXg) return ResetKind::xgSystemOn;
  if (destination.maker == makerGs && destination.model == 0) return ResetKind::gsReset;
  if (destination.maker == makerGs && destination.model == 1) return ResetKind::gsModel1Reset;
  // Must come before the fallback, which would give a GM2 destination the plain GM reset.
  if (isGm2(destination)) return ResetKind::gm2SystemOn;
  return ResetKind::gmSystemOn;
}

}  // namespace tonewarp
