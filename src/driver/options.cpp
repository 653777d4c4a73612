// src/driver/options.cpp
#include "driver/options.h"

#include <string_view>

#include "driver/placing_jobs.h"
#include "driver/platform.h"

namespace tonewarp {

namespace {

// What an option takes: nothing, a name, a MIDI file name (glued to its
// letter or old word only with a MIDI extension, so that a typed word never
// becomes a file), or a number.
enum class Value { none, name, midiName, number };

// What an option does: sets a flag of the command line, or one of the
// conversion's, or calls `apply` with its value (empty for an option without
// one), which says whether the value can be used.
struct OptionEffect {
  bool CommandLine::*flag = nullptr;
  bool ConvertOptions::*conversionFlag = nullptr;
  UsageError (*apply)(CommandLine& line, const std::string& value) = nullptr;
};
constexpr OptionEffect sets(bool CommandLine::*flag) { return {flag, nullptr, nullptr}; }
constexpr OptionEffect setsForConversion(bool ConvertOptions::*flag) { return {nullptr, flag, nullptr}; }
constexpr OptionEffect calls(UsageError (*apply)(CommandLine&, const std::string&)) {
  return {nullptr, nullptr, apply};
}

// One option: how it is written and what it does.
struct OptionRow {
  std::string_view longName;  // after "--": ASCII case ignored, a beginning that names it alone is enough
  char letter;                // after "-", exact, bundled with others ("-kq"); 0: none
  std::string_view oldWords;  // after "/" or "-", "|" between words, ASCII case ignored; the
                              // whole word ("cfg"), or with a value its first letter ("f" in /fNAME)
  Value value;
  std::string_view valueName;  // in the help: "NAME", "DIR", "N"
  Text help;
  OptionEffect effect;
};

UsageError applyEffect(const OptionEffect& effect, CommandLine& line, const std::string& value) {
  if (effect.flag != nullptr) line.*effect.flag = true;
  if (effect.conversionFlag != nullptr) line.options.*effect.conversionFlag = true;
  return effect.apply != nullptr ? effect.apply(line, value) : UsageError::none;
}

UsageError setRequest(CommandLine& line, Request request) {
  if (line.request == Request::convert) line.request = request;
  return UsageError::none;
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

UsageError setJobs(CommandLine& line, const std::string& value) {
  const long count = decimalValue(value, 3);  // 1 to maxJobs
  if (count < 1 || count > static_cast<long>(maxJobs)) return UsageError::badJobCount;
  line.jobs = static_cast<unsigned>(count);
  return UsageError::none;
}

// The destinations of --to: the families the shipped tables convert to.
UsageError setDestination(CommandLine& line, const std::string& value) {
  std::string code;
  for (const char c : value) code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const std::optional<ModuleFamily> family = familyOfCode(code);
  if (!family || (*family != ModuleFamily::gm && *family != ModuleFamily::gm2 &&
                  *family != ModuleFamily::gs && *family != ModuleFamily::xg)) {
    return UsageError::badFamily;
  }
  line.to = family;
  return UsageError::none;
}

UsageError setResetGap(CommandLine& line, const std::string& value) {
  const long ms = decimalValue(value, 5);  // 0 to maxResetGapMs
  if (ms < 0 || ms > maxResetGapMs) return UsageError::badResetGap;
  line.options.resetGapMs = static_cast<std::int16_t>(ms);
  return UsageError::none;
}

// Every option, in the order of the help. A new option is one row here (its
// help text is a row of the message table): a flag it sets, or a value of a
// new kind with its check in the function it calls.
constexpr OptionRow optionTable[] = {
    {"to", 0, "", Value::name, "FAMILY", Text::helpTo, calls(setDestination)},
    {"any-source", 0, "", Value::none, "", Text::helpAnySource, sets(&CommandLine::anySource)},
    {"new", 0, "n", Value::none, "", Text::helpNew, calls([](CommandLine& line, const std::string&) {
       line.outputMode = OutputMode::toOutputName;
       line.outputName = line.newMidDir + "NEW.MID";
       return UsageError::none;
     })},
    {"output", 'o', "f", Value::midiName, "NAME", Text::helpOutput,
     calls([](CommandLine& line, const std::string& value) {
       line.outputMode = OutputMode::toOutputName;
       line.outputName = value;  // as given, not joined with newMidDir
       return UsageError::none;
     })},
    {"output-dir", 'd', "", Value::name, "DIR", Text::helpOutputDir,
     calls([](CommandLine& line, const std::string& value) {
       line.outputMode = OutputMode::toOutputDir;
       line.outputDir = value;
       return UsageError::none;
     })},
    {"force", 0, "", Value::none, "", Text::helpForce, sets(&CommandLine::force)},
    {"template", 0, "cfg", Value::none, "", Text::helpTemplate, sets(&CommandLine::writeTemplate)},
    // --merge-rhythm and --no-merge-rhythm ask the opposite: the later one decides.
    {"merge-rhythm", 0, "jv", Value::none, "", Text::helpMergeRhythm,
     calls([](CommandLine& line, const std::string&) {
       line.options.mergeRhythmToCh10 = true;
       line.options.keepRhythmApart = false;
       return UsageError::none;
     })},
    {"no-merge-rhythm", 0, "", Value::none, "", Text::helpNoMergeRhythm,
     calls([](CommandLine& line, const std::string&) {
       line.options.keepRhythmApart = true;
       line.options.mergeRhythmToCh10 = false;
       return UsageError::none;
     })},
    {"bank-exception", 0, "b", Value::none, "", Text::helpBankException,
     setsForConversion(&ConvertOptions::bankSelectException)},
    {"pedal-to-notes", 0, "p", Value::none, "", Text::helpPedal,
     setsForConversion(&ConvertOptions::pedalToNotes)},
    {"keep-macbinary", 0, "mac", Value::none, "", Text::helpMacBinary,
     setsForConversion(&ConvertOptions::keepMacBinary)},
    {"add-reset", 0, "", Value::none, "", Text::helpAddReset, setsForConversion(&ConvertOptions::addReset)},
    {"reset-gap", 0, "", Value::number, "MS", Text::helpResetGap, calls(setResetGap)},
    {"keep-going", 'k', "", Value::none, "", Text::helpKeepGoing, sets(&CommandLine::keepGoing)},
    {"quiet", 'q', "", Value::none, "", Text::helpQuiet, sets(&CommandLine::quiet)},
    {"jobs", 'j', "", Value::number, "N", Text::helpJobs, calls(setJobs)},
    {"replace-backup", 0, "", Value::none, "", Text::helpReplaceBackup, sets(&CommandLine::replaceBackup)},
    {"dry-run", 0, "", Value::none, "", Text::helpDryRun, sets(&CommandLine::dryRun)},
    {"report", 0, "", Value::none, "", Text::helpReport, sets(&CommandLine::report)},
    {"report-json", 0, "", Value::name, "FILE", Text::helpReportJson,
     calls([](CommandLine& line, const std::string& value) {
       line.reportJson = value;
       return UsageError::none;
     })},
    {"check", 0, "", Value::none, "", Text::helpCheck, sets(&CommandLine::check)},
    {"identify", 0, "", Value::none, "", Text::helpIdentify, sets(&CommandLine::identify)},
    {"list-settings", 0, "", Value::none, "", Text::helpListSettings,
     calls([](CommandLine& line, const std::string&) { return setRequest(line, Request::listSettings); })},
    {"help", 'h', "h|?", Value::none, "", Text::helpHelp,
     calls([](CommandLine& line, const std::string&) { return setRequest(line, Request::help); })},
    {"version", 'V', "v", Value::none, "", Text::helpVersion,
     calls([](CommandLine& line, const std::string&) { return setRequest(line, Request::version); })},
};

// The old words of a row, one by one.
std::vector<std::string_view> wordsOf(const OptionRow& row) {
  std::vector<std::string_view> words;
  for (std::string_view rest = row.oldWords; !rest.empty();) {
    const std::size_t bar = rest.find('|');
    words.push_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  }
  return words;
}

// The row whose whole old word `text` is (an option without a value).
const OptionRow* findWord(std::string_view text) {
  for (const OptionRow& row : optionTable) {
    if (row.value != Value::none) continue;
    for (const std::string_view word : wordsOf(row)) {
      if (equalsIgnoringCase(text, word)) return &row;
    }
  }
  return nullptr;
}

// The row whose old word takes a value glued to it: "f" of /fNAME.
const OptionRow* findGluedWord(char first) {
  for (const OptionRow& row : optionTable) {
    if (row.value == Value::none) continue;
    for (const std::string_view word : wordsOf(row)) {
      if (word.size() == 1 && equalsIgnoringCase(std::string_view(&first, 1), word)) return &row;
    }
  }
  return nullptr;
}

const OptionRow* findLetter(char letter) {
  for (const OptionRow& row : optionTable) {
    if (row.letter != 0 && row.letter == letter) return &row;
  }
  return nullptr;
}

// The long option `name` names: itself, or the one option that begins so.
// Null when none does; `candidates` then lists them when several do.
const OptionRow* findLongName(std::string_view name, std::string& candidates) {
  candidates.clear();
  if (name.empty()) return nullptr;
  const OptionRow* found = nullptr;
  int count = 0;
  for (const OptionRow& row : optionTable) {
    if (equalsIgnoringCase(name, row.longName)) return &row;
    if (row.longName.size() > name.size() && equalsIgnoringCase(name, row.longName.substr(0, name.size()))) {
      candidates += (count++ == 0 ? "--" : " --") + std::string(row.longName);
      found = &row;
    }
  }
  return count == 1 ? found : nullptr;
}

// The row whose long name is `name`, whole (ASCII case ignored); null when none is.
const OptionRow* findExactLongName(std::string_view name) {
  for (const OptionRow& row : optionTable) {
    if (equalsIgnoringCase(name, row.longName)) return &row;
  }
  return nullptr;
}

// Reads the arguments one after the other; an option's value may take the next.
class ArgumentReader {
 public:
  ArgumentReader(CommandLine& line, const std::vector<std::string>& arguments, const FileProbe& probe)
      : line_(line), arguments_(arguments), probe_(probe) {}

  void readAll() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (argument.empty()) {
        fail(UsageError::emptyArgument, {});
      } else if (optionsEnded || argument == "-") {
        readFileName(argument);
      } else if (argument == "--") {
        optionsEnded = true;
        line_.firstLiteralInput = line_.inputPatterns.size();
      } else if (argument.rfind("--", 0) == 0) {
        readLongOption(argument);
      } else if (argument[0] == '-') {
        readDashWord(argument);
      } else if (argument[0] == '/') {
        readSlashWord(argument);
      } else {
        readFileName(argument);
      }
    }
    checkTheWhole();
  }

