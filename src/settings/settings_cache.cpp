// src/settings/settings_cache.cpp
#include "settings/settings_cache.h"

#include <new>

#include "settings/settings_reader.h"

namespace tonewarp {

bool SettingsCache::add(const std::string& name) { return add(name, nullptr); }

bool SettingsCache::addText(const std::string& name, std::string_view text) { return add(name, &text); }

bool SettingsCache::add(const std::string& name, const std::string_view* text) {
  // The first entry of a name stands, even if its load failed or a later text differs.
  if (entries_.count(name) != 0) return true;
  Entry entry;
  try {
    entry.tables = std::make_shared<ConversionTables>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  entry.storage = std::make_unique<RecordStorage>(*entry.tables);
  // Returning here leaves the name out of the cache, so find() gives null for it.
  if (!entry.storage->obtain()) return false;
  // A failed read still counts as added; callers must check the entry's result.
  entry.result = text != nullptr ? loadSettingsText(*entry.tables, *text) : loadSettings(*entry.tables, name);
  // Moving the entry leaves the tables at their address.
  entries_.emplace(name, std::move(entry));
  return true;
}

const SettingsCache::Entry* SettingsCache::find(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace tonewarp
