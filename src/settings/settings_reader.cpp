// src/settings/settings_reader.cpp
#include "settings/settings_reader.h"

#include <cstdio>

// Placeholder until the reader lands: resets and checks that the file opens.
std::int16_t loadSettings(ConversionTables& tables, ChannelStates& channels, const std::string& fileName) {
  resetTables(tables, channels);
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return 1;
  std::fclose(file);
  return -1;
}
