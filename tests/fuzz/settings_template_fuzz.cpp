// tests/fuzz/settings_template_fuzz.cpp
// The settings reader on arbitrary text, then the template writer on what it
// read, then the reader again on the template: the tables read back must equal
// the tables written, as table_compare.h says, and every table stays within
// its capacity.
//
// Layout of an input: a flag byte, a byte that picks the used entries, then the
// settings text. Flag 0x01 puts comment lines in front of the text so that it
// straddles the reader's 64 KiB buffer; 0x02 lists the used entries in reverse;
// 0x04 leaves out every entry the picking byte rejects.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/byte_streams.h"
#include "rewriter/converter_state.h"
#include "settings/conversion_tables.h"
#include "settings/settings_reader.h"
#include "settings/template_writer.h"
#include "table_compare.h"

using namespace tonewarp;

namespace {

std::vector<std::int16_t> pickEntries(int count, std::uint8_t flags, std::uint8_t pick) {
  std::vector<std::int16_t> used;
  for (int i = 0; i < count; ++i) {
    if ((flags & 0x04) != 0 && (i * 7 + pick) % 3 == 0) continue;
    used.push_back(static_cast<std::int16_t>(i));
  }
  if ((flags & 0x02) != 0) std::reverse(used.begin(), used.end());
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t pick = data[1];
  static const std::string settingsPath = fuzz::scratchDir() + "/in.cfg";
  static const std::string templatePath = fuzz::scratchDir() + "/in.GFC";

  std::string text;
  if ((flags & 0x01) != 0) text = fuzz::commentFiller(InputStream::bufferSize - (pick & 0x7F) - 3);
  text.append(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (!fuzz::writeWhole(settingsPath, text.data(), text.size()))
    fuzz::propertyFailed("cannot write the settings");

  auto first = std::make_unique<ConverterState>();
  RecordStorage firstStorage(first->tables);
  if (!firstStorage.obtain()) return 0;
  if (loadSettings(first->tables, settingsPath) != LoadResult::loaded)
    fuzz::propertyFailed("settings unread");
  fuzz::checkCapacities(first->tables);

  const std::vector<std::int16_t> usedTones = pickEntries(first->tables.toneCount, flags, pick);
  const std::vector<std::int16_t> usedKits = pickEntries(first->tables.drumKitCount, flags, pick);
  if (writeSettingsTemplate(first->tables, {usedTones, usedKits}, templatePath) != TemplateResult::written) {
    fuzz::propertyFailed("template unwritten");
  }

  auto second = std::make_unique<ConverterState>();
  RecordStorage secondStorage(second->tables);
  if (!secondStorage.obtain()) return 0;
  if (loadSettings(second->tables, templatePath) != LoadResult::loaded)
    fuzz::propertyFailed("template unread");
  fuzz::checkCapacities(second->tables);
  fuzz::compareTemplateTables(first->tables, second->tables, usedTones, usedKits);
  return 0;
}
