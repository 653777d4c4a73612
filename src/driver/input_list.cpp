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
void dropLinksToListedFiles(const Console& console, std::vector<FoundFile>& inputs,
                            std::vector<std::optional<ListingFailure>>& failures) {
  std::vector<FoundFile> kept;
  std::vector<std::optional<ListingFailure>> keptFailures;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const FoundFile& file = inputs[i];
    const FoundFile* other = nullptr;
    if (file.symbolicLink) {
      for (std::size_t j = 0; j < inputs.size() && other == nullptr; ++j) {
        const FoundFile& candidate = inputs[j];
        const bool preferred = !candidate.symbolicLink || j < i;
        if (j != i && preferred && candidate.found && candidate.path != "-" && candidate.id == file.id)
          other = &candidate;
      }
    }
    if (other == nullptr) {
      kept.push_back(file);
      keptFailures.push_back(std::move(failures[i]));
    } else {
      printDiagnostic(console, Text::linkSkipped, {file.path, other->path});
    }
  }
  inputs = std::move(kept);
  failures = std::move(keptFailures);
}

// Why a name or a pattern found no file.
ListingFailure whyNotFound(const std::string& pattern, bool literal) {
  const int error = whyNothingMatches(pattern, literal);
  const bool asPattern = isPattern(pattern, literal);
  if (error != 0)
    return {Text::cannotOpen,
            {asPattern ? folderNameOf(pattern) : pattern, systemReason(error)},
            "input_unreadable"};
  if (asPattern) return {Text::noMatch, {pattern}, "no_match"};
  return {Text::notRegularFile, {pattern}, "input_unreadable"};
}

}  // namespace

bool listInputFiles(const Console& console, const CommandLine& line, std::vector<FoundFile>& inputs,
                    std::vector<std::optional<ListingFailure>>* failures) {
  if (line.inputPatterns.empty()) {
    printDiagnostic(console, Text::noMidiFileGiven, {});
    return false;
  }
  std::vector<std::optional<ListingFailure>> failed;  // one per input
  // The entries listed, and the files of one name listed.
  std::set<std::tuple<dev_t, ino_t, std::string>> entries;
  std::set<std::pair<dev_t, ino_t>> singleNames;
  for (std::size_t i = 0; i < line.inputPatterns.size(); ++i) {
    const std::string& pattern = line.inputPatterns[i];
    if (pattern == "-") {  // standard input: no file to find
      inputs.push_back({pattern, {}, defaultFilePermissions(fileCreationMask())});
      failed.emplace_back();
      continue;
    }
    const bool literal = i >= line.firstLiteralInput;
    std::vector<FoundFile> matches = findMatchingFileIds(pattern, literal);
    if (matches.empty()) {
      ListingFailure why = whyNotFound(pattern, literal);
      if (failures == nullptr) {
        printDiagnostic(console, why.text, why.marks);
        return false;
      }
      FoundFile missing;
      missing.path = pattern;
      missing.found = false;
      inputs.push_back(std::move(missing));
      failed.push_back(std::move(why));
      continue;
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
      if (newEntry && newFile) {
        inputs.push_back(std::move(file));
        failed.emplace_back();
      }
    }
  }
  if (line.outputMode == OutputMode::inPlace && !line.identify)
    dropLinksToListedFiles(console, inputs, failed);
  if (failures != nullptr) *failures = std::move(failed);
  return true;
}

}  // namespace tonewarp
