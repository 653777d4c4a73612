// src/driver/options.cpp
#include "driver/options.h"

#include <string_view>

#include "driver/platform.h"

#ifndef TONEWARP_SETTINGS_LIBRARY
#define TONEWARP_SETTINGS_LIBRARY ""
#endif

namespace {

enum class OptionWord {
  newMid, bankSelect, pedal, writeTemplate, mergeRhythm, macBinary, help, version, replaceBackup
};

struct OptionEntry {
  std::string_view word;  // the text after the leading "/" or "-"
  OptionWord meaning;
};

// Tried in this order, ASCII case ignored; the whole text must match.
constexpr OptionEntry optionWords[] = {
    {"n", OptionWord::newMid},         {"b", OptionWord::bankSelect},   {"p", OptionWord::pedal},
    {"cfg", OptionWord::writeTemplate}, {"jv", OptionWord::mergeRhythm}, {"mac", OptionWord::macBinary},
    {"h", OptionWord::help},           {"?", OptionWord::help},         {"-help", OptionWord::help},
    {"v", OptionWord::version},        {"-version", OptionWord::version},
    {"-replace-backup", OptionWord::replaceBackup},
};

const OptionEntry* findOptionWord(std::string_view text) {
  for (const OptionEntry& entry : optionWords) {
    if (equalsIgnoringCase(text, entry.word)) return &entry;
  }
  return nullptr;
}

bool isOutputNameOption(std::string_view argument) {
  return argument.size() >= 2 && (argument[1] == 'f' || argument[1] == 'F');
}

// "-" always begins an option. "/" begins one only when an option word or an
// /f name without a further "/" follows; otherwise the argument is an absolute path.
bool isOption(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  if (argument[0] != '/') return false;
  if (findOptionWord(argument.substr(1)) != nullptr) return true;
  return isOutputNameOption(argument) && argument.find('/', 1) == std::string_view::npos;
}

void applyOption(CommandLine& line, const std::string& argument) {
  const OptionEntry* entry = findOptionWord(std::string_view(argument).substr(1));
  if (entry == nullptr) {
    if (isOutputNameOption(argument)) {
      line.inPlace = false;
      line.outputName = argument.substr(2);  // as given, not joined with newMidDir
    }
    return;  // any other option is ignored
  }
  switch (entry->meaning) {
    case OptionWord::newMid:
      line.inPlace = false;
      line.outputName = line.newMidDir + "NEW.MID";
      break;
    case OptionWord::bankSelect:
      line.options.bankSelectException = optionOn;
      break;
    case OptionWord::pedal:
      line.options.pedalToNotes = optionOn;
      break;
    case OptionWord::writeTemplate:
      line.writeTemplate = true;
      break;
    case OptionWord::mergeRhythm:
      line.options.mergeRhythmToCh10 = optionOn;
      break;
    case OptionWord::macBinary:
      line.options.keepMacBinary = optionOn;
      break;
    case OptionWord::help:
      if (line.request == Request::convert) line.request = Request::help;
      break;
    case OptionWord::version:
      if (line.request == Request::convert) line.request = Request::version;
      break;
    case OptionWord::replaceBackup:
      line.replaceBackup = true;
      break;
  }
}

void applyFileName(CommandLine& line, const std::string& argument) {
  if (hasExtension(argument, ".cfg")) {
    line.settingsName = argument;
  } else if (hasExtension(argument, ".mid") || hasExtension(argument, ".rmi")) {
    line.inputPatterns.push_back(argument);
  } else if (hasExtension(argument, ".trk")) {
    line.trackFileNames.push_back(argument);
  }
  // any other extension, or none: ignored
}

}  // namespace

Environment readEnvironment() {
  Environment environment;
  environment.settings = environmentValue("SMF_CONFIG");
  environment.newMidDir = environmentValue("SMF_NEWMIDDIR");
  environment.libraryDir = environmentValue("TONEWARP_SETTINGS_DIR");
  if (environment.libraryDir.empty()) environment.libraryDir = TONEWARP_SETTINGS_LIBRARY;
  return environment;
}

CommandLine readCommandLine(const std::vector<std::string>& arguments, const Environment& environment) {
  CommandLine line;
  line.settingsName = environment.settings;
  line.newMidDir = environment.newMidDir;
  if (!line.newMidDir.empty() && line.newMidDir.back() != '/' && line.newMidDir.back() != '\\') {
    line.newMidDir += '/';
  }
  for (const std::string& argument : arguments) {
    if (isOption(argument)) {
      applyOption(line, argument);
    } else {
      applyFileName(line, argument);
    }
  }
  return line;
}

std::string resolveInLibrary(const std::string& name, const std::string& libraryDir) {
  if (name.empty() || libraryDir.empty() || !directoryPart(name).empty() || pathExists(name)) return name;
  const std::string dir = (libraryDir.back() == '/') ? libraryDir : libraryDir + "/";
  if (isRegularFile(dir + name)) return dir + name;
  // Names from the old system come in any case: GS2XG.CFG finds gs2xg.cfg.
  for (const std::string& candidate : findMatchingFiles(dir + "*")) {
    if (equalsIgnoringCase(fileNamePart(candidate), name)) return candidate;
  }
  return name;
}
