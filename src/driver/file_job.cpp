// src/driver/file_job.cpp
#include "driver/file_job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "driver/detection_text.h"
#include "driver/placement.h"
#include "io/system_calls.h"
#include "rewriter/table_choice.h"

namespace tonewarp {

namespace {

const std::string standardStreamName = "-";

std::string joinedFamilies(ConsoleLanguage language, const std::vector<ModuleFamily>& families) {
  std::string text;
  for (const ModuleFamily family : families) {
    if (!text.empty()) text += consoleText(language, Text::reportListSeparator);
    text += familyText(language, family);
  }
  return text;
}

}  // namespace

FileJob::FileJob(const BatchSetup& setup, const FoundFile& input, const InputPlan& plan,
                 const Console& console, bool capture)
    : setup_(setup),
      line_(*setup.line),
      input_(input),
      inputName_(input.path),
      realConsole_(console),
      console_(console),
      plan_(plan),
      target_(targetOf()) {
  if (line_.report || !line_.reportJson.empty()) {
    report_ = std::make_unique<FileReport>();
    report_->input = inputName_;
  }
  if (capture) {
    capture_ = std::make_unique<ConsoleCapture>(console);
    console_ = capture_->console();
  }
}

FileJob::~FileJob() = default;

FileJob::Target FileJob::targetOf() const {
  Target target;
  const bool standardInput = inputName_ == "-";
  switch (line_.outputMode) {
    case OutputMode::inPlace:
      target = {inputName_, templateNameOf(inputName_), standardInput};
      break;
    case OutputMode::toOutputName:
      target = {line_.outputName, templateNameOf(inputName_), line_.outputName == "-"};
      break;
    case OutputMode::toOutputDir: {
      const std::string_view baseName = fileNamePart(inputName_);
      target = {inDirectory(line_.outputDir, baseName),
                inDirectory(line_.outputDir, templateNameOf(std::string(baseName)))};
      break;
    }
  }
  if (!line_.writeTemplate || standardInput) target.templateName.clear();
  return target;
}

void FileJob::endLine(LineEnd end) {
  if (lineEnded_) return;
  lineEnded_ = true;
  if (!console_.progress) return;
  // With --to, a done line says which settings file and why; a song made
  // for the destination says so in the word's place.
  std::vector<std::string> marks;
  if (end == LineEnd::done && detection_) {
    const std::string why = whyText(console_.language, *detection_);
    if (choice_.kind == SourceChoiceKind::alreadyMade) {
      const bool copied = line_.outputMode != OutputMode::inPlace || target_.standardOutput;
      end = copied ? LineEnd::copiedAsMade : LineEnd::alreadyMade;
      marks = {familyText(console_.language, detection_->family), why};
    } else if (!choice_.table.empty()) {
      marks = {std::string(choice_.table), why};
    }
  }
  printLineEnd(console_, inputName_, end, lineStarted_, marks);
}

void FileJob::diagnose(Text text, std::vector<std::string> marks, std::vector<std::string> jsonMarks) {
  printDiagnostic(console_, text, marks);
  if (report_ == nullptr) return;
  Diagnostic said{text, std::move(marks), std::move(jsonMarks)};
  if (!report_->message && report_->result != ReportResult::converted) {
    report_->message = std::move(said);
  } else {
    report_->warnings.push_back(std::move(said));
  }
}

FileOutcome FileJob::leave(const char* code, Text text, std::vector<std::string> marks,
                           std::vector<std::string> jsonMarks) {
  // Through a pipe, a song left as it was comes out as it went in.
  if (target_.standardOutput) {
    const std::span<const std::uint8_t> bytes = song_.bytes();
    outputBytes_.assign(bytes.begin(), bytes.end());
    passedThrough_ = !bytes.empty();
  }
  endLine(LineEnd::left);
  if (report_ != nullptr) {
    report_->result = ReportResult::skipped;
    report_->code = code;
  }
  diagnose(text, std::move(marks), std::move(jsonMarks));
  return FileOutcome::leftUnconverted;
}

FileOutcome FileJob::fail(const char* code, Text text, std::vector<std::string> marks, bool endsRun) {
  endLine(LineEnd::failed);
  if (report_ != nullptr) {
    report_->result = ReportResult::failed;
    report_->code = code;
  }
  diagnose(text, std::move(marks));
  if (line_.keepGoing && !endsRun) return FileOutcome::leftUnconverted;
  return FileOutcome::fatal;
}

void FileJob::discardTemps() {
  temp_.discard();
  templateTemp_.discard();
}

// What failed, with the names the user knows: the hidden temporary files are
// gone by now, so the output or the template is named as given.
FileOutcome FileJob::failConversion(const Failure& failure) {
  const int error = failure.systemError;
  switch (failure.code) {
    case ResultCode::settingsUnreadable: {
      if (failure.name.empty()) {
        return fail("settings_unreadable", Text::trackWithoutSettings, {inputName_}, true);
      }
      LibraryLookup lookup{failure.name, failure.name, {failure.name}};
      for (const LibraryLookup& known : *setup_.lookups) {
        if (known.path == failure.name) lookup = known;
      }
      // The run read every settings file before the first conversion: its
      // load tells whether the open or a read failed.
      const SettingsCache::Entry* cached =
          setup_.settings.cache != nullptr ? setup_.settings.cache->find(failure.name) : nullptr;
      const LoadResult load = cached != nullptr ? cached->result : LoadResult{LoadResult::unreadable, error};
      endLine(LineEnd::failed);
      std::vector<Diagnostic> printed = explainLookup(console_, lookup, load);
      if (report_ != nullptr) {
        report_->result = ReportResult::failed;
        report_->code = "settings_unreadable";
        if (!printed.empty()) report_->message = printed.front();
        for (std::size_t i = 1; i < printed.size(); ++i) report_->warnings.push_back(printed[i]);
      }
      return FileOutcome::fatal;
    }
    case ResultCode::inputUnreadable:
      if (error != 0) return fail("input_unreadable", Text::cannotRead, {inputName_, systemReason(error)});
      return fail("input_unreadable", Text::notRegularFile, {inputName_});
    case ResultCode::outputUnwritable:
      return fail("output_unwritable", Text::cannotWrite,
                  {failure.name, systemReason(error != 0 ? error : EIO)});
    case ResultCode::trackTooLong:
      return fail("output_unwritable", Text::outputTooLong, {target_.outputName});
    case ResultCode::rmidTooLong:
      return fail("output_unwritable", Text::rmidTooLong, {target_.outputName});
    case ResultCode::notAMidiFile:
      return fail("not_midi", Text::notMidiFile, {inputName_});
    case ResultCode::noHeaderChunk:
      return fail("no_header_chunk", Text::noHeaderChunk, {inputName_});
    case ResultCode::outOfMemory:
      return fail("out_of_memory", Text::outOfMemory, {});
    case ResultCode::templateUnwritable:
      if (error != 0) {
        return fail("template_unwritable", Text::cannotWrite, {target_.templateName, systemReason(error)});
      }
      return fail("template_unwritable", Text::templateUnwritable, {target_.templateName});
    case ResultCode::badFileName:  // no conversion gives it
    case ResultCode::noTrack:      // and these are no failures: never here
    case ResultCode::noWholeHeader:
    case ResultCode::convertedSharedChannel:
    case ResultCode::converted:
      break;
  }
  // Every code is named above, so that a new one is seen here when it is made.
  return fail("input_unreadable", Text::cannotRead, {inputName_, systemReason(error != 0 ? error : EIO)});
}

void FileJob::prepare(ConverterState& state, StreamBuffers& buffers, StopPoints& stops) {
  if (plan_.missing) {
    prepared_ = fail(plan_.missing->code, plan_.missing->text, plan_.missing->marks);
    return;
  }
  prepared_ = convert(state, buffers, stops);
  if (report_ != nullptr) report_->destination = state.tables.destination;
  // Nothing after the conversion reads the song: a file that waits for its
  // turn holds none of it.
  song_.clear();
}

// The song whole, once: its detection decides what it is converted with,
// and its conversion reads it from memory.
FileOutcome FileJob::readAndChoose() {
  const WholeFileResult read =
      inputName_ == "-" ? song_.loadDescriptor(STDIN_FILENO) : song_.load(inputName_);
  if (read != WholeFileResult::read) {
    const int error = song_.systemError();
    if (error != 0) return fail("input_unreadable", Text::cannotRead, {inputName_, systemReason(error)});
    return fail("input_unreadable", Text::notRegularFile, {inputName_});
  }
  detection_ = detectModule(song_);
  const ModuleDetection& d = *detection_;
  choice_ = chooseSource(d, setup_.sources);
  if (report_ != nullptr) {
    report_->detection = d;
    report_->settingsChosen = !choice_.table.empty();
    if (report_->settingsChosen) {
      report_->settings = choice_.table;
    } else if (!setup_.sources.to && setup_.settings.perTrack == nullptr) {
      report_->settings = setup_.lookups->front().given;
    }
  }
  // The marks that tell what the song was made for, in the console's language and in the JSON's.
  const ConsoleLanguage languages[] = {console_.language, jsonLanguageOf(console_.language)};
  std::vector<std::string> marks[2];
  for (int i = 0; i < 2; ++i) {
    const ConsoleLanguage language = languages[i];
    switch (choice_.kind) {
      case SourceChoiceKind::noTable:
        marks[i] = {inputName_, familyText(language, d.family), whyText(language, d),
                    familyText(language, *setup_.sources.to)};
        break;
      case SourceChoiceKind::mixed:
        marks[i] = {inputName_, familiesText(language, d, d.findings)};
        break;
      case SourceChoiceKind::wrongSource:
        marks[i] = {inputName_, familiesText(language, d, resetFindings(d))};
        if (!setup_.sources.perTrack) marks[i].push_back(setup_.lookups->front().given);
        marks[i].push_back(joinedFamilies(language, choice_.expected));
        break;
      default:
        break;
    }
  }
  switch (choice_.kind) {
    case SourceChoiceKind::convert:
      return FileOutcome::converted;
    case SourceChoiceKind::alreadyMade:
      if (report_ != nullptr) report_->code = "already_made";
      return FileOutcome::converted;
    case SourceChoiceKind::notMidi: {
      // As the conversion's framing tells them apart: "M", but not "MThd".
      const std::span<const std::uint8_t> bytes = song_.bytes();
      if (!bytes.empty() && bytes[0] == 'M')
        return fail("no_header_chunk", Text::noHeaderChunk, {inputName_});
      return fail("not_midi", Text::notMidiFile, {inputName_});
    }
    case SourceChoiceKind::noTable:
      return leave("no_table", Text::noTableFor, marks[0], marks[1]);
    case SourceChoiceKind::mixed:
      return leave("mixed", Text::mixedSong, marks[0], marks[1]);
    case SourceChoiceKind::wrongSource:
      return leave("wrong_source", setup_.sources.perTrack ? Text::wrongSourceTracks : Text::wrongSource,
                   marks[0], marks[1]);
  }
  return FileOutcome::converted;
}

// A song converted under a named table whose resets contradict every source
// the run's settings name: read and detected now, and refused as
// readAndChoose refuses it, with the evidence; its conversion is dropped.
FileOutcome FileJob::guardedLater() {
  const auto contradicts = [this](const ModuleId& source) {
    return contradictsSource(result_.resetFamilies, source);
  };
  if (!std::all_of(setup_.sources.sources.begin(), setup_.sources.sources.end(), contradicts))
    return FileOutcome::converted;
  const FileOutcome chosen = readAndChoose();
  song_.clear();
  if (chosen != FileOutcome::converted) discardTemps();
  return chosen;
}

FileOutcome FileJob::copyAsMade(int outputFd) {
  const std::span<const std::uint8_t> bytes = song_.bytes();
  if (target_.standardOutput) {
    outputBytes_.assign(bytes.begin(), bytes.end());
    return FileOutcome::converted;
  }
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size()) {
    const ssize_t n = posix::write(outputFd, bytes.data() + written, bytes.size() - written);
    const int writeError = n < 0 ? errno : 0;
    if (writeError == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? writeError : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (posix::close(outputFd) != 0 && error == 0) error = errno;
  if (error != 0) {
    discardTemps();
    return fail("output_unwritable", Text::cannotWrite, {target_.outputName, systemReason(error)});
  }
  return FileOutcome::converted;
}

FileOutcome FileJob::convert(ConverterState& state, StreamBuffers& buffers, StopPoints& stops) {
  if (plan_.outputTaken)
    return leave("same_output_name", Text::sameOutputName, {inputName_, target_.outputName});
  if (plan_.outputExisted && !line_.force) {
    return leave("output_exists", Text::outputExists, {inputName_, target_.outputName});
  }
  // The song is read whole before its conversion only where its detection
  // decides what it is converted with or goes into its report (or where it
  // can be read only once, or goes to standard output, where one left as it
  // was comes out whole); a song under a named table is judged from what
  // its conversion tells (guardedLater), and read again only to be refused.
  const bool guarded = !setup_.sources.to && !setup_.sources.sources.empty();
  const bool detectFirst =
      setup_.sources.to || report_ != nullptr || inputName_ == "-" || target_.standardOutput;
  if (detectFirst) {
    if (const FileOutcome chosen = readAndChoose(); chosen != FileOutcome::converted) return chosen;
  }
  // A song made for the destination already: nothing to write in place.
  const bool asMade = choice_.kind == SourceChoiceKind::alreadyMade;
  if (asMade && leftInPlace()) return FileOutcome::converted;
  // A large song is converted as a stream from its name: its mapping goes first.
  // (To standard output the song stays: one left as it was comes out whole.)
  const bool streamed = !detectFirst || song_.inMemory() == nullptr;
  if (!asMade && streamed && !target_.standardOutput) song_.clear();

  const bool standardInput = inputName_ == "-";
  int outputFd = -1;
  if (!target_.standardOutput) {
    // The temporary output is made beside the file it will replace, so that a
    // rename puts it there; in place it gets the input's permission bits, and
    // its owner and group as far as the process may give them.
    const bool inPlace = line_.outputMode == OutputMode::inPlace;
    mode_t mode = input_.mode;  // in place: the input's, as the listing found them
    if (!inPlace && !permissionsOf(target_.outputName, mode)) mode = defaultFilePermissions(setup_.umask);
    if (const int error = temp_.createBeside(target_.outputName, mode, setup_.umask); error != 0) {
      if (inPlace)
        return leave("no_temporary_file", Text::noTemporaryFile, {inputName_, systemReason(error)});
      return fail("output_unwritable", Text::cannotCreate, {target_.outputName, systemReason(error)});
    }
    if (inPlace && !standardInput) ownerLost_ = temp_.takeOwner(input_.owner, input_.group, mode);
    // With --jobs the file keeps a descriptor of its own, to start the data's
    // write-out on its thread before it takes its name (placeNow).
    outputFd = line_.jobs > 1 ? temp_.shareDescriptor() : temp_.releaseDescriptor();
    stops.passed();
  }

  // The line with its percentage, live on the terminal; a captured file's
  // line is written whole when it ends.
  const bool live = console_.progress && capture_ == nullptr && !asMade;
  if (live) {
    printLineStart(console_, inputName_);
    lineStarted_ = true;
    if (consoleGone()) {
      if (outputFd >= 0) ::close(outputFd);
      return FileOutcome::fatal;  // the temporary files go with their TempOutputs
    }
  }
  if (asMade) return copyAsMade(outputFd);
  // The template is written to a temporary file beside its final name and
  // renamed into place once the song is there, so that a failed run never
  // removes, and a run never writes through, a NAME.GFC that it did not
  // make. The conversion hands its text over, and it goes through the
  // descriptor of the file made here: a name swapped for a link meanwhile
  // leads it nowhere else.
  if (!target_.templateName.empty() && !line_.dryRun && !plan_.templateTaken) {
    if (const int error = templateTemp_.createBeside(target_.templateName,
                                                     defaultFilePermissions(setup_.umask), setup_.umask);
        error != 0) {
      if (outputFd >= 0) ::close(outputFd);
      temp_.discard();
      return fail("template_unwritable", Text::cannotCreate, {target_.templateName, systemReason(error)});
    }
    stops.passed();
  }
  ConvertRequest request;
  request.freshCaptures = setup_.freshCaptures;
  request.inputName = inputName_;
  request.tempOutputName = temp_.name();
  request.settings = setup_.settings;
  if (!choice_.settingsPath.empty()) request.settings.oneFile = choice_.settingsPath;
  request.templateName = templateTemp_.name();
  request.templateText = &templateText_;
  request.options = line_.options;
  request.buffers = &buffers;
  if (!streamed) request.inputBytes = song_.inMemory();
  if (target_.standardOutput) request.outputBytes = &outputBytes_;
  if (report_ != nullptr) request.report = &report_->conversion;
  request.resetFamilies = guarded && !detection_;
  std::chrono::steady_clock::time_point flushed = std::chrono::steady_clock::now();
  request.progress = [this, live, &flushed, &stops](int percent) {
    if (live) printProgress(console_, percent, flushed);
    stops.passed();
  };
  result_ = convertFile(state, request, outputFd);
  if (isFatal(result_.code)) {
    Failure shown = result_.failure();
    if (target_.standardOutput && (shown.name.empty() || shown.name == temp_.name())) {
      shown.name = standardStreamName;
    } else if (shown.name == temp_.name()) {
      shown.name = target_.outputName;
    }
    discardTemps();
    return failConversion(shown);
  }
  // Nothing to convert: the file stays as it is, and the run goes on.
  if (result_.code == ResultCode::noWholeHeader || result_.code == ResultCode::noTrack) {
    discardTemps();
    return leave("nothing_to_convert",
                 result_.code == ResultCode::noTrack ? Text::noTrack : Text::noWholeHeader, {inputName_});
  }
  if (request.resetFamilies) {
    if (const FileOutcome judged = guardedLater(); judged != FileOutcome::converted) return judged;
  }
  if (const FileOutcome written = writeTemplate(); written != FileOutcome::converted) return written;
  if (report_ != nullptr) report_->converted = true;
  stops.passed();
  return FileOutcome::converted;
}

FileOutcome FileJob::writeTemplate() {
  if (templateTemp_.name().empty()) return FileOutcome::converted;
  const int fd = templateTemp_.releaseDescriptor();
  int error = writeWhole(fd, templateText_.data(), templateText_.size());
  if (posix::close(fd) != 0 && error == 0) error = errno;
  templateText_.clear();
  if (error == 0) return FileOutcome::converted;
  discardTemps();
  return fail("template_unwritable", Text::cannotWrite, {target_.templateName, systemReason(error)});
}

// What the conversion and its placing found, once the file is converted:
// said after its line.
void FileJob::warnAboutConversion() {
  if (staleBackup_) diagnose(Text::staleBackup, {inputName_, backupNameOf(inputName_)});
  if (!ownerLost_.empty()) diagnose(Text::ownerNotKept, {inputName_, ownerLost_});
  if (templateError_ != 0) {
    diagnose(Text::templateNotPlaced, {inputName_, target_.templateName, systemReason(templateError_)});
  } else if (plan_.templateTaken && !target_.templateName.empty()) {
    diagnose(Text::sameTemplateName, {inputName_, target_.templateName});
  }
  if (result_.cutTrack != ConvertResult::noCutTrack) {
    diagnose(Text::inputCutShort, {inputName_, std::to_string(result_.cutTrack + 1)});
  }
  if (result_.code == ResultCode::convertedSharedChannel) {
    const ChannelRisk& risk = result_.channelRisk;
    diagnose(Text::sharedChannel,
             {inputName_, std::to_string(risk.channel + 1), std::to_string(risk.selectingTrack + 1),
              std::to_string(risk.tick), std::to_string(risk.playingTrack + 1)});
  }
}

}  // namespace tonewarp
