// src/driver/settings_list.cpp
#include "driver/settings_list.h"

#include <algorithm>
#include <string_view>

#include "driver/platform.h"
#include "io/ascii_names.h"

namespace tonewarp {

namespace {

// Works on the start of the file, asking for 1024 bytes. With no line feed in them, find returns
// npos and substr keeps all of what was read.
std::string firstLineOf(const std::string& path) {
  const std::string start = fileStart(path, 1024);
  std::string line = start.substr(0, start.find('\n'));
  // A file with CR LF line ends leaves its CR here, which would otherwise end up in the printed
  // description.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Each known beginning is dropped when it is there and skipped when not, so any other comment
// comes back whole but for the blanks around it. The file name has to go first, since the fixed
// words follow it.
std::string settingsDescription(const std::string& firstLine, const std::string& fileName) {
  std::string_view text = firstLine;
  if (text.empty() || text.front() != ';') return {};
  text.remove_prefix(1);
  auto dropPrefix = [&text](std::string_view prefix) {
    if (text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix))
      text.remove_prefix(prefix.size());
  };
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  dropPrefix(fileName + ":");
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  dropPrefix("TONEWARP settings for ");
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

int listSettings(const Console& console, const std::vector<std::string>& libraryDirs) {
  bool found = false;
  std::string tried;
  for (const std::string& dir : libraryDirs) {
    if (dir.empty()) continue;
    tried += (tried.empty() ? "" : ", ") + dir;
    if (!isDirectory(dir)) continue;
    // The folder's existence counts, not its contents: one without any .cfg file still gives its
    // heading and exit status 0.
    found = true;
    std::vector<std::string> files;
    for (const std::string& path : findMatchingFiles(inDirectory(dir, "*.cfg"))) files.push_back(path);
    writeText(console.out, formatText(console.text(Text::listSettingsIn), console.shownOut(dir)));
    // The longest name of this folder sets the column, so the subtraction below cannot wrap. With
    // names of 9 and 5 bytes, width is 9, the shorter name gets 6 blanks, and both descriptions
    // start after 13 bytes.
    std::size_t width = 0;
    for (const std::string& path : files) width = std::max(width, fileNamePart(path).size());
    for (const std::string& path : files) {
      const std::string name(fileNamePart(path));
      std::string line = "  " + console.shownOut(name);
      line.append(width - name.size() + 2, ' ');
      line += console.shownOut(settingsDescription(firstLineOf(path), name));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      writeText(console.out, line + "\n");
    }
  }
  std::fflush(console.out);
  if (!found) {
    printDiagnostic(console, Text::listSettingsNone, {tried});
    return 1;
  }
  return 0;
}

}  // namespace tonewarp
