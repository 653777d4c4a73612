// src/driver/identify.h
// --identify: a survey of a collection. For each listed song (patterns, names
// and "-" as a conversion takes them), which module family it was made for
// and the evidence that decided, one line on standard output:
//   songs/a.mid: GS (GS reset at 0:00.000, track 1)
// No settings file is needed, nothing is converted and no file is written but
// the JSON report asked for. With --report each line is followed by what the
// song asks of its module (rewriter/song_survey.h): each channel it uses with
// its part kind, banks and programs and notes, its exclusive messages by
// kind, its resets, and for each shipped settings file that converts its
// family how many of its selections that file has no TONE or DRUM line for.
// With --report-json=FILE the same goes there as one JSON object a song (JSON
// Lines; "-": standard output, the lines then on standard error). --jobs N
// reads N songs side by side; the lines still come in input order.
// A file that cannot be read or holds no song is said on standard error, and
// the survey goes on.
#pragma once

#include <string>

#include "driver/messages.h"
#include "driver/options.h"

namespace tonewarp {

// The exit status: 0 when every file was a song, 2 when some were not, 1 when
// nothing could be surveyed (no file given, a pattern that matches nothing, a
// JSON report that cannot be written).
int runIdentify(const Console& console, const CommandLine& line, const Environment& environment);

}  // namespace tonewarp
