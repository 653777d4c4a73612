#include "driver/placement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tonewarp {

namespace {

// The characters replaced are the file-name part's, so that the name stays
// in the input's folder; a file name shorter than the replacement has it
// appended ("sub/ab" -> "sub/abGFC").
std::string withLastCharactersReplaced(const std::string& name, const std::string& replacement) {
  const std::size_t nameLength = fileNamePart(name).size();
  if (nameLength < replacement.size()) return name + replacement;
  return name.substr(0, name.size() - replacement.size()) + replacement;
}

// The errors of link() where the file system has no hard links (or no more
// for this file), or will not link a file of another user: copying is the
// way left.
bool meansNoHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

void recordBackup(const std::string& backupName, FileIds& backupsMade) {
  FileId id;
  if (identifyFile(backupName, id)) backupsMade.add(id);
}

void stepDone(const FileOperations& operations) {
  if (operations.afterStep) operations.afterStep();
}

// Owns a file descriptor for one scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // 0, or the errno of the close.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return posix::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Copies the input's bytes, permission bits and times into the open file
// `to`, and puts them on disk before anything is renamed. 0, or the errno of
// the call that failed.
int copyContents(const std::string& inputName, int to) {
  const Descriptor from(posix::open(inputName.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) return errno;
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) return errno;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = posix::read(from.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    if (const int error = writeWhole(to, buffer, static_cast<std::size_t>(n)); error != 0) return error;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::fchmod(to, st.st_mode & 07777);  // should these fail, the copy is still whole
  ::futimens(to, times);
  return posix::fsync(to) == 0 ? 0 : errno;
}

struct BackupCopyKinds {
  enum Kind { made, exists, failed };
};
using BackupCopy = WithReason<BackupCopyKinds>;

// The backup as a copy: written whole under a hidden temporary name, then
// given the backup name only if that name is free. Until then nothing but
// the hidden file exists, and the input is untouched throughout.
BackupCopy copyToBackup(const std::string& inputName, const std::string& backupName,
                        const FileOperations& operations) {
  std::string copyName = std::string(directoryPart(backupName)) + ".tonewarp-XXXXXX";
  Descriptor copy(::mkstemp(copyName.data()));
  if (copy.get() < 0) return {BackupCopy::failed, errno};
  stepDone(operations);
  const int writeError = copyContents(inputName, copy.get());
  const int closeError = copy.close();
  if (writeError != 0 || closeError != 0) {
    operations.unlink(copyName.c_str());
    return {BackupCopy::failed, writeError != 0 ? writeError : closeError};
  }
  stepDone(operations);
  if (operations.renameNoReplace(copyName.c_str(), backupName.c_str()) != 0) {
    const int error = errno;
    operations.unlink(copyName.c_str());
    return {error == EEXIST ? BackupCopy::exists : BackupCopy::failed, error};
  }
  stepDone(operations);
  return BackupCopy::made;
}

// Whether `name` reaches the file `id`.
bool reaches(const std::string& name, const FileId& id) {
  FileId found;
  return identifyFile(name, found) && found == id;
}

// What a backup name that is taken (by no backup of this run) means: a
// second name of the input left by a stopped run, which stays the backup
// (placedBesideStaleBackup); a backup of an earlier run or of another run
// (backupExists); or a name that is no file to restore, a directory or a
// link that leads nowhere (backupFailed).
Placement takenBackup(const std::string& backupName, const std::string& inputName, const FileId* inputId) {
  if (inputId != nullptr && isStaleBackup(backupName, inputName, *inputId))
    return Placement::placedBesideStaleBackup;
  if (isRegularFile(backupName)) return Placement::backupExists;
  return {Placement::backupFailed, isDirectory(backupName) ? EISDIR : EEXIST};
}

}  // namespace

std::string backupNameOf(const std::string& inputName) { return withLastCharactersReplaced(inputName, "_"); }

std::string templateNameOf(const std::string& inputName) {
  return withLastCharactersReplaced(inputName, "GFC");
}

Placement placeInPlace(const std::string& inputName, const std::string& tempName, FileIds& backupsMade,
                       bool replaceBackup, const FileOperations& operations, const FileId* inputId) {
  const std::string backupName = backupNameOf(inputName);
  // A backup of this run holds the original of another input: it is looked
  // for only where a backup name is taken, or is to be replaced.
  auto madeThisRun = [&] {
    FileId existing;
    return identifyFile(backupName, existing) && backupsMade.contains(existing);
  };
  if (replaceBackup) {
    if (madeThisRun()) return Placement::backupMadeThisRun;
    if (operations.unlink(backupName.c_str()) != 0 && errno != ENOENT)
      return {Placement::backupFailed, errno};
    stepDone(operations);
  }

  bool linked = false;
  bool stale = false;
  if (operations.link(inputName.c_str(), backupName.c_str()) == 0) {
    stepDone(operations);
    linked = true;
  } else if (const int error = errno; error == EEXIST) {
    if (madeThisRun()) return Placement::backupMadeThisRun;
    // The backup name and the input's are two names of the original that was
    // converted: a run stopped between the link and the rename left them.
    // Nothing is removed: the backup already holds the original, and the
    // rename completes what that run began (or what a run beside this one is
    // about to complete: either way the input takes a conversion of the
    // original, and the original keeps its name).
    if (const Placement taken = takenBackup(backupName, inputName, inputId);
        taken != Placement::placedBesideStaleBackup)
      return taken;
    stale = true;
    linked = true;
  } else if (!meansNoHardLinks(error)) {
    return {Placement::backupFailed, error};
  } else {
    const BackupCopy copied = copyToBackup(inputName, backupName, operations);
    switch (copied.kind()) {
      case BackupCopy::made:
        break;
      case BackupCopy::exists:
        return madeThisRun() ? Placement::backupMadeThisRun : Placement::backupExists;
      case BackupCopy::failed:
        return {Placement::backupFailed, copied.systemError()};
    }
  }

  if (operations.rename(tempName.c_str(), inputName.c_str()) != 0) {
    const int error = errno;
    // Made here; the input still holds the original. A stale second name stays.
    if (!stale) operations.unlink(backupName.c_str());
    return {Placement::replaceFailed, error};
  }
  stepDone(operations);
  if (linked && inputId != nullptr) {
    backupsMade.add(*inputId);
  } else {
    recordBackup(backupName, backupsMade);
  }
  return stale ? Placement::placedBesideStaleBackup : Placement::placed;
}

Placement foreseeInPlace(const std::string& inputName, const std::set<std::string>& backupsTaken,
                         bool replaceBackup, const FileId* inputId) {
  const std::string backupName = backupNameOf(inputName);
  if (backupsTaken.count(backupName) != 0) return Placement::backupMadeThisRun;
  struct stat st {};
  const bool taken = ::lstat(backupName.c_str(), &st) == 0;
  if (replaceBackup) {
    // The old backup is unlinked first, which a directory refuses.
    return taken && S_ISDIR(st.st_mode) ? Placement{Placement::backupFailed, EISDIR} : Placement::placed;
  }
  return taken ? takenBackup(backupName, inputName, inputId) : Placement::placed;
}

bool isStaleBackup(const std::string& backupName, const std::string& inputName, const FileId& inputId) {
  return reaches(backupName, inputId) && reaches(inputName, inputId);
}

Placement placeCopy(const std::string& tempName, const std::string& outputName,
                    const FileOperations& operations) {
  if (outputName.empty()) return {Placement::replaceFailed, ENOENT};
  if (operations.rename(tempName.c_str(), outputName.c_str()) != 0) return {Placement::replaceFailed, errno};
  stepDone(operations);
  return Placement::placed;
}

}  // namespace tonewarp
