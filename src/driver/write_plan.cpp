// src/driver/write_plan.cpp
#include "driver/write_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "driver/placement.h"

namespace tonewarp {

// Everything learnt about a name is kept in identified_ under its spelling, so a second mention
// costs no further stat. The caller gets a copy to put into read_ or written_, and sets the input
// index on that copy alone.
WritePlan::Name WritePlan::identify(NameRole role, const std::string& name, const FileId* known) {
  auto [at, fresh] = identified_.try_emplace(name);
  Name& identified = at->second;
  if (fresh) {
    identified = {role, name, std::nullopt, std::nullopt};
    const std::string folder(directoryPart(name));
    auto [dir, freshFolder] = folders_.try_emplace(folder);
    if (freshFolder) {
      // A folder that cannot be identified stays in folders_ as an empty optional, so the failure
      // is remembered too and its names are compared as they are spelt.
      FileId id;
      if (identifyFile(folder.empty() ? std::string(".") : folder, id)) dir->second = id;
    }
    if (dir->second) identified.entry = EntryId{*dir->second, std::string(fileNamePart(name))};
    if (known != nullptr) {
      // The listing's identity spares a stat. It belongs to a regular file, so special rightly
      // stays false.
      identified.file = *known;
    } else if (role == NameRole::backup && !backupsMet_) {
      // Put off until lookUpBackups, which finds the names still open by this flag. Once
      // backupsMet_ is set, new backup names take the branch below at once.
      identified.fileUnknown = true;
    } else {
      lookUp(identified);
    }
  } else if (identified.fileUnknown && role != NameRole::backup) {
    lookUp(identified);  // a backup name given in another role as well
  }
  // The kept entry holds the role of the first mention; the copy must carry the role of this one,
  // because one spelling can be both an input and an output.
  Name again = identified;
  again.role = role;
  return again;
}

void WritePlan::lookUp(Name& name) {
  FileId id;
  mode_t type = 0;
  // Cleared before the stat, so that a name that does not exist counts as looked up and is not
  // tried again.
  name.fileUnknown = false;
  if (!identifyFile(name.name, id, type)) return;
  name.file = id;
  name.special = type != S_IFREG && type != S_IFDIR;
}

void WritePlan::lookUpBackups() {
  if (backupsMet_) return;
  // Set before the walk, so that it runs once in the life of the plan and identify defers no name
  // after it.
  backupsMet_ = true;
  // The lists hold copies made earlier, so each copy must be brought up to date as well as the
  // entry in identified_. That entry is looked up for the first copy met; a later copy of the same
  // name takes its answer.
  for (std::vector<Name>* names : {&read_, &written_}) {
    for (Name& name : *names) {
      if (!name.fileUnknown) continue;
      Name& known = identified_.at(name.name);
      if (known.fileUnknown) lookUp(known);
      name.file = known.file;
      name.special = known.special;
      name.fileUnknown = false;
    }
  }
}

void WritePlan::reads(NameRole role, const std::string& name) {
  // An empty name stands for an option not given and is left out of the plan.
  if (!name.empty()) read_.push_back(identify(role, name));
}

void WritePlan::reads(NameRole role, const std::string& name, const FileId& file, std::size_t input) {
  read_.push_back(identify(role, name, &file));
  read_.back().input = input;
}

void WritePlan::writes(NameRole role, const std::string& name) {
  if (!name.empty()) writes(role, name, noInput);
}

void WritePlan::writes(NameRole role, const std::string& name, std::size_t input) {
  if (name.empty()) return;
  written_.push_back(identify(role, name));
  written_.back().input = input;
  // A name written over a file that exists meets the files of the backup names.
  if (role != NameRole::backup && written_.back().file) lookUpBackups();
}

// When one of the two has an entry and the other none, the optionals differ and the files decide.
// A hard link shows the same: "a.mid" and "b.mid" have different entries, but one device and
// inode.
bool WritePlan::oneFile(const Name& written, const Name& other) {
  // Without a folder to reach, the names as given.
  if (written.entry || other.entry ? written.entry == other.entry : written.name == other.name) return true;
  // A backup is made as a new name: it writes over nothing that exists.
  if (written.role == NameRole::backup) return false;
  return written.file && other.file && *written.file == *other.file;
}

// The key's name is a view into the Name it is made from, so a key must not outlive that Name or a
// change of the list that holds it. byName keeps a bare name from ever equalling an entry of a
// real folder.
WritePlan::EntryKey WritePlan::entryKeyOf(const Name& name) {
  if (!name.entry) return {FileId{}, true, name.name};  // without a folder to reach, the name as given
  return {name.entry->folder, false, name.entry->name};
}

// Keys that compare equal give equal hashes, as the maps require. Unequal keys may share one,
// which costs time but no correctness, since operator== decides.
std::size_t WritePlan::KeyHash::operator()(const EntryKey& key) const {
  return (*this)(key.folder) ^ (std::hash<std::string_view>{}(key.name) + key.byName);
}

std::size_t WritePlan::KeyHash::operator()(const FileId& file) const {
  return std::hash<dev_t>{}(file.device) * 31 + std::hash<ino_t>{}(file.inode);
}

std::vector<NameClash> WritePlan::clashes() const {
  // Every name by the entry it stands for and by the file it reaches (the
  // names read first, then those written, each in order), so that a name
  // written meets only the names that may be one file with it.
  std::vector<const Name*> all;
  // The position in this list tells what a name is: those below read_.size() are read, and
  // written_[w] stands at read_.size() + w. With 3 names read, the second name written is number
  // 4.
  for (const Name& name : read_) all.push_back(&name);
  for (const Name& name : written_) all.push_back(&name);
  std::unordered_map<EntryKey, std::vector<std::size_t>, KeyHash> byEntry;
  std::unordered_map<FileId, std::vector<std::size_t>, KeyHash> byFile;
  byEntry.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    byEntry[entryKeyOf(*all[i])].push_back(i);
    if (all[i]->file) byFile[*all[i]->file].push_back(i);
  }
  std::vector<NameClash> found;
  std::vector<std::size_t> met;
  for (std::size_t w = 0; w < written_.size(); ++w) {
    const Name& written = written_[w];
    const std::size_t self = read_.size() + w;
    // This list always holds the written name itself, which was entered under the same key above;
    // the test against self drops it.
    met = byEntry[entryKeyOf(written)];
    if (written.file) {
      const std::vector<std::size_t>& sameFile = byFile[*written.file];
      met.insert(met.end(), sameFile.begin(), sameFile.end());
    }
    // A name can be met both by entry and by file. With {0, 4} by entry and {0, 2, 4} by file,
    // sorting and unique leave {0, 2, 4}: each once, and in the order the names were given.
    std::sort(met.begin(), met.end());
    met.erase(std::unique(met.begin(), met.end()), met.end());
    for (const std::size_t i : met) {
      const Name& other = *all[i];
      const bool otherWritten = i >= read_.size();
      // Passing over numbers up to self also makes two written names report their clash once, from
      // the earlier of them.
      if (otherWritten) {
        // A backup to make is a name read as well: each name written has
        // met it. Names of one role are the run's own repetitions.
        if (i <= self || written.role == NameRole::backup || other.role == NameRole::backup ||
            written.role == other.role)
          continue;
      } else if (written.role == NameRole::backup && other.role == NameRole::backup) {
        // In place, each backup is entered as read and as written, so without this it would clash
        // with itself.
        continue;
      }
      // Sharing a key only makes a name a candidate. A backup written that meets another name by
      // file alone is turned down here.
      if (!oneFile(written, other)) continue;
      // The same index on both sides shows that the input is the backup's own; another input's
      // name is an ordinary clash.
      const bool ownBackup = written.role == NameRole::backup && other.role == NameRole::input &&
                             written.input != noInput && written.input == other.input;
      found.push_back({written.name, written.role, other.role, other.name, otherWritten, ownBackup});
    }
  }
  return found;
}

