// src/settings/track_assignments.cpp
#include "settings/track_assignments.h"

#include <cstdio>

const std::string& TrackAssignments::nameOf(std::int64_t track) const {
  static const std::string none;
  if (track < 0 || track >= capacity) return none;
  return trackSettings[static_cast<std::size_t>(track)];
}

// Placeholder until the reader lands.
std::int16_t loadTrackAssignments(TrackAssignments& /*assignments*/, const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return 1;
  std::fclose(file);
  return -1;
}