 private:
  // The first request or usage error decides; the rest of the line is still read (for nothing).
  void fail(UsageError error, std::vector<std::string> marks) {
    if (line_.request != Request::convert) return;
    line_.request = Request::usageError;
    line_.usageError = error;
    line_.errorMarks = std::move(marks);
  }

  void apply(const OptionRow& row, const std::string& given, const std::string& value) {
    if ((row.value == Value::name || row.value == Value::midiName) && value.empty())
      return fail(UsageError::emptyName, {given});
    if (const UsageError error = applyEffect(row.effect, line_, value); error != UsageError::none)
      fail(error, {given});
  }

  // The next argument as the value of `given`; false when there is none, or
  // when it is an option (a value that begins with "-" is given after "=").
  bool takeValue(const OptionRow& row, const std::string& given, std::string& value) {
    if (next_ >= arguments_.size()) {
      fail(UsageError::missingValue, {given});
      return false;
    }
    const std::string& candidate = arguments_[next_];
    if (candidate.size() > 1 && candidate[0] == '-') {
      fail(UsageError::valueIsOption, {given, candidate, "--" + std::string(row.longName), candidate});
      return false;
    }
    value = candidate;
    ++next_;
    return true;
  }

  void readLongOption(const std::string& argument) {
    const std::string_view body = std::string_view(argument).substr(2);
    const std::size_t equals = body.find('=');
    std::string candidates;
    const OptionRow* row = findLongName(body.substr(0, equals), candidates);
    if (row == nullptr) {
      if (!candidates.empty()) return fail(UsageError::ambiguousOption, {argument, candidates});
      return fail(UsageError::unknownOption, {argument});
    }
    if (row->value == Value::none) {
      if (equals != std::string_view::npos) return fail(UsageError::unexpectedValue, {argument});
      return apply(*row, argument, {});
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(body.substr(equals + 1));
    } else if (!takeValue(*row, argument, value)) {
      return;
    }
    apply(*row, argument, value);
  }

