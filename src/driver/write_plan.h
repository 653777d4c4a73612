// src/driver/write_plan.h
// WritePlan: every name a run is to write, checked before it writes anything
// against every file it reads and against each other, so that no name given
// to the program can make it overwrite one of them. A run writes the JSON
// report (--report-json, unless "-"), the output of each input (one name for
// all with -o or --new, one per input into a folder; in place the input's
// own name, which is no clash), the template of each input (/cfg) and, in
// place, the backup of each. It must never write over an input, the backup
// name of an input (which may hold the only copy of an earlier original), a
// settings file in use or a track file.
//
// Two names are one file when they name the same entry of the same folder
// (the folder by its device and inode, so that "./a.mid", "a.mid" and
// "sub/../a.mid" agree, whether the file exists or not), or when both exist
// and reach the same file (device and inode, links followed: a hard link, a
// symbolic link, a name on a file system that ignores case). A backup is only
// ever made as a new name and removed when the user asks: as a name written
// it is compared by its entry alone, and never with another backup (placement keeps a backup
// of the run from being replaced). Names of one role that are one file (the
// templates of a.mid and a.smf, say) are the run's own repetitions and no
// clash: the plan tells, for each input, whether its output, template or
// backup repeats an earlier input's, and the batch decides by that (the
// later input's output or template is not written; a later input that
// shares a backup name is placed in its turn, after the earlier one). The
// song on standard output ("-o -") is no name: a name the run writes that
// reaches the file standard output is (--report-json=/dev/stdout) is found
// apart. A backup name can meet another name by its file only where a name
// written (not a backup) exists or the song goes to standard output: until
// one does, it is not looked up (a run in place stats no name of its
// thousand backups). Nothing here writes, and only printClashes prints.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/platform.h"

namespace tonewarp {

enum class NameRole {
  input,   // read
  backup,  // read, and in place written
  settings,
  trackFile,
  report,  // written
  output,
  templateFile,
};

// A name to be written that is one file with another name of the run.
struct NameClash {
  std::string written;
  NameRole writtenRole;
  NameRole otherRole;  // what the other name is: a file read, or another written
  std::string other;
  bool otherWritten = false;
  bool ownBackup = false;  // the backup of an input in place is the input itself ("g.mi_")
};

class WritePlan {
 public:
  void reads(NameRole role, const std::string& name);
  // A regular file whose identity the listing of the inputs found: the
  // input of index `input`.
  void reads(NameRole role, const std::string& name, const FileId& file, std::size_t input);
  void writes(NameRole role, const std::string& name);
  // A name the run writes for the input of index `input`: its output, its
  // template or its backup.
  void writes(NameRole role, const std::string& name, std::size_t input);
  // The file that standard output is, when the song goes there.
  void songToStandardOutput(const FileId& file) {
    standardOutput_ = file;
    lookUpBackups();
  }
  // Every clash, each written name with each name it meets, in the order the
  // written names were given.
  std::vector<NameClash> clashes() const;
  // The outputs and templates that exist and lead to something other than
  // a regular file or a folder (a device, a pipe: /dev/null, /dev/stdout),
  // which a rename into place would replace.
  std::vector<std::string> notReplaceable() const;
  // The names written that reach the file of standard output, which carries
  // the song.
  std::vector<std::string> onStandardOutput() const;
  // For each of `inputCount` inputs, whether its name of `role` is one file
  // with the name of that role of an earlier input (false where it has none).
  std::vector<bool> repeated(NameRole role, std::size_t inputCount) const;

 private:
  struct Name {
    NameRole role;
    std::string name;
    std::optional<EntryId> entry;  // when its folder can be reached
    std::optional<FileId> file;    // when it exists
    bool special = false;          // it exists, and is no regular file and no folder
    bool fileUnknown = false;      // a backup name not looked up (yet): nothing could meet its file
    std::size_t input = noInput;   // the input it is written for, if any
  };
  static constexpr std::size_t noInput = static_cast<std::size_t>(-1);
  // One stat of each name and of each folder, however often they come (a
  // backup name's only once something could meet it by file).
  Name identify(NameRole role, const std::string& name, const FileId* known = nullptr);
  void lookUp(Name& name);
  // Every backup name's file, from now on: something could meet it.
  void lookUpBackups();
  static bool oneFile(const Name& written, const Name& other);
  // The entry a name stands for, as a key: its folder's identity and its
  // name there, or without a folder to reach the name as given.
  struct EntryKey {
    FileId folder;
    bool byName = false;
    std::string_view name;
    bool operator==(const EntryKey&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const EntryKey& key) const;
    std::size_t operator()(const FileId& file) const;
  };
  static EntryKey entryKeyOf(const Name& name);

  std::vector<Name> read_, written_;
  std::unordered_map<std::string, Name> identified_;                // by name
  std::unordered_map<std::string, std::optional<FileId>> folders_;  // by folder part
  std::optional<FileId> standardOutput_;
  bool backupsMet_ = false;  // a name that could meet a backup by its file is in the plan
};

// The plan of a run of `line` over `inputs`, reading `settingsFiles` and
// `trackFiles`; `standardOutput`, when the song goes there, is the file
// standard output is. A dry run is planned as the real run: it ends as that
// would.
WritePlan planOfRun(const CommandLine& line, const std::vector<FoundFile>& inputs,
                    const std::vector<std::string>& settingsFiles, const std::vector<std::string>& trackFiles,
                    const std::optional<FileId>& standardOutput = std::nullopt);

// The usage error of a clash, in `language`: its text, and the marks: the
// name written, what it is, then the other name (and what that is).
struct ClashMessage {
  Text text;
  std::vector<std::string> marks;
};
ClashMessage clashMessage(const NameClash& clash, ConsoleLanguage language);
// Every clash of the plan, name that cannot be replaced and name that
// reaches standard output as a usage error on standard error, then where the
// help is; false when the plan has none.
bool printClashes(const Console& console, const WritePlan& plan);

}  // namespace tonewarp
