// src/settings/template_writer.cpp
#include "settings/template_writer.h"

#include <cstdio>

// Placeholder until the writer lands: creates the file.
std::int16_t writeSettingsTemplate(const ConversionTables& /*tables*/, const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return 4;
  return std::fclose(file) == 0 ? -1 : 6;
}
