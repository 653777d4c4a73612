// tests/fuzz/table_compare.cpp
#include "table_compare.h"

#include <string>

#include "fuzz_support.h"
#include "support/table_compare.h"

namespace tonewarp {

namespace fuzz {

namespace {

// Index -1 stands for a check that concerns no single entry and leaves the detail empty; entry 0
// is a real index and is named.
void check(bool ok, const char* what, int index = -1) {
  if (!ok) fuzz::propertyFailed(what, index >= 0 ? "entry " + std::to_string(index) : std::string());
}

}  // namespace

void compareTemplateTables(const ConversionTables& written, const ConversionTables& read,
                           const std::vector<std::int16_t>& usedTones,
                           const std::vector<std::int16_t>& usedKits) {
  // An empty text means the tables agree; otherwise the whole text goes out as the detail of one
  // failure.
  const std::string differences = templateDifferences(written, read, usedTones, usedKits);
  if (!differences.empty()) fuzz::propertyFailed("the template reads back into other tables", differences);
}

void checkCapacities(const ConversionTables& t) {
  check(t.toneCount >= 0 && t.toneCount <= ConversionTables::toneCapacity, "tone capacity");
  check(t.drumKitCount >= 0 && t.drumKitCount <= ConversionTables::drumKitCapacity, "kit capacity");
  // The kit count was checked just above, and a failed check aborts, so k stays within the
  // capacity when it indexes noteCount.
  for (int k = 0; k < t.drumKitCount; ++k) {
    check(t.noteCount[k] >= 0 && t.noteCount[k] <= ConversionTables::noteCapacity, "note capacity", k);
  }
  check(t.ccRuleCount >= 0 && t.ccRuleCount <= ConversionTables::ccRuleCapacity, "cc capacity");
  check(t.nrpnRuleCount >= 0 && t.nrpnRuleCount <= ConversionTables::nrpnRuleCapacity, "nrpn capacity");
  check(t.rpnRuleCount >= 0 && t.rpnRuleCount <= ConversionTables::rpnRuleCapacity, "rpn capacity");
  check(t.exclusiveRuleCount >= 0 && t.exclusiveRuleCount <= ConversionTables::exclusiveRuleCapacity,
        "exclusive capacity");
  // Strictly less, unlike the counts, which may equal their capacity: the longest title is one
  // short of titleCapacity.
  check(t.title.size() < static_cast<std::size_t>(ConversionTables::titleCapacity), "title length");
}

}  // namespace fuzz

}  // namespace tonewarp
