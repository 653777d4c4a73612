// src/settings/settings_cache.cpp
#include "settings/settings_cache.h"

#include <new>

#include "settings/settings_reader.h"

namespace tonewarp {

bool SettingsCache::add(const std::string& name) {
  if (entries_.count(name) != 0) return true;
  Entry entry;
  try {
    entry.tables = std::make_shared<ConversionTables>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  entry.storage = std::make_unique<RecordStorage>(*entry.tables);
  if (!entry.storage->obtain()) return false;
  entry.result = loadSettings(*entry.tables, name);
  entries_.emplace(name, std::move(entry));
  return true;
}

const SettingsCache::Entry* SettingsCache::find(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace tonewarp
