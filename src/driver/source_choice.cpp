// src/driver/source_choice.cpp
#include "driver/source_choice.h"

#include <algorithm>

#include "rewriter/table_choice.h"

namespace tonewarp {

// The choice starts as convert, so a return that leaves the kind alone means the song is
// converted. With plan.to set, the sources are not looked at.
SourceChoice chooseSource(const ModuleDetection& detection, const SourcePlan& plan) {
  SourceChoice choice;
  if (plan.to) {
    if (detection.family == ModuleFamily::unknown) {
      choice.kind = SourceChoiceKind::notMidi;
      return choice;
    }
    const TableChoice table = chooseShippedTable(detection.family, *plan.to);
    switch (table.kind) {
      case TableChoiceKind::alreadyMade:
        choice.kind = SourceChoiceKind::alreadyMade;
        break;
      case TableChoiceKind::convert:
        choice.table = table.name;
        // The family serves as the index into shippedPaths; unknown has already returned above.
        choice.settingsPath = plan.shippedPaths[static_cast<std::size_t>(detection.family)];
        break;
      case TableChoiceKind::noTable:
        choice.kind =
            detection.family == ModuleFamily::mixed ? SourceChoiceKind::mixed : SourceChoiceKind::noTable;
        break;
    }
    return choice;
  }
  // Without this return an empty list would pass the loop untouched and end as wrongSource with no
  // family expected.
  if (plan.sources.empty()) return choice;
  for (const ModuleId& source : plan.sources) {
    if (!contradictsSource(detection, source)) return choice;  // one source fits it
    const ModuleFamily family = familyOfModule(source);
    // Two sources of one family add it once, in the order the sources came.
    if (std::find(choice.expected.begin(), choice.expected.end(), family) == choice.expected.end())
      choice.expected.push_back(family);
  }
  choice.kind = SourceChoiceKind::wrongSource;
  return choice;
}

}  // namespace tonewarp
