// src/driver/platform.cpp
#include "driver/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "io/system_calls.h"

namespace tonewarp {

bool hasWildcards(std::string_view pattern) {
  return fileNamePart(pattern).find_first_of("*?") != std::string_view::npos;
}

// A "*" first takes no bytes and grows by one each time the rest fails. With "*ab" against "aab",
// the star stands at 0, "a" matches at 0, "b" fails at 1, so matching resumes behind the star at
// name position 1 and "ab" fits. Only the last star need be retried: the earlier ones have already
// matched with the shortest run, which leaves the most name for what follows.
bool matchesWildcards(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point of return: the last "*" seen and the name
  // position it has swallowed up to. Linear in practice, never recursive.
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    // The star is tested before the byte comparison, since a name may itself hold "*", and an
    // equal byte must not use the star up as an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing; a "?" or any other byte left over means that the name was too
  // short.
  return p == pattern.size();
}

namespace {

// Owns the stream of opendir for one search, closing it on every return. Copying is deleted
// because two owners would close one stream twice. A failed opendir leaves null, which the callers
// test through get().
class Directory {
 public:
  explicit Directory(const std::string& path) : dir_(opendir(path.c_str())) {}
  ~Directory() {
    if (dir_ != nullptr) closedir(dir_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// One lstat of a name tells whether it is a regular file, and what it is;
// a symbolic link takes a stat of what it leads to.
bool regularFileOf(std::string path, std::vector<FoundFile>& found) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  const bool link = S_ISLNK(st.st_mode);
  // This stat overwrites what lstat gave, so identity, mode and owner below are those of the file
  // led to; `link` has to be taken before it. A link that leads nowhere ends here.
  if (link && stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return false;
  found.push_back({std::move(path),
                   {st.st_dev, st.st_ino},
                   static_cast<mode_t>(st.st_mode & 07777),
                   st.st_uid,
                   st.st_gid,
                   st.st_nlink,
                   link});
  return true;
}

}  // namespace

std::vector<std::string> findMatchingFiles(const std::string& pattern, bool literal) {
  std::vector<std::string> names;
  for (FoundFile& file : findMatchingFileIds(pattern, literal)) names.push_back(std::move(file.path));
  return names;
}

bool isPattern(const std::string& pattern, bool literal) {
  struct stat st {};
  // With lstat, a symbolic link named "Why?.mid" counts as an existing name even when its target
  // is gone, and is not then searched for as a pattern.
  return !literal && hasWildcards(pattern) && lstat(pattern.c_str(), &st) != 0;
}

std::vector<FoundFile> findMatchingFileIds(const std::string& pattern, bool literal) {
  std::vector<FoundFile> found;
  if (!isPattern(pattern, literal)) {
    regularFileOf(pattern, found);
    return found;
  }
  const std::string dirPart(directoryPart(pattern));
  const std::string_view namePattern = fileNamePart(pattern);
  // "*.mid" has no directory part, so "." is opened, yet dirPart stays empty and the paths found
  // are "a.mid", not "./a.mid".
  Directory dir(dirPart.empty() ? std::string(".") : dirPart);
  if (dir.get() == nullptr) return found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // Besides "." and "..", this passes over the temporary files of TempOutput, whose names begin
    // with a dot.
    if (name.empty() || name[0] == '.') continue;
    if (!matchesWildcards(namePattern, name)) continue;
    regularFileOf(dirPart + std::string(name), found);
  }
  // std::string compares bytes as unsigned char
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
  return found;
}

int whyNothingMatches(const std::string& pattern, bool literal) {
  struct stat st {};
  // stat follows links here, unlike the lstat in isPattern, so a link to a missing file gives the
  // error of its target.
  if (!isPattern(pattern, literal)) return stat(pattern.c_str(), &st) == 0 ? 0 : errno;
  const std::string dirPart(directoryPart(pattern));
  Directory dir(dirPart.empty() ? std::string(".") : dirPart);
  return dir.get() == nullptr ? errno : 0;
}

std::string inDirectory(const std::string& dir, std::string_view name) {
  // "out" and "out/" both give "out/a.mid".
  return (!dir.empty() && dir.back() == '/' ? dir : dir + "/") + std::string(name);
}

bool identifyFile(const std::string& path, FileId& id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool identifyDescriptor(int fd, FileId& id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool identifyFile(const std::string& path, FileId& id, mode_t& type) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  type = st.st_mode & S_IFMT;
  return true;
}

bool identifyEntry(const std::string& path, EntryId& entry) {
  const std::string folder(directoryPart(path));
  // Only the folder has to exist, so an output not yet written can be identified too. The last
  // name is not resolved: two hard links in one folder share a FileId but are different entries.
  if (!identifyFile(folder.empty() ? std::string(".") : folder, entry.folder)) return false;
  entry.name = std::string(fileNamePart(path));
  return true;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  // A symbolic link whose target is missing counts as not there, as stat follows it.
  return stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int directoryError(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool isDirectory(const std::string& path) { return directoryError(path) == 0; }

bool permissionsOf(const std::string& path, mode_t& mode) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  mode = st.st_mode & 07777;
  return true;
}

mode_t fileCreationMask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string executablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminating zero and cuts a long path without an error. A result that fills
  // the whole buffer may be cut, so it counts as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

namespace {

// "ja_JP.UTF-8@variant" -> "UTF-8"
std::string_view codesetOfLocaleName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = name.substr(dot + 1);
  // Without "@", find gives npos and substr takes all that is left: "ja_JP.UTF-8" gives "UTF-8" as
  // well.
  return codeset.substr(0, codeset.find('@'));
}

}  // namespace

std::string localeCodeset() {
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    // Copied into the string before the locale is set back below, because a later setlocale may
    // overwrite what nl_langinfo points to.
    codeset = nl_langinfo(CODESET);
  } else {
    // A locale that is not installed: its name still says what the terminal speaks.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const std::string value = environmentValue(variable);
      if (value.empty()) continue;
      codeset = codesetOfLocaleName(value);
      // The first variable that is not empty decides, even when its name holds no character set:
      // LC_ALL=xx with LANG=ja_JP.UTF-8 gives an empty result.
      break;
    }
  }
  std::setlocale(LC_CTYPE, "C");
  return codeset;
}

std::string fileStart(const std::string& path, std::size_t count) {
  // O_NONBLOCK keeps the open from waiting when the path is a named pipe without a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    // A read may give fewer bytes than asked for, so it is repeated until the count is reached,
    // the file ends or an error other than EINTR comes.
    const ssize_t n = ::read(fd, bytes.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

TempOutput::~TempOutput() { discard(); }

int TempOutput::createBeside(const std::string& path, mode_t permissions, mode_t mask) {
  discard();
  // The same folder means the same file system, without which the later rename to the final name
  // could not work.
  const std::string prefix = std::string(directoryPart(path)) + ".tonewarp-";
  // The umask leaves the bits whole (as it does for most files): no fchmod.
  const bool whole = (permissions & 07777 & mask) == 0;
  // Names as mkstemp draws them: from the clock and the object's address
  // (which differs from process to process), mixed, another draw for each
  // name that is taken.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t draw = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                       (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)) << 12);
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // splitmix64
    draw += 0x9E3779B97F4A7C15u;
    std::uint64_t z = draw;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    std::string name = prefix;
    // Six digits in base 62, lowest first, which makes about 56.8 billion possible names.
    for (int k = 0; k < 6; ++k, z /= 62) name.push_back(letters[z % 62]);
    // Made and registered for removal in one step: no stop falls between.
    const InterruptsHeld held;
    // For 0664 under umask 022, the bit 020 would be lost, so the file starts as 0600 and fchmod
    // sets 0664 below; 0644 loses nothing and is given at once. O_EXCL makes a taken name fail
    // with EEXIST, the one error that leads to another draw.
    const int fd =
        posix::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, whole ? permissions & 07777 : 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    fd_ = fd;
    name_ = std::move(name);
    // An earlier keep() on this object leaves the flag true, and discard() would then leave the
    // new file on disk.
    kept_ = false;
    removal_.set(name_);
    if (!whole) fchmod(fd_, permissions & 07777);  // should it fail, the file keeps its safe 0600
    return 0;
  }
  return EEXIST;
}

// Works on the object's own descriptor, so it must come before releaseDescriptor() or
// startWriteOut(), after which it changes nothing.
std::string TempOutput::takeOwner(uid_t owner, gid_t group, mode_t permissions) {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  if (st.st_uid == owner && st.st_gid == group) return {};
  bool ownerKept = st.st_uid == owner;
  bool groupKept = st.st_gid == group;
  // Both are tried in one call; when that is refused, the group is tried alone, with -1 leaving
  // the owner as it is. If only the group succeeds for owner 0, the result is "uid 0".
  if (::fchown(fd_, owner, group) == 0) {
    ownerKept = groupKept = true;
  } else if (!groupKept && ::fchown(fd_, static_cast<uid_t>(-1), group) == 0) {
    groupKept = true;
  }
  // A change of owner or group takes the set-user-ID and set-group-ID bits
  // away from a file; they come back with the owner they belong to.
  if ((permissions & 06000) != 0) fchmod(fd_, permissions & 07777);
  std::string lost;
  if (!ownerKept) lost = "uid " + std::to_string(owner);
  if (!groupKept) lost += (lost.empty() ? "gid " : " gid ") + std::to_string(group);
  return lost;
}

void TempOutput::keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // name_ stays set, so name() still gives the temporary name; this flag is what keeps discard()
  // and the destructor from unlinking it.
  kept_ = true;
  removal_.clear();
}

// Clearing name_ at the end makes a second call do nothing, so the destructor may follow an
// explicit discard. After keep() only the name is forgotten.
void TempOutput::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!name_.empty() && !kept_) {
    const InterruptsHeld held;  // removed and forgotten in one step
    posix::unlink(name_.c_str());
    removal_.clear();
  }
  name_.clear();
}

// Only the descriptor passes to the caller: the file is still removed by discard() unless keep()
// is called.
int TempOutput::releaseDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int TempOutput::shareDescriptor() {
  if (fd_ < 0) return -1;
  // The duplicate shares its file offset with fd_, and closing one leaves the other open.
  const int second = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return second >= 0 ? second : releaseDescriptor();
}

void TempOutput::startWriteOut() {
  if (fd_ < 0) return;
#ifdef SYNC_FILE_RANGE_WRITE
  // What is not written out yet, at once and without waiting for it.
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  ::close(fd_);
  // Marked as closed, so that a later keep() or discard() does not close a number that another
  // file may have been given since.
  fd_ = -1;
}

}  // namespace tonewarp
