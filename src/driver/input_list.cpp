// src/driver/input_list.cpp
#include "driver/input_list.h"

#include <set>
#include <utility>

namespace tonewarp {

bool listInputFiles(const Console& console, const CommandLine& line, std::vector<FoundFile>& inputs) {
  if (line.inputPatterns.empty()) {
    printDiagnostic(console, Text::noMidiFileGiven, {});
    return false;
  }
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& pattern : line.inputPatterns) {
    if (pattern == "-") {  // standard input: no file to find
      inputs.push_back({pattern, {}, defaultFilePermissions(fileCreationMask())});
      continue;
    }
    std::vector<FoundFile> matches = findMatchingFileIds(pattern);
    if (matches.empty()) {
      const int error = whyNothingMatches(pattern);
      if (error != 0) {
        printReason(console, Text::cannotOpen, hasWildcards(pattern) ? folderNameOf(pattern) : pattern, error);
      } else {
        printDiagnostic(console, hasWildcards(pattern) ? Text::noMatch : Text::notRegularFile, {pattern});
      }
      return false;
    }
    for (FoundFile& file : matches) {
      if (!seen.insert({file.id.device, file.id.inode}).second) continue;
      inputs.push_back(std::move(file));
    }
  }
  return true;
}

}  // namespace tonewarp
