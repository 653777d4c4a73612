// src/driver/options.cpp
#include "driver/options.h"

#include <string_view>

#include "driver/ordered_jobs.h"
#include "driver/platform.h"

#ifndef TONEWARP_SETTINGS_LIBRARY
#define TONEWARP_SETTINGS_LIBRARY ""
#endif

namespace tonewarp {

namespace {

enum class OptionWord {
  newMid,
  bankSelect,
  pedal,
  writeTemplate,
  mergeRhythm,
  keepRhythmApart,
  addReset,
  resetGap,
  macBinary,
  outputName,
  outputDir,
  keepGoing,
  quiet,
  check,
  replaceBackup,
  report,
  reportJson,
  dryRun,
  jobs,
  help,
  version,
};

enum class Spelling {
  word,      // after "/" or "-", ASCII case ignored; the whole text must match
  letter,    // after "-" only, exact; a value follows in the same or the next argument
  longName,  // after "--", ASCII case ignored; a unique beginning is enough
};

struct OptionEntry {
  Spelling spelling;
  std::string_view name;
  bool takesValue;
  OptionWord meaning;
};

// Every option. Words are tried in this order and the first match decides; an
// unmatched word whose first letter is "f" or "F" is /f (below). A new option
// adds its rows here and its effect to applyOption.
constexpr OptionEntry optionTable[] = {
    {Spelling::word, "n", false, OptionWord::newMid},
    {Spelling::word, "b", false, OptionWord::bankSelect},
    {Spelling::word, "p", false, OptionWord::pedal},
    {Spelling::word, "cfg", false, OptionWord::writeTemplate},
    {Spelling::word, "jv", false, OptionWord::mergeRhythm},
    {Spelling::word, "mac", false, OptionWord::macBinary},
    {Spelling::word, "h", false, OptionWord::help},
    {Spelling::word, "?", false, OptionWord::help},
    {Spelling::word, "v", false, OptionWord::version},

    {Spelling::letter, "o", true, OptionWord::outputName},
    {Spelling::letter, "d", true, OptionWord::outputDir},
    {Spelling::letter, "j", true, OptionWord::jobs},
    {Spelling::letter, "k", false, OptionWord::keepGoing},
    {Spelling::letter, "q", false, OptionWord::quiet},

    {Spelling::longName, "new", false, OptionWord::newMid},
    {Spelling::longName, "output", true, OptionWord::outputName},
    {Spelling::longName, "output-dir", true, OptionWord::outputDir},
    {Spelling::longName, "template", false, OptionWord::writeTemplate},
    {Spelling::longName, "merge-rhythm", false, OptionWord::mergeRhythm},
    {Spelling::longName, "no-merge-rhythm", false, OptionWord::keepRhythmApart},
    {Spelling::longName, "add-reset", false, OptionWord::addReset},
    {Spelling::longName, "reset-gap", true, OptionWord::resetGap},
    {Spelling::longName, "keep-macbinary", false, OptionWord::macBinary},
    {Spelling::longName, "bank-exception", false, OptionWord::bankSelect},
    {Spelling::longName, "pedal-to-notes", false, OptionWord::pedal},
    {Spelling::longName, "keep-going", false, OptionWord::keepGoing},
    {Spelling::longName, "quiet", false, OptionWord::quiet},
    {Spelling::longName, "check", false, OptionWord::check},
    {Spelling::longName, "replace-backup", false, OptionWord::replaceBackup},
    {Spelling::longName, "report", false, OptionWord::report},
    {Spelling::longName, "report-json", true, OptionWord::reportJson},
    {Spelling::longName, "dry-run", false, OptionWord::dryRun},
    {Spelling::longName, "jobs", true, OptionWord::jobs},
    {Spelling::longName, "help", false, OptionWord::help},
    {Spelling::longName, "version", false, OptionWord::version},
};

const OptionEntry* findWord(std::string_view text) {
  for (const OptionEntry& entry : optionTable) {
    if (entry.spelling == Spelling::word && equalsIgnoringCase(text, entry.name)) return &entry;
  }
  return nullptr;
}

const OptionEntry* findLetter(char letter) {
  for (const OptionEntry& entry : optionTable) {
    if (entry.spelling == Spelling::letter && entry.name.size() == 1 && entry.name[0] == letter)
      return &entry;
  }
  return nullptr;
}

// The long option `name` names: itself, or the one option that begins so.
// Null when none does; `ambiguous` tells when several do.
const OptionEntry* findLongName(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  if (name.empty()) return nullptr;
  const OptionEntry* found = nullptr;
  for (const OptionEntry& entry : optionTable) {
    if (entry.spelling != Spelling::longName) continue;
    if (equalsIgnoringCase(name, entry.name)) return &entry;
    if (entry.name.size() > name.size() && equalsIgnoringCase(name, entry.name.substr(0, name.size()))) {
      if (found != nullptr && found->meaning != entry.meaning) ambiguous = true;
      found = &entry;
    }
  }
  return ambiguous ? nullptr : found;
}

bool isOutputNameWord(std::string_view argument) {
  return argument.size() >= 2 && (argument[1] == 'f' || argument[1] == 'F');
}

void reportUsageError(CommandLine& line, UsageError error, const std::string& argument) {
  if (line.request != Request::convert) return;  // the first one decides
  line.request = Request::usageError;
  line.usageError = error;
  line.errorArgument = argument;
}

void applyOption(CommandLine& line, OptionWord meaning, const std::string& value) {
  switch (meaning) {
    case OptionWord::newMid:
      line.outputMode = OutputMode::toOutputName;
      line.outputName = line.newMidDir + "NEW.MID";
      break;
    case OptionWord::outputName:
      line.outputMode = OutputMode::toOutputName;
      line.outputName = value;  // as given, not joined with newMidDir
      break;
    case OptionWord::outputDir:
      line.outputMode = OutputMode::toOutputDir;
      line.outputDir = value;
      break;
    case OptionWord::bankSelect:
      line.options.bankSelectException = true;
      break;
    case OptionWord::pedal:
      line.options.pedalToNotes = true;
      break;
    case OptionWord::writeTemplate:
      line.writeTemplate = true;
      break;
    // The two ask the opposite: the later one decides.
    case OptionWord::mergeRhythm:
      line.options.mergeRhythmToCh10 = true;
      line.options.keepRhythmApart = false;
      break;
    case OptionWord::keepRhythmApart:
      line.options.keepRhythmApart = true;
      line.options.mergeRhythmToCh10 = false;
      break;
    case OptionWord::addReset:
      line.options.addReset = true;
      break;
    case OptionWord::resetGap:
      break;  // read by applyValueOption
    case OptionWord::macBinary:
      line.options.keepMacBinary = true;
      break;
    case OptionWord::keepGoing:
      line.keepGoing = true;
      break;
    case OptionWord::quiet:
      line.quiet = true;
      break;
    case OptionWord::check:
      line.check = true;
      break;
    case OptionWord::replaceBackup:
      line.replaceBackup = true;
      break;
    case OptionWord::report:
      line.report = true;
      break;
    case OptionWord::reportJson:
      line.reportJson = value;
      break;
    case OptionWord::dryRun:
      line.dryRun = true;
      break;
    case OptionWord::jobs:
      break;  // read by applyValueOption
    case OptionWord::help:
      if (line.request == Request::convert) line.request = Request::help;
      break;
    case OptionWord::version:
      if (line.request == Request::convert) line.request = Request::version;
      break;
  }
}

// A plain decimal number of at most `maxDigits` digits, or -1.
long decimalValue(const std::string& value, std::size_t maxDigits) {
  if (value.empty() || value.size() > maxDigits) return -1;
  long number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Applies an option that takes a value, or reports why it cannot.
void applyValueOption(CommandLine& line, OptionWord meaning, const std::string& argument,
                      const std::string& value) {
  if (meaning == OptionWord::jobs) {
    const long count = decimalValue(value, 3);  // 1 to maxJobs
    if (count < 1 || count > static_cast<long>(maxJobs))
      return reportUsageError(line, UsageError::badJobCount, argument);
    line.jobs = static_cast<unsigned>(count);
    return;
  }
  if (meaning == OptionWord::resetGap) {
    const long ms = decimalValue(value, 5);  // 0 to maxResetGapMs
    if (ms < 0 || ms > maxResetGapMs) return reportUsageError(line, UsageError::badResetGap, argument);
    line.options.resetGapMs = static_cast<std::int16_t>(ms);
    return;
  }
  if (value.empty()) return reportUsageError(line, UsageError::emptyName, argument);
  applyOption(line, meaning, value);
}

void applyFileName(CommandLine& line, const std::string& argument) {
  if (hasExtension(argument, ".cfg")) {
    line.settingsName = argument;
    line.checkNames.push_back(argument);
  } else if (hasMidiExtension(argument)) {
    line.inputPatterns.push_back(argument);
  } else if (hasExtension(argument, ".trk")) {
    line.trackFileNames.push_back(argument);
    line.checkNames.push_back(argument);
  } else {
    line.ignored.push_back({IgnoredArgument::Kind::unknownFile, argument});
  }
}

// Reads the arguments one after the other; an option's value may take the next.
class ArgumentReader {
 public:
  ArgumentReader(CommandLine& line, const std::vector<std::string>& arguments)
      : line_(line), arguments_(arguments) {}

  void readAll() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (optionsEnded) {
        applyFileName(line_, argument);
      } else if (argument == "--") {
        optionsEnded = true;
        line_.firstLiteralInput = line_.inputPatterns.size();
      } else if (argument.rfind("--", 0) == 0) {
        readLongOption(argument);
      } else if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) {
        readShortOption(argument);
      } else {
        applyFileName(line_, argument);
      }
    }
  }