  // A value glued to its letter or old word ("-ox.mid", "/fOUT.MID"): for a
  // MIDI file name, one with a MIDI extension or "-" only, so that a typed
  // word ("-fast", "-output") never becomes a file.
  bool gluedValueFits(const OptionRow& row, const std::string& argument, const std::string& value) {
    if (row.value != Value::midiName || value == "-" || hasMidiExtension(value)) return true;
    fail(UsageError::gluedNameNotMidi, {argument, value, value});
    return false;
  }

  // An output name glued to the old word "f".
  void readGluedName(const OptionRow& row, const std::string& argument) {
    const std::string name = argument.substr(2);
    if (name.empty()) return fail(UsageError::emptyName, {argument});
    if (gluedValueFits(row, argument, name)) apply(row, argument, name);
  }

  // "-" and an old word, a long option's name, letters of short options, or
  // /f and a name.
  void readDashWord(const std::string& argument) {
    const std::string_view body = std::string_view(argument).substr(1);
    if (const OptionRow* word = findWord(body)) return apply(*word, argument, {});
    if (const std::string_view name = body.substr(0, body.find('='));
        name.size() > 1 && findExactLongName(name)) {
      return fail(UsageError::longOptionWithOneDash, {argument, "-" + argument});
    }
    if (findLetter(body[0]) != nullptr) return readLetters(argument);
    if (const OptionRow* glued = findGluedWord(body[0])) return readGluedName(*glued, argument);
    fail(UsageError::unknownOption, {argument});
  }

