// src/settings/settings_cache.h
// SettingsCache: each settings file of a run read once. A batch converts
// many files with the same settings (one file, or one per track); reading and
// building the tables again for every input cost more than many a small
// conversion. The cache reads each name when it is added, before any
// conversion, and a conversion then copies the tables of its names
// (copyLoadedTables) instead of reading the files. The cache is read-only
// once filled, so that conversions side by side can share it; it holds its
// own record storage for each file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "settings/conversion_tables.h"
#include "settings/load_result.h"

namespace tonewarp {

class SettingsCache {
 public:
  struct Entry {
    LoadResult result = LoadResult::unreadable;  // with the reason it could not be read
    std::shared_ptr<ConversionTables> tables;    // shared: a copy knows it by a weak reference
    std::unique_ptr<RecordStorage> storage;
  };

  // Reads `name` unless it was read already. False when the tables or their
  // records cannot be had (memory).
  bool add(const std::string& name);
  // The same with the text of the file held in memory (tests, fuzz targets).
  bool addText(const std::string& name, std::string_view text);
  // The entry of a name added before; null for any other.
  const Entry* find(const std::string& name) const;

 private:
  bool add(const std::string& name, const std::string_view* text);

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tonewarp
