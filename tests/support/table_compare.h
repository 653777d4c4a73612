// tests/support/table_compare.h
// The template round trip as one comparison, for the tests and the fuzz
// targets alike: the tables read back from a settings template against the
// tables it was written from. Needs nothing but the settings floor; the
// caller decides what a difference does (a test fails, a fuzz target aborts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/conversion_tables.h"

namespace tonewarp {

// `written` are the tables the template was written from, with the entries a
// conversion used (`usedTones`, `usedKits`: indexes into them, in the order of
// use; an index past the loaded entries is passed over, as the writer does);
// `read` what loading the template gave. Returns one line per difference,
// such as "[CC CHANGE] rule 1: written 7 80 0 0, read 7 50 0 0", and nothing
// when the round trip holds. Compared: the modules, channel 10 as a rhythm
// part after [SOURCE] (all but maker 127), the destination as named (the
// template always names it, so a file without one gives a template that
// merges rhythm parts for General MIDI), every rule, the voice reserve
// (only its absence when its first value is 255), the exclusive rows up to
// their first end mark, velocity, tempo, and the used tone and kit entries in
// the order of use, with every note of each kit. The template has no [TITLE]
// and no [EXC VALUE]. Where an exclusive row prints wider than the reader's
// value text, the reader cuts it and reads the rest as a new line, so from
// [EXCLUSIVE] on nothing is compared.
std::string templateDifferences(const ConversionTables& written, const ConversionTables& read,
                                const std::vector<std::int16_t>& usedTones,
                                const std::vector<std::int16_t>& usedKits);

}  // namespace tonewarp