std::vector<std::string> WritePlan::notReplaceable() const {
  std::vector<std::string> found;
  for (const Name& written : written_) {
    // A report that leads to a device is not listed, as the roles are limited to these two.
    if (written.special && (written.role == NameRole::output || written.role == NameRole::templateFile))
      found.push_back(written.name);
  }
  return found;
}

std::vector<std::string> WritePlan::onStandardOutput() const {
  std::vector<std::string> found;
  if (!standardOutput_) return found;
  for (const Name& written : written_) {
    if (written.file && *written.file == *standardOutput_) found.push_back(written.name);
  }
  return found;
}

std::vector<bool> WritePlan::repeated(NameRole role, std::size_t inputCount) const {
  std::vector<bool> repeats(inputCount, false);
  // The first input's name of each entry and of each file, in input order.
  std::unordered_map<EntryKey, std::size_t, KeyHash> byEntry;
  std::unordered_map<FileId, std::size_t, KeyHash> byFile;
  for (const Name& written : written_) {
    // noInput is the largest std::size_t, so this bound also drops names that belong to no input,
    // such as the single output of -o.
    if (written.role != role || written.input >= inputCount) continue;
    // try_emplace leaves an existing key alone, so the first input keeps it and later ones are
    // told they repeat. Inputs "x/a.mid" and "y/a.mid" written into one folder share an entry
    // there: the result is false, true.
    const bool entryTaken = !byEntry.try_emplace(entryKeyOf(written), written.input).second;
    // A backup is made as a new name: only its entry tells.
    const bool byItsFile = role != NameRole::backup && written.file;
    // Worked out even when the entry is taken, so that the file is entered in any case and a later
    // input can meet it.
    const bool fileTaken = byItsFile && !byFile.try_emplace(*written.file, written.input).second;
    repeats[written.input] = entryTaken || fileTaken;
  }
  return repeats;
}

