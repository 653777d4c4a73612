// src/driver/write_plan.cpp
#include "driver/write_plan.h"

#include "driver/placement.h"

namespace tonewarp {

WritePlan::Name WritePlan::identify(NameRole role, const std::string& name) {
  Name identified{role, name, std::nullopt, std::nullopt};
  EntryId entry;
  if (identifyEntry(name, entry)) identified.entry = entry;
  FileId id;
  if (identifyFile(name, id)) {
    identified.file = id;
    identified.special = !isRegularFile(name) && !isDirectory(name);
  }
  return identified;
}

void WritePlan::reads(NameRole role, const std::string& name) {
  if (!name.empty()) read_.push_back(identify(role, name));
}

void WritePlan::writes(NameRole role, const std::string& name) {
  if (!name.empty()) written_.push_back(identify(role, name));
}

bool WritePlan::oneFile(const Name& written, const Name& other) {
  // Without a folder to reach, the names as given.
  if (written.entry || other.entry ? written.entry == other.entry : written.name == other.name) return true;
  // A backup is made as a new name: it writes over nothing that exists.
  if (written.role == NameRole::backup) return false;
  return written.file && other.file && *written.file == *other.file;
}

std::vector<NameClash> WritePlan::clashes() const {
  std::vector<NameClash> found;
  for (std::size_t w = 0; w < written_.size(); ++w) {
    const Name& written = written_[w];
    for (const Name& other : read_) {
      if (written.role == NameRole::backup && other.role == NameRole::backup) continue;
      if (oneFile(written, other)) found.push_back({written.name, other.role, other.name, false});
    }
    // A backup to make is a name read as well: each name written has met it.
    if (written.role == NameRole::backup) continue;
    for (std::size_t o = w + 1; o < written_.size(); ++o) {
      const Name& other = written_[o];
      if (written.role == other.role || other.role == NameRole::backup) continue;
      if (oneFile(written, other)) found.push_back({written.name, other.role, other.name, true});
    }
  }
  return found;
}

std::vector<std::string> WritePlan::notReplaceable() const {
  std::vector<std::string> found;
  for (const Name& written : written_) {
    if (written.special && (written.role == NameRole::output || written.role == NameRole::templateFile))
      found.push_back(written.name);
  }
  return found;
}

WritePlan planOfRun(const CommandLine& line, const std::vector<FoundFile>& inputs,
                    const std::vector<bool>& outputTaken, const std::vector<std::string>& settingsFiles,
                    const std::vector<std::string>& trackFiles) {
  WritePlan plan;
  for (const FoundFile& input : inputs) {
    plan.reads(NameRole::input, input.path);
    plan.reads(NameRole::backup, backupNameOf(input.path));
  }
  for (const std::string& name : settingsFiles) plan.reads(NameRole::settings, name);
  for (const std::string& name : trackFiles) plan.reads(NameRole::trackFile, name);

  if (line.reportJson != "-") plan.writes(NameRole::report, line.reportJson);
  if (line.outputMode == OutputMode::toOutputName) plan.writes(NameRole::output, line.outputName);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& name = inputs[i].path;
    const std::string baseName(fileNamePart(name));
    switch (line.outputMode) {
      case OutputMode::inPlace:
        plan.writes(NameRole::backup, backupNameOf(name));
        break;
      case OutputMode::toOutputDir:
        if (!outputTaken[i]) plan.writes(NameRole::output, inDirectory(line.outputDir, baseName));
        break;
      case OutputMode::toOutputName:
        break;
    }
    if (!line.writeTemplate) continue;
    plan.writes(NameRole::templateFile, line.outputMode == OutputMode::toOutputDir
                                            ? inDirectory(line.outputDir, templateNameOf(baseName))
                                            : templateNameOf(name));
  }
  return plan;
}

Text clashText(const NameClash& clash) {
  if (clash.otherWritten) return Text::writtenTwice;
  switch (clash.otherRole) {
    case NameRole::input:
      return Text::clashWithInput;
    case NameRole::backup:
      return Text::clashWithBackup;
    case NameRole::settings:
      return Text::clashWithSettings;
    case NameRole::trackFile:
      return Text::clashWithTrackFile;
    case NameRole::report:
    case NameRole::output:
    case NameRole::templateFile:
      break;
  }
  return Text::writtenTwice;
}

}  // namespace tonewarp
