// tests/fuzz/table_compare.h
// The checks of loaded tables as properties: the template round trip and the
// capacities. A failed check aborts through propertyFailed.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/conversion_tables.h"

namespace tonewarp {

namespace fuzz {

// The template round trip of templateDifferences (support/table_compare.h,
// which says what is compared); any difference aborts, naming each.
void compareTemplateTables(const ConversionTables& written, const ConversionTables& read,
                           const std::vector<std::int16_t>& usedTones,
                           const std::vector<std::int16_t>& usedKits);

// Every count within its capacity, the title within its 69 characters.
void checkCapacities(const ConversionTables& tables);

}  // namespace fuzz

}  // namespace tonewarp