// Only gathers names; judging them is left to clashes and its companions. An input's index here is
// its place in `inputs`, which is also how repeated numbers its answer.
WritePlan planOfRun(const CommandLine& line, const std::vector<FoundFile>& inputs,
                    const std::vector<std::string>& settingsFiles, const std::vector<std::string>& trackFiles,
                    const std::optional<FileId>& standardOutput) {
  WritePlan plan;
  if (standardOutput) plan.songToStandardOutput(*standardOutput);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const FoundFile& input = inputs[i];
    if (input.path == "-" || !input.found) continue;  // standard input: no name; or no file
    plan.reads(NameRole::input, input.path, input.id, i);
    // Entered in every output mode, not just in place, so that an output or report cannot land on
    // an earlier backup.
    plan.reads(NameRole::backup, backupNameOf(input.path));
  }
  for (const std::string& name : settingsFiles) plan.reads(NameRole::settings, name);
  for (const std::string& name : trackFiles) plan.reads(NameRole::trackFile, name);

  if (line.reportJson != "-") plan.writes(NameRole::report, line.reportJson);
  // "-o -": the song goes to standard output, which is no name.
  if (line.outputMode == OutputMode::toOutputName && line.outputName != "-")
    plan.writes(NameRole::output, line.outputName);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& name = inputs[i].path;
    if (!inputs[i].found) continue;
    const std::string baseName(fileNamePart(name));
    switch (line.outputMode) {
      case OutputMode::inPlace:
        if (name != "-") plan.writes(NameRole::backup, backupNameOf(name), i);
        break;
      case OutputMode::toOutputDir:
        plan.writes(NameRole::output, inDirectory(line.outputDir, baseName), i);
        break;
      // The one name was entered before the loop, without an input.
      case OutputMode::toOutputName:
        break;
    }
    // Standard input has no name to derive a template's name from.
    if (!line.writeTemplate || name == "-") continue;
    plan.writes(NameRole::templateFile,
                line.outputMode == OutputMode::toOutputDir
                    ? inDirectory(line.outputDir, templateNameOf(baseName))
                    : templateNameOf(name),
                i);
  }
  return plan;
}

namespace {

Text roleText(NameRole role) {
  switch (role) {
    case NameRole::report:
      return Text::nameReport;
    case NameRole::templateFile:
      return Text::nameTemplate;
    case NameRole::backup:
      return Text::nameBackup;
    case NameRole::output:
    case NameRole::input:
    case NameRole::settings:
    case NameRole::trackFile:
      break;
  }
  // Serves output; the roles that are only read share it, but clashMessage passes none of them,
  // since it asks about written names alone.
  return Text::nameOutput;
}

}  // namespace

ClashMessage clashMessage(const NameClash& clash, ConsoleLanguage language) {
  // Has to come first: such a clash also has the other role input and would get the general text.
  if (clash.ownBackup) return {Text::backupIsInput, {clash.written}};
  const std::string what = consoleText(language, roleText(clash.writtenRole));
  if (clash.otherWritten)
    return {Text::writtenTwice,
            {clash.written, what, consoleText(language, roleText(clash.otherRole)), clash.other}};
  // Stands for an input. The written roles below cannot get here, as a clash with another written
  // name has returned with its four marks.
  Text text = Text::clashWithInput;
  switch (clash.otherRole) {
    case NameRole::input:
      break;
    case NameRole::backup:
      text = Text::clashWithBackup;
      break;
    case NameRole::settings:
      text = Text::clashWithSettings;
      break;
    case NameRole::trackFile:
      text = Text::clashWithTrackFile;
      break;
    case NameRole::report:
    case NameRole::output:
    case NameRole::templateFile:
      break;
  }
  return {text, {clash.written, what, clash.other}};
}

// All three kinds of trouble are printed before it returns, so one run shows the user everything,
// with the pointer to the help once at the end.
bool printClashes(const Console& console, const WritePlan& plan) {
  const std::vector<NameClash> clashes = plan.clashes();
  for (const NameClash& clash : clashes) {
    const ClashMessage message = clashMessage(clash, console.language);
    printDiagnostic(console, message.text, message.marks);
  }
  const std::vector<std::string> special = plan.notReplaceable();
  for (const std::string& name : special) printDiagnostic(console, Text::notReplaceable, {name});
  const std::vector<std::string> shared = plan.onStandardOutput();
  for (const std::string& name : shared) printDiagnostic(console, Text::standardOutputTaken, {name});
  if (clashes.empty() && special.empty() && shared.empty()) return false;
  printDiagnostic(console, Text::tryHelp, {});
  return true;
}

}  // namespace tonewarp