  // "-kq", "-qo x.mid", "-j4": each letter an option; one that takes a value
  // takes the rest of the word, or the next argument.
  void readLetters(const std::string& argument) {
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const OptionRow* row = findLetter(argument[i]);
      if (row == nullptr) return fail(UsageError::unknownOption, {argument});
      const std::string given = std::string("-") + argument[i];
      if (row->value == Value::none) {
        apply(*row, given, {});
        continue;
      }
      std::string value = argument.substr(i + 1);
      if (value.empty()) {
        if (!takeValue(*row, given, value)) return;
      } else if (!gluedValueFits(*row, argument, value)) {
        return;
      }
      return apply(*row, given, value);
    }
  }

  // "/" and an old word or /f and a name; a path holds a further "/" or a dot.
  void readSlashWord(const std::string& argument) {
    const std::string_view body = std::string_view(argument).substr(1);
    if (body.empty()) return fail(UsageError::unknownOption, {argument});
    if (const OptionRow* word = findWord(body)) return apply(*word, argument, {});
    const bool path = body.find('/') != std::string_view::npos;
    if (const OptionRow* glued = findGluedWord(body[0]); glued != nullptr && !path) {
      return readGluedName(*glued, argument);
    }
    if (path || body.find('.') != std::string_view::npos) return readFileName(argument);
    fail(UsageError::unknownOption, {argument});
  }

  void takeSettings(const std::string& name) {
    line_.settingsArguments.push_back(name);
    line_.settingsName = name;
  }

  void readFileName(const std::string& argument) {
    if (argument == "-") {
      if (line_.standardInput) return fail(UsageError::standardInputTwice, {});
      line_.standardInput = true;
      line_.inputPatterns.push_back(argument);
    } else if (hasExtension(argument, ".cfg")) {
      takeSettings(argument);
    } else if (hasMidiExtension(argument)) {
      line_.inputPatterns.push_back(argument);
    } else if (hasExtension(argument, ".trk")) {
      line_.settingsArguments.push_back(argument);
    } else {
      readOtherName(argument);
    }
  }

  // A name without an extension the program knows: its file decides.
  void readOtherName(const std::string& argument) {
    switch (probe_ ? probe_(argument) : NamedFile::absent) {
      case NamedFile::midi:
        line_.inputPatterns.push_back(argument);
        return;
      case NamedFile::folder:
      case NamedFile::other:
        line_.ignored.push_back({argument});
        return;
      case NamedFile::absent:
        break;
    }
    if (hasWildcards(argument)) {
      line_.ignored.push_back({argument});  // patterns select by extension
    } else if (fileNamePart(argument).find('.') == std::string_view::npos) {
      takeSettings(argument + ".cfg");  // "gs2xg": the settings file gs2xg.cfg
    } else {
      fail(UsageError::noSuchArgument, {argument});
    }
  }

