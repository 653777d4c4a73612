// src/driver/placement.h
// Placing a converted file. In place, at every moment the input's name holds
// the original or the complete result, and the original is never without a
// name of its own (the input's or the backup's): the backup is made as a
// second name of the input (a hard link) and the temporary output is then
// renamed over the input. An existing backup is never removed unless the user
// asks for it (--replace-backup): it may be the only copy of an original, and
// because a link is made atomically, two runs can never both place one file.
// Where the input cannot be linked (a file system without hard links, or
// fs.protected_hardlinks for a file of another user), the input is copied to
// a new file that takes the backup name (renameat2 RENAME_NOREPLACE) before
// the temporary output is renamed over the input. A file that cannot be
// placed keeps its original under its own name. In copy mode the temporary
// output, made beside the output name, is renamed to it. A backup name that
// is a second name of the input itself (left by a run that was stopped
// between its two steps) already holds the original: it stays the backup.
// The file operations come in as a record, so that tests can make any of
// them fail or stop the placement after any of its steps; every result
// carries the system's reason of the step that failed (io/with_reason.h).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "driver/platform.h"
#include "io/system_calls.h"
#include "io/with_reason.h"

namespace tonewarp {

struct FileOperations {
  int (*link)(const char*, const char*) = posix::link;
  int (*rename)(const char*, const char*) = posix::rename;
  int (*unlink)(const char*) = posix::unlink;
  int (*renameNoReplace)(const char*, const char*) = posix::renameNoReplace;
  // Called after each step that changes a name or writes a file; empty: nothing.
  std::function<void()> afterStep;
};

// SONG.MID -> SONG.MI_: the last character of the file name replaced by "_".
std::string backupNameOf(const std::string& inputName);
// SONG.MID -> SONG.GFC: the last three characters of the file name replaced
// by "GFC"; a shorter file name has "GFC" appended (sub/ab -> sub/abGFC).
std::string templateNameOf(const std::string& inputName);

struct PlacementKinds {
  enum Kind {
    placed,
    placedBesideStaleBackup,  // placed; the backup name was already a second name of the input
    backupExists,             // the backup name is taken, and the user did not ask to replace it
    backupFailed,             // the old backup cannot be removed, or the new one cannot be made
    backupMadeThisRun,        // the backup name reaches a backup this run has made
    replaceFailed,            // the converted file cannot take the input's (or the output's) name
  };
};
using Placement = WithReason<PlacementKinds>;

// File identities a run records: the backups it has made, the outputs it has
// written. Files placed on several threads at once record into one list.
class FileIds {
 public:
  bool contains(const FileId& id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
  }
  void add(const FileId& id) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(id);
  }
  std::size_t size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ids_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<FileId> ids_;
};

// Puts `tempName` in the place of `inputName`, keeping the original under its
// backup name. With `replaceBackup` an existing backup is removed first,
// unless this run made it. `backupsMade` holds the backups made so far in the
// run; a new one is added to it. On every result but the two placed ones the
// input is unchanged, no file of this call is left, `tempName` still exists
// (the caller removes it), and the result holds the reason of the step that
// failed (none for backupMadeThisRun and backupExists).
// `inputId`, when known, is the identity of the input that was converted,
// which a hard-linked backup shares: it is recorded without a look at the
// backup, and a backup name that reaches it (and the input's name still
// does) is the trace of a stopped run, which stays as the backup.
Placement placeInPlace(const std::string& inputName, const std::string& tempName, FileIds& backupsMade,
                       bool replaceBackup, const FileOperations& operations = {},
                       const FileId* inputId = nullptr);

// What placeInPlace would come to now, from the names alone, changing
// nothing (a dry run): one decision for both. `backupsTaken` holds the
// backup names the run has taken so far, as names.
Placement foreseeInPlace(const std::string& inputName, const std::set<std::string>& backupsTaken,
                         bool replaceBackup, const FileId* inputId);

// Whether `backupName` is a second name of the file `inputId`, which
// `inputName` still reaches: the trace of a run stopped between making a
// backup and putting the result in place.
bool isStaleBackup(const std::string& backupName, const std::string& inputName, const FileId& inputId);

// Renames the temporary output to `outputName`: placed, or replaceFailed
// (`tempName` then still exists).
Placement placeCopy(const std::string& tempName, const std::string& outputName,
                    const FileOperations& operations = {});

}  // namespace tonewarp
