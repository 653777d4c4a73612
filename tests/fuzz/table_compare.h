// tests/fuzz/table_compare.h
// The template round trip as a check: the tables read back from a settings
// template against the tables it was written from, and the capacities of
// loaded tables. A difference aborts through propertyFailed.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/conversion_tables.h"

namespace tonewarp {

namespace fuzz {

// `written` are the tables the template was written from (with their used
// entries `usedTones` and `usedKits`), `read` what loading the template gave. Modules, rules, voice reserve,
// exclusive rows (up to their first end mark, the part a row consists of), velocity, tempo and the used tone
// and kit entries in the order of use, with every note of each kit. The template has no [TITLE] and no [EXC
// VALUE]; its [SOURCE] marks channel 10 as a rhythm part. Where an exclusive row prints wider than the
// reader's 126-byte value text, the reader cuts it and reads the rest as a new line, so from that section on
// nothing is compared.
void compareTemplateTables(const ConversionTables& written, const ConversionTables& read,
                           const std::vector<std::int16_t>& usedTones,
                           const std::vector<std::int16_t>& usedKits);

// Every count within its capacity, the title within its 69 characters.
void checkCapacities(const ConversionTables& tables);

}  // namespace fuzz

}  // namespace tonewarp
