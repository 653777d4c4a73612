// src/driver/input_list.cpp
#include "driver/input_list.h"

#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace tonewarp {

bool listInputFiles(const Console& console, const CommandLine& line, std::vector<FoundFile>& inputs) {
  if (line.inputPatterns.empty()) {
    printDiagnostic(console, Text::noMidiFileGiven, {});
    return false;
  }
  // The entries listed, and the files of one name listed.
  std::set<std::tuple<dev_t, ino_t, std::string>> entries;
  std::set<std::pair<dev_t, ino_t>> singleNames;
  for (std::size_t i = 0; i < line.inputPatterns.size(); ++i) {
    const std::string& pattern = line.inputPatterns[i];
    if (pattern == "-") {  // standard input: no file to find
      inputs.push_back({pattern, {}, defaultFilePermissions(fileCreationMask())});
      continue;
    }
    const bool literal = i >= line.firstLiteralInput;
    std::vector<FoundFile> matches = findMatchingFileIds(pattern, literal);
    if (matches.empty()) {
      const int error = whyNothingMatches(pattern, literal);
      const bool asPattern = isPattern(pattern, literal);
      if (error != 0) {
        printReason(console, Text::cannotOpen, asPattern ? folderNameOf(pattern) : pattern, error);
      } else {
        printDiagnostic(console, asPattern ? Text::noMatch : Text::notRegularFile, {pattern});
      }
      return false;
    }
    // Every match lies in the pattern's folder, which was read or stat'ed.
    EntryId folder;
    identifyEntry(matches.front().path, folder);
    for (FoundFile& file : matches) {
      const std::string name(fileNamePart(file.path));
      const bool newEntry = entries.insert({folder.folder.device, folder.folder.inode, name}).second;
      const bool newFile = file.links != 1 || singleNames.insert({file.id.device, file.id.inode}).second;
      if (newEntry && newFile) inputs.push_back(std::move(file));
    }
  }
  return true;
}

}  // namespace tonewarp
