// src/driver/placement.cpp
#include "driver/placement.h"

#include <algorithm>
#include <cerrno>

namespace {

std::string withLastCharactersReplaced(const std::string& name, const std::string& replacement) {
  if (name.size() < replacement.size()) return replacement;
  return name.substr(0, name.size() - replacement.size()) + replacement;
}

// The errors of link() on a file system that has no hard links (or no more
// for this file), where renaming is the only way left.
bool meansNoHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// Runs a clean-up step without losing the errno of the failure before it.
template <typename Step>
void keepingErrno(Step step) {
  const int error = errno;
  step();
  errno = error;
}

void recordBackup(const std::string& backupName, std::vector<FileId>& backupsMade) {
  FileId id;
  if (identifyFile(backupName, id)) backupsMade.push_back(id);
}

}  // namespace

std::string backupNameOf(const std::string& inputName) { return withLastCharactersReplaced(inputName, "_"); }

std::string templateNameOf(const std::string& inputName) { return withLastCharactersReplaced(inputName, "GFC"); }

Placement placeInPlace(const std::string& inputName, const std::string& tempName, std::vector<FileId>& backupsMade,
                       const FileOperations& operations) {
  const std::string backupName = backupNameOf(inputName);
  FileId existing;
  if (identifyFile(backupName, existing) &&
      std::find(backupsMade.begin(), backupsMade.end(), existing) != backupsMade.end()) {
    return Placement::backupMadeThisRun;  // it holds the original of another input
  }
  if (operations.unlink(backupName.c_str()) != 0 && errno != ENOENT) return Placement::backupFailed;

  if (operations.link(inputName.c_str(), backupName.c_str()) == 0) {
    if (operations.rename(tempName.c_str(), inputName.c_str()) != 0) {
      keepingErrno([&] { operations.unlink(backupName.c_str()); });  // the input still holds the original
      return Placement::replaceFailed;
    }
    recordBackup(backupName, backupsMade);
    return Placement::placed;
  }
  if (!meansNoHardLinks(errno)) return Placement::backupFailed;

  // No hard links here: for a moment the input's name is free.
  if (operations.rename(inputName.c_str(), backupName.c_str()) != 0) return Placement::backupFailed;
  if (operations.rename(tempName.c_str(), inputName.c_str()) != 0) {
    keepingErrno([&] { operations.rename(backupName.c_str(), inputName.c_str()); });
    return Placement::replaceFailed;
  }
  recordBackup(backupName, backupsMade);
  return Placement::placed;
}

bool placeCopy(const std::string& tempName, const std::string& outputName, const FileOperations& operations) {
  if (outputName.empty()) {
    errno = ENOENT;
    return false;
  }
  return operations.rename(tempName.c_str(), outputName.c_str()) == 0;
}
