// src/driver/source_choice.h
// What a song is converted with, once its module is known (the detection of
// rewriter/module_detection.h, made from the file before it is converted):
// - with --to FAMILY, the shipped settings file from the song's family to
//   FAMILY (rewriter/table_choice.h); a song made for FAMILY already is left
//   as it is (copied as it is to an output of another name); a mixed song, or
//   one of a family that no shipped file converts to FAMILY, is left as it
//   was; a file that holds no song fails as a conversion of it would.
// - with a settings file given by name, the song is refused when it clearly
//   contradicts the file's [SOURCE] (contradictsSource: a reset of another
//   family and none of the source's), unless --any-source. With a .trk file,
//   which gives each track a settings file of its own, it is refused only
//   when it contradicts the [SOURCE] of every settings file the .trk files
//   assign: a song whose reset fits one of them is converted, since its
//   tracks may well have been made for different modules; one converted by
//   them before (which holds the destination's reset) is refused.
// Nothing here reads a file or prints.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewriter/module_detection.h"
#include "rewriter/module_family.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

// What the run knows before its first song. Read-only while songs are converted.
struct SourcePlan {
  std::optional<ModuleFamily> to;  // --to
  // With --to, the path of the shipped file from each family to `to`, as
  // the library lookup found it (empty: none converts that family).
  std::array<std::string, moduleFamilyCount> shippedPaths{};
  // Without --to and --any-source: the [SOURCE] of the settings file given,
  // or of every settings file the .trk files assign, each readable one once.
  std::vector<ModuleId> sources;
  bool perTrack = false;  // the sources are those of the .trk files
};

enum class SourceChoiceKind {
  convert,      // with the settings of the run, or with --to those of `table`
  alreadyMade,  // --to: made for the destination: left as it is, or copied
  noTable,      // --to: no shipped file converts the song's family to the destination
  mixed,        // --to: made for more than one module
  notMidi,      // --to: no song in the file
  wrongSource,  // the song contradicts the source of the settings
};

struct SourceChoice {
  SourceChoiceKind kind = SourceChoiceKind::convert;
  std::string_view table;    // convert with --to: the shipped file's name
  std::string settingsPath;  // ...and the path it is read from
  // wrongSource: the families of the sources it contradicts, each once.
  std::vector<ModuleFamily> expected;
};

SourceChoice chooseSource(const ModuleDetection& detection, const SourcePlan& plan);

}  // namespace tonewarp
