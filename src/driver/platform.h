// src/driver/platform.h
// The platform layer: what the batch driver needs from Linux, kept in one place.
// Names are matched and sorted byte by byte in ASCII (io/ascii_names.h), never
// through the locale. Directory search follows the old wildcard rules ("*" and
// "?" in the file-name part, ASCII case ignored) and lists only regular files
// that are not hidden. A TempOutput is a hidden file made anew beside the file it
// will replace; it removes itself unless it was given its final name, and a
// stop of the run removes it too (driver/interruption.h). Nothing here prints,
// and nothing else holds state between calls.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/interruption.h"
#include "io/ascii_names.h"

namespace tonewarp {

// Whether the file-name part of `pattern` holds "*" or "?" (the folder part
// is always taken as it is).
bool hasWildcards(std::string_view pattern);
// "*" matches any run of bytes (none included), "?" exactly one byte, every
// other byte itself with ASCII case ignored.
bool matchesWildcards(std::string_view pattern, std::string_view name);

// The files a pattern names, each as the directory part of the pattern
// followed by the name found. A name that exists is that file, when it is
// regular, whatever characters it holds ("Why?.mid"), and so is every
// `literal` name; otherwise a pattern with wildcards lists the regular files
// (links followed) of its directory whose names match and do not begin with
// a dot, sorted byte-wise. Empty when nothing matches or the directory cannot
// be read.
std::vector<std::string> findMatchingFiles(const std::string& pattern, bool literal = false);
// The same with what the one stat of each file told: its identity, its
// permission bits and its owner.
struct FoundFile;
std::vector<FoundFile> findMatchingFileIds(const std::string& pattern, bool literal = false);
// Whether findMatchingFiles takes `pattern` as a pattern: it has wildcards,
// it is not literal, and no file has its name.
bool isPattern(const std::string& pattern, bool literal = false);
// Why findMatchingFiles(pattern) found nothing, as an errno value: that of the
// name itself for a name, that of its directory for a pattern; 0 when the
// name or directory is there (the name is no regular file, or nothing in the
// directory matches).
int whyNothingMatches(const std::string& pattern, bool literal = false);

// The identity of a file: two names reach the same file when both agree.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};
struct FoundFile {
  std::string path;
  FileId id;
  mode_t mode = 0;  // permission bits
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 1;          // the names the file has
  bool symbolicLink = false;  // the name is a symbolic link that leads to the file
  bool found = true;          // false: a name or a pattern that found no file (driver/input_list.h)
};
// The entry a name stands for: the identity of its folder and its name
// there, so that "a.mid", "./a.mid" and "sub/../a.mid" agree.
struct EntryId {
  FileId folder;
  std::string name;
  bool operator==(const EntryId&) const = default;
};
// False when the folder cannot be stat'ed.
bool identifyEntry(const std::string& path, EntryId& entry);
// `name` in the directory `dir` (which may end in "/").
std::string inDirectory(const std::string& dir, std::string_view name);
bool identifyFile(const std::string& path, FileId& id);  // false when it cannot be stat'ed
bool identifyDescriptor(int fd, FileId& id);             // false when it cannot be fstat'ed
// The same with the file's type bits (S_IFMT of st_mode).
bool identifyFile(const std::string& path, FileId& id, mode_t& type);
bool pathExists(const std::string& path);
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// 0 when `path` is a directory; otherwise the errno of its stat, or ENOTDIR.
int directoryError(const std::string& path);
// The permission bits of an existing file; false when it cannot be stat'ed.
bool permissionsOf(const std::string& path, mode_t& mode);
// The process's umask. It can only be read by setting it (and putting it
// back): read it once, before threads that create files start.
mode_t fileCreationMask();
// The permission bits a newly created file gets under that umask.
inline mode_t defaultFilePermissions(mode_t mask) { return 0666 & ~mask; }

// The value of an environment variable; empty when unset.
std::string environmentValue(const char* name);
// The absolute path of the running program (/proc/self/exe); empty when unknown.
std::string executablePath();
// Whether the stream is a terminal.
bool isTerminal(std::FILE* stream);

// The character set of the environment's LC_CTYPE locale (LC_ALL, LC_CTYPE,
// LANG) as the C library names it ("UTF-8", "ANSI_X3.4-1968"), or as the
// locale's name gives it when that locale is not installed. The locale is
// consulted for this alone and set back to "C" at once.
std::string localeCodeset();
// Up to `count` bytes from the start of a file; fewer (none) when it is
// shorter or cannot be read.
std::string fileStart(const std::string& path, std::size_t count);

// A hidden temporary file, ".tonewarp-XXXXXX" in the directory of another
// file, made anew (O_EXCL) under a name of six random characters, as mkstemp
// makes them. Its descriptor can be handed over to whoever
// writes it; the file itself is removed when the TempOutput goes, or when the
// run is stopped by a signal, unless keep() says that it has taken its final
// name. Call keep() right after that rename, with InterruptsHeld around both.
class TempOutput {
 public:
  TempOutput() = default;
  ~TempOutput();
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Creates the file beside `path` with the permission bits `permissions`
  // (at once where the umask `mask` leaves them whole, else through fchmod
  // after, the file having been made 0600). 0, or the errno of the call that
  // failed when it cannot be created.
  int createBeside(const std::string& path, mode_t permissions, mode_t mask);
  // Gives the open file the owner and group of the file it will replace, as
  // far as the process may (the group alone when it may not give the owner;
  // a process may always give its own). Returns the part of "uid N gid M"
  // that could not be given, empty when the file has both; the permission
  // bits stay as made.
  std::string takeOwner(uid_t owner, gid_t group, mode_t permissions);
  const std::string& name() const { return name_; }
  // Gives up the descriptor: the caller closes it from now on.
  int releaseDescriptor();
  // A second descriptor of the file for whoever writes it, who closes it;
  // this one keeps its own until startWriteOut(), keep() or discard() (where
  // no second one can be had, its own is given up, as by releaseDescriptor).
  int shareDescriptor();
  // Starts writing the file's data out to its disk, as a rename over another
  // file does on ext4 (there within the rename, which holds the folder, one
  // file of the folder at a time), and closes the own descriptor.
  void startWriteOut();
  void keep();
  void discard();  // closes and removes the file now

 private:
  std::string name_;
  int fd_ = -1;
  bool kept_ = false;
  RemovedOnInterrupt removal_;
};

}  // namespace tonewarp