  // What only the whole line tells.
  void checkTheWhole() {
    if (line_.request != Request::convert) return;
    if (line_.identify) return checkIdentify();
    if (line_.check) {
      if (!line_.inputPatterns.empty()) return fail(UsageError::checkTakesSettings, {line_.inputPatterns[0]});
      if (!line_.ignored.empty()) return fail(UsageError::checkTakesSettings, {line_.ignored[0].argument});
      if (line_.settingsArguments.empty() && line_.settingsName.empty())
        return fail(UsageError::checkNeedsSettings, {});
      return;
    }
    if (line_.to) {
      if (!line_.settingsArguments.empty())
        return fail(UsageError::toWithSettings, {line_.settingsArguments[0]});
    }
    if (const std::vector<std::string> files = line_.settingsFileArguments(); files.size() > 1) {
      return fail(UsageError::secondSettings, {files[1], files[0]});
    }
    if (line_.standardInput && line_.outputMode == OutputMode::toOutputDir) {
      return fail(UsageError::standardInputUnnamed, {"--output-dir"});
    }
    if (line_.standardInput && line_.writeTemplate)
      return fail(UsageError::standardInputUnnamed, {"--template"});
    if (line_.songToStandardOutput() && line_.reportJson == "-") {
      return fail(UsageError::standardOutputTaken, {"--report-json=-"});
    }
    if (line_.outputMode == OutputMode::toOutputName && line_.outputName != "-") {
      const std::string& name = line_.outputName;
      if (name.back() == '/' || (probe_ && probe_(name) == NamedFile::folder)) {
        return fail(UsageError::outputIsFolder, {name, name});
      }
    }
  }

  // A survey takes songs and writes nothing: no settings, no output, no template.
  void checkIdentify() {
    const char* option = line_.check                                    ? "--check"
                         : line_.to                                     ? "--to"
                         : line_.writeTemplate                          ? "--template"
                         : line_.outputMode == OutputMode::toOutputDir  ? "--output-dir"
                         : line_.outputMode == OutputMode::toOutputName ? "--output"
                                                                        : nullptr;
    if (option != nullptr) return fail(UsageError::identifyTakesSongs, {option});
    if (!line_.settingsArguments.empty())
      return fail(UsageError::identifyTakesSongs, {line_.settingsArguments[0]});
  }

  CommandLine& line_;
  const std::vector<std::string>& arguments_;
  const FileProbe& probe_;
  // Index of the first argument not yet taken.
  std::size_t next_ = 0;
};

}  // namespace

std::vector<std::string> CommandLine::settingsFileArguments() const {
  std::vector<std::string> files;
  for (const std::string& name : settingsArguments) {
    if (!hasExtension(name, ".trk")) files.push_back(name);
  }
  return files;
}

std::vector<std::string> CommandLine::trackFileNames() const {
  std::vector<std::string> files;
  for (const std::string& name : settingsArguments) {
    if (hasExtension(name, ".trk")) files.push_back(name);
  }
  return files;
}

std::vector<HelpEntry> optionHelp() {
  std::vector<HelpEntry> entries;
  for (const OptionRow& row : optionTable) {
    HelpEntry entry;
    // Appended piece by piece: GCC 12 takes "literal" + string for an overlap (-Wrestrict).
    entry.spelling = row.letter != 0 ? std::string{'-', row.letter, ',', ' '} : std::string(4, ' ');
    entry.spelling.append("--").append(row.longName);
    if (row.value != Value::none) entry.spelling.append("=").append(row.valueName);
    entry.description = row.help;
    for (const std::string_view word : wordsOf(row)) {
      if (!entry.oldWord.empty()) entry.oldWord.append(", ");
      entry.oldWord.append("/").append(word);
      if (row.value != Value::none) entry.oldWord.append(row.valueName);
    }
    entries.push_back(entry);
  }
  entries.push_back({"    --", Text::helpEndOfOptions, ""});
  return entries;
}

CommandLine readCommandLine(const std::vector<std::string>& arguments, const Environment& environment,
                            const FileProbe& probe) {
  CommandLine line;
  line.settingsName = environment.settings;
  line.newMidDir = environment.newMidDir;
  if (!line.newMidDir.empty() && line.newMidDir.back() != '/' && line.newMidDir.back() != '\\') {
    line.newMidDir += '/';
  }
  ArgumentReader(line, arguments, probe).readAll();
  return line;
}

bool hasMidiExtension(const std::string& name) {
  for (const std::string_view extension : {".mid", ".midi", ".kar", ".smf", ".rmi"}) {
    if (hasExtension(name, extension)) return true;
  }
  return false;
}

}  // namespace tonewarp
