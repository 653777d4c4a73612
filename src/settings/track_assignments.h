// src/settings/track_assignments.h
// TrackAssignments: the settings file name of each of up to 48 tracks, read
// from ".trk" files while the command line is read, before any conversion.
// It lives for the whole run and is never cleared: a second ".trk" file
// continues after the names of the first. A track without a name (beyond the
// last [TRACK] line, or past the 48 slots) has an empty name, which no settings
// file answers to.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/load_result.h"

namespace tonewarp {

struct TrackAssignments {
  static constexpr int capacity = 48;
  std::array<std::string, capacity> trackSettings;
  std::int16_t trackSettingsCount = 0;

  // The settings name of track `track`, empty when it has none.
  const std::string& nameOf(std::int64_t track) const;
};

// Reads one track assignment file into `assignments`: `loaded`, or
// `unreadable` with the system's reason when it cannot be opened (the table
// is then unchanged) or a read of it fails (the run cannot go on with it).
LoadResult loadTrackAssignments(TrackAssignments& assignments, const std::string& fileName);

struct SettingsFindings;
// The same, recording the lines that do not do what their author probably
// meant (settings_check.h): a header that names no section, a line in none, a
// [TRACK] line beyond the 48 tracks or without a name, the [CH] lines, which
// nothing reads.
LoadResult checkTrackAssignments(TrackAssignments& assignments, const std::string& fileName,
                                 SettingsFindings& findings);

}  // namespace tonewarp
