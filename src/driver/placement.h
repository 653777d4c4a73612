// src/driver/placement.h
// Placing a converted file. In place, the input's name holds either the
// original or the complete result at every moment: an old backup is removed,
// the backup is made as a second name of the input (a hard link), and the
// temporary output is renamed over the input. Where the file system has no
// hard links, two renames do it. A file that cannot be placed keeps its
// original under its own name. In copy mode the temporary output, made beside
// the output name, is renamed to it. The file operations come in as a record,
// so that tests can make any of them fail.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/platform.h"

struct FileOperations {
  int (*link)(const char*, const char*) = ::link;
  int (*rename)(const char*, const char*) = ::rename;
  int (*unlink)(const char*) = ::unlink;
};

// SONG.MID -> SONG.MI_: the last character replaced by "_".
std::string backupNameOf(const std::string& inputName);
// SONG.MID -> SONG.GFC: the last three characters replaced by "GFC".
std::string templateNameOf(const std::string& inputName);

enum class Placement {
  placed,
  backupFailed,       // the old backup cannot be removed, or the new one cannot be made
  backupMadeThisRun,  // the backup name reaches a backup this run has made
  replaceFailed,      // the converted file cannot take the input's name
};

// Puts `tempName` in the place of `inputName`, keeping the original under its
// backup name. `backupsMade` holds the backups made so far in the run; a new
// one is added to it. On every result but `placed` the input is unchanged and
// `tempName` still exists (the caller removes it), and errno holds the reason
// of the step that failed (none for backupMadeThisRun).
Placement placeInPlace(const std::string& inputName, const std::string& tempName, std::vector<FileId>& backupsMade,
                       const FileOperations& operations = {});

// Renames the temporary output to `outputName`; false when it cannot be done
// (`tempName` then still exists, and errno says why).
bool placeCopy(const std::string& tempName, const std::string& outputName, const FileOperations& operations = {});
