// src/driver/report_file.cpp
#include "driver/report_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "driver/interruption.h"
#include "io/system_calls.h"

namespace tonewarp {

int ReportFile::open(const std::string& name, mode_t mask) {
  if (name == "-") {
    fd_ = STDOUT_FILENO;
    return 0;
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    fd_ = posix::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return errno;
    ownFile_ = true;
    return 0;
  }
  name_ = name;
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* target = ::realpath(name.c_str(), nullptr);  // a link that leads nowhere is replaced
    if (target != nullptr) name_ = target;
    std::free(target);
  }
  const mode_t mode = S_ISREG(st.st_mode) ? (st.st_mode & 07777) : defaultFilePermissions(mask);
  if (const int error = temp_.createBeside(name_, mode, mask); error != 0) return error;
  fd_ = temp_.releaseDescriptor();
  ownFile_ = true;
  return 0;
}

ReportFile::~ReportFile() {
  if (ownFile_ && fd_ >= 0) ::close(fd_);
}

void ReportFile::write(const std::string& text) {
  if (fd_ < 0 || error_ != 0) return;
  // Standard output may be shared with the console texts' stream: it is
  // flushed first, so that the lines keep their order.
  if (fd_ == STDOUT_FILENO) std::fflush(stdout);
  error_ = writeWhole(fd_, text.data(), text.size());
}

int ReportFile::finish() {
  if (!ownFile_) return error_;
  if (posix::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  ownFile_ = false;
  if (name_.empty()) return error_;
  if (error_ != 0) {
    temp_.discard();
    return error_;
  }
  const InterruptsHeld held;  // renamed and kept in one step
  if (posix::rename(temp_.name().c_str(), name_.c_str()) != 0) {
    error_ = errno;
    temp_.discard();
    return error_;
  }
  temp_.keep();
  return 0;
}

}  // namespace tonewarp
