// src/driver/input_list.cpp
#include "driver/input_list.h"

#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace tonewarp {

namespace {

// In place, a symbolic link to a file that another listed name reaches is
// no input of its own: the file is converted once, under a name that is no
// link when one is listed (else under the first link), and the link is said.
void dropLinksToListedFiles(const Console& console, std::vector<FoundFile>& inputs) {
  std::vector<FoundFile> kept;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const FoundFile& file = inputs[i];
    const FoundFile* other = nullptr;
    if (file.symbolicLink) {
      for (std::size_t j = 0; j < inputs.size() && other == nullptr; ++j) {
        const FoundFile& candidate = inputs[j];
        const bool preferred = !candidate.symbolicLink || j < i;
        if (j != i && preferred && candidate.path != "-" && candidate.id == file.id) other = &candidate;
      }
    }
    if (other == nullptr) {
      kept.push_back(file);
    } else {
      printDiagnostic(console, Text::linkSkipped, {file.path, other->path});
    }
  }
  inputs = std::move(kept);
}

}  // namespace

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
      // A symbolic link is no name of the file: it never hides one.
      const bool newFile =
          file.symbolicLink || file.links != 1 || singleNames.insert({file.id.device, file.id.inode}).second;
      if (newEntry && newFile) inputs.push_back(std::move(file));
    }
  }
  if (line.outputMode == OutputMode::inPlace && !line.identify) dropLinksToListedFiles(console, inputs);
  return true;
}

}  // namespace tonewarp