 private:
  // The next argument as an option's value; false at the end of the line.
  bool takeValue(std::string& value) {
    if (next_ >= arguments_.size()) return false;
    value = arguments_[next_++];
    return true;
  }

  void readLongOption(const std::string& argument) {
    const std::string_view body = std::string_view(argument).substr(2);
    const std::size_t equals = body.find('=');
    bool ambiguous = false;
    const OptionEntry* entry = findLongName(body.substr(0, equals), ambiguous);
    if (entry == nullptr) {
      return reportUsageError(line_, ambiguous ? UsageError::ambiguousOption : UsageError::unknownOption,
                              argument);
    }
    if (!entry->takesValue) {
      if (equals != std::string_view::npos)
        return reportUsageError(line_, UsageError::unexpectedValue, argument);
      return applyOption(line_, entry->meaning, {});
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(body.substr(equals + 1));
    } else if (!takeValue(value)) {
      return reportUsageError(line_, UsageError::missingValue, argument);
    }
    applyValueOption(line_, entry->meaning, argument, value);
  }

  // "-" or "/" followed by a word, a letter or an /f name.
  void readShortOption(const std::string& argument) {
    const bool dash = argument[0] == '-';
    if (const OptionEntry* word = findWord(std::string_view(argument).substr(1))) {
      return applyOption(line_, word->meaning, {});
    }
    if (dash && argument.size() >= 2) {
      if (const OptionEntry* letter = findLetter(argument[1])) {
        if (!letter->takesValue) {
          if (argument.size() == 2) return applyOption(line_, letter->meaning, {});
        } else {
          std::string value = argument.substr(2);
          if (value.empty() && !takeValue(value))
            return reportUsageError(line_, UsageError::missingValue, argument);
          return applyValueOption(line_, letter->meaning, argument, value);
        }
      }
    }
    // "/" begins an /f name only without a further "/": "/fdir/b.MID" is a path.
    if (isOutputNameWord(argument) && (dash || argument.find('/', 1) == std::string::npos)) {
      return applyValueOption(line_, OptionWord::outputName, argument, argument.substr(2));
    }
    if (dash) return reportUsageError(line_, UsageError::unknownOption, argument);
    // A path holds a further "/" or a dot ("/home/me/a.mid", "/x.cfg"); the rest is a word.
    if (argument.find_first_of("/.", 1) == std::string::npos) {
      line_.ignored.push_back({IgnoredArgument::Kind::optionWord, argument});
      return;
    }
    applyFileName(line_, argument);
  }

