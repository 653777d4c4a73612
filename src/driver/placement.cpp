#include "driver/placement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tonewarp {

namespace {

std::string withLastCharactersReplaced(const std::string& name, const std::string& replacement) {
  if (name.size() < replacement.size()) return replacement;
  return name.substr(0, name.size() - replacement.size()) + replacement;
}

// The errors of link() where the file system has no hard links (or no more
// for this file), or will not link a file of another user: copying is the
// way left.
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
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the input's bytes, permission bits and times into the open file
// `to`, and puts them on disk before anything is renamed.
bool copyContents(const std::string& inputName, int to) {
  const Descriptor from(::open(inputName.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (from.get() < 0 || ::fstat(from.get(), &st) != 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!writeAll(to, buffer, static_cast<std::size_t>(n))) return false;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::fchmod(to, st.st_mode & 07777);  // should these fail, the copy is still whole
  ::futimens(to, times);
  return ::fsync(to) == 0;
}

enum class BackupCopy { made, exists, failed };

// The backup as a copy: written whole under a hidden temporary name, then
// given the backup name only if that name is free. Until then nothing but
// the hidden file exists, and the input is untouched throughout.
BackupCopy copyToBackup(const std::string& inputName, const std::string& backupName,
                        const FileOperations& operations) {
  std::string copyName = std::string(directoryPart(backupName)) + ".tonewarp-XXXXXX";
  Descriptor copy(::mkstemp(copyName.data()));
  if (copy.get() < 0) return BackupCopy::failed;
  stepDone(operations);
  const bool written = copyContents(inputName, copy.get());
  if (!copy.close() || !written) {
    operations.unlink(copyName.c_str());
    return BackupCopy::failed;
  }
  stepDone(operations);
  if (operations.renameNoReplace(copyName.c_str(), backupName.c_str()) != 0) {
    const bool exists = errno == EEXIST;
    operations.unlink(copyName.c_str());
    return exists ? BackupCopy::exists : BackupCopy::failed;
  }
  stepDone(operations);
  return BackupCopy::made;
}

}  // namespace

int renameWithoutReplacing(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

std::string backupNameOf(const std::string& inputName) { return withLastCharactersReplaced(inputName, "_"); }

std::string templateNameOf(const std::string& inputName) {
  return withLastCharactersReplaced(inputName, "GFC");
}

Placement placeInPlace(const std::string& inputName, const std::string& tempName,
                       std::vector<FileId>& backupsMade, bool replaceBackup, const FileOperations& operations,
                       const FileId* inputId) {
  const std::string backupName = backupNameOf(inputName);
  // A backup of this run holds the original of another input: it is looked
  // for only where a backup name is taken, or is to be replaced.
  auto madeThisRun = [&] {
    FileId existing;
    return identifyFile(backupName, existing) &&
           std::find(backupsMade.begin(), backupsMade.end(), existing) != backupsMade.end();
  };
  if (replaceBackup) {
    if (madeThisRun()) return Placement::backupMadeThisRun;
    if (operations.unlink(backupName.c_str()) != 0 && errno != ENOENT) return Placement::backupFailed;
    stepDone(operations);
  }

  bool linked = false;
  if (operations.link(inputName.c_str(), backupName.c_str()) == 0) {
    stepDone(operations);
    linked = true;
  } else if (errno == EEXIST) {
    if (madeThisRun()) return Placement::backupMadeThisRun;
    // A backup from an earlier run, or another run's; a name that is no file
    // (a directory) is no backup to restore.
    if (isRegularFile(backupName)) return Placement::backupExists;
    errno = isDirectory(backupName) ? EISDIR : EEXIST;  // the reason the backup cannot be made
    return Placement::backupFailed;
  } else if (!meansNoHardLinks(errno)) {
    return Placement::backupFailed;
  } else {
    switch (copyToBackup(inputName, backupName, operations)) {
      case BackupCopy::made:
        break;
      case BackupCopy::exists:
        return madeThisRun() ? Placement::backupMadeThisRun : Placement::backupExists;
      case BackupCopy::failed:
        return Placement::backupFailed;
    }
  }

  if (operations.rename(tempName.c_str(), inputName.c_str()) != 0) {
    keepingErrno(
        [&] { operations.unlink(backupName.c_str()); });  // made here; the input still holds the original
    return Placement::replaceFailed;
  }
  stepDone(operations);
  if (linked && inputId != nullptr) {
    backupsMade.push_back(*inputId);
  } else {
    recordBackup(backupName, backupsMade);
  }
  return Placement::placed;
}

bool placeCopy(const std::string& tempName, const std::string& outputName, const FileOperations& operations) {
  if (outputName.empty()) {
    errno = ENOENT;
    return false;
  }
  if (operations.rename(tempName.c_str(), outputName.c_str()) != 0) return false;
  stepDone(operations);
  return true;
}

}  // namespace tonewarp