  CommandLine& line_;
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

}  // namespace

std::vector<std::string> settingsLibraryDirs(const std::string& variable, const std::string& programPath,
                                             const std::string& configured) {
  if (!variable.empty()) return {variable};
  std::vector<std::string> dirs;
  std::string programDir(directoryPart(programPath));  // "/opt/tw/bin/"
  if (!programDir.empty()) {
    programDir.pop_back();
    const std::string parent = programDir.empty() ? std::string("/") : std::string(directoryPart(programDir));
    dirs.push_back(parent + "share/tonewarp/cfg");
  }
  if (!configured.empty() && (dirs.empty() || dirs.front() != configured)) dirs.push_back(configured);
  return dirs;
}

Environment readEnvironment() {
  Environment environment;
  environment.settings = environmentValue("SMF_CONFIG");
  environment.newMidDir = environmentValue("SMF_NEWMIDDIR");
  environment.libraryDirs = settingsLibraryDirs(environmentValue("TONEWARP_SETTINGS_DIR"), executablePath(),
                                                TONEWARP_SETTINGS_LIBRARY);
  return environment;
}

CommandLine readCommandLine(const std::vector<std::string>& arguments, const Environment& environment) {
  CommandLine line;
  line.settingsName = environment.settings;
  line.newMidDir = environment.newMidDir;
  if (!line.newMidDir.empty() && line.newMidDir.back() != '/' && line.newMidDir.back() != '\\') {
    line.newMidDir += '/';
  }
  ArgumentReader(line, arguments).readAll();
  return line;
}

bool hasMidiExtension(const std::string& name) {
  for (const std::string_view extension : {".mid", ".midi", ".kar", ".smf", ".rmi"}) {
    if (hasExtension(name, extension)) return true;
  }
  return false;
}

LibraryLookup lookUpInLibrary(const std::string& name, const std::vector<std::string>& libraryDirs) {
  LibraryLookup lookup{name, name, {name}};
  if (name.empty() || !directoryPart(name).empty() || pathExists(name)) return lookup;
  for (const std::string& libraryDir : libraryDirs) {
    if (libraryDir.empty()) continue;
    const std::string path = inDirectory(libraryDir, name);
    lookup.tried.push_back(path);
    if (isRegularFile(path)) {
      lookup.path = path;
      return lookup;
    }
    // Names from the old system come in any case: GS2XG.CFG finds gs2xg.cfg.
    for (const std::string& candidate : findMatchingFiles(inDirectory(libraryDir, "*"))) {
      if (equalsIgnoringCase(fileNamePart(candidate), name)) {
        lookup.path = candidate;
        return lookup;
      }
    }
  }
  return lookup;
}

}  // namespace tonewarp
