// src/driver/messages.h
// The console: every text the program shows, in one table with a column per
// language: Japanese in Shift_JIS, Japanese in UTF-8 (when the locale's
// character set is UTF-8), and English in plain ASCII. The language is chosen
// once at start-up from the locale. Banner, usage, the progress line of each
// file and the messages of results go to standard output; warnings, usage
// errors and the reasons of failures go to standard error, one line each.
// Only the driver prints; the core hands up a ResultCode and a name.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "rewriter/result_code.h"

namespace tonewarp {

// The columns of the table.
enum class ConsoleLanguage { japaneseShiftJis, japaneseUtf8, english };

// Whether a locale value asks for the Japanese texts: one that begins with
// "ja", "C" or "POSIX" (with or without a codeset or modifier), or none at all.
// The value is the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set
// and not empty; any other language gives English.
bool localeMeansJapanese(std::string_view value);

// Every text, in the order of the table in messages.cpp.
enum class Text {
  title,        // the first banner line
  usageHeader,  // usage: its first lines, then one line per option
  usageNewMid,
  usageMergeRhythm,
  usageMacBinary,
  usageTemplate,
  usageOutputName,
  usageBankSelect,
  usagePedal,
  usageOutputDir,  // the help goes on with these
  usageKeepGoing,
  usageQuiet,
  usageCheck,
  usageHelp,
  usageVersion,
  usageEndOfOptions,
  usageLongNames,
  usageEnvironment,
  usageExitStatus,
  converting,  // the progress line
  converted,
  badFileName,  // messages 0 to 5: indexed by their ResultCode
  settingsUnreadable,
  inputUnreadable,
  badMidiFile,
  noHeaderChunk,
  outOfMemory,
  sharedChannel,       // the FORMAT 1 warning after a -2 result
  templateUnwritable,  // the message of result 6
  backupFailed,        // warnings: the file named first stays unconverted
  backupMadeThisRun,
  replaceFailed,
  noTemporaryFile,
  outputIsInput,      // the output, then the input left unconverted
  sameOutputName,     // a skipped input, then the output an earlier one wrote
  ignoredOptionWord,  // warnings about an argument that is ignored
  ignoredFile,
  unknownOption,  // usage errors: nothing is converted
  ambiguousOption,
  missingValue,
  unexpectedValue,
  emptyName,
  tryHelp,
  outputDirUnusable,  // why: a name, then the system's reason
  cannotOpen,
  cannotRead,
  cannotCreate,
  cannotCreateIn,
  cannotWrite,
  cannotReplace,
  systemReason,
  placesTried,     // a name, then every place looked at
  notRegularFile,  // why, without a system reason
  noMatch,
  noMidiFileGiven,
  noSettingsGiven,
  trackWithoutSettings,
  backupExists,
  inputCutShort,    // a warning only: the file is converted
  reportSelection,  // --report: one line per channel selection, then the counts
  reportRhythmSelection,
  reportEntryLine,
  reportNoEntry,
  reportNotesMapped,
  reportResets,
  reportRhythmMessages,
  reportVoiceReserve,
  reportRule,
  reportTempo,
  reportTitle,
  reportHeldNotes,
  reportSharedChannel,
  reportCutShort,
  reportWarning,
  reportNothing,
  reportAnd,
  usageReport,
  usageReportJson,
  usageDryRun,
  badJobCount,
  usageJobs,
  usageReplaceBackup,
  usageNoMergeRhythm,
  usageAddReset,
  usageResetGap,
  badResetGap,
  reportMergedPart,  // a rhythm part merged into channel 10, and what of it was left out
  reportLeftOut,
  reportControlChanges,
  reportProgramChanges,
  reportPitchBends,
  reportChannelPressure,
  reportResetAdded,
  reportResetGap,
  reportDrumEdits,
  outputUnwritable,  // the messages of results 7 to 9
  trackTooLong,
  rmidTooLong,
  noWholeHeader,  // warnings: nothing to convert, the file is left as it was
  noTrack,
  staleBackup,     // a note: a backup that was the input itself is kept as its backup
  ownerNotKept,    // a warning: the file is converted; what of the original's owner was not kept
  clashWithInput,  // usage errors: a name the run writes, then a file it reads
  clashWithBackup,
  clashWithSettings,
  clashWithTrackFile,
  writtenTwice,    // two names the run writes that are one file
  notReplaceable,  // a name the run would replace that is a device, a pipe or the like
  notConverted,    // the end of a progress line whose file had nothing to convert
};

// The bytes of a text in the given language. Each is a format whose "%s"
// marks, if any, take names in order.
const char* consoleText(ConsoleLanguage language, Text text);
// The text with its "%s" marks replaced by `first` and `second`.
std::string formatText(const char* format, const std::string& first, const std::string& second = {});
// A file name as a terminal should show it: every control character
// (below 0x20, and 0x7F) as a backslash and three octal digits, "\033".
std::string escapedName(std::string_view name);

// Where the texts go and how. The streams belong to the caller.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  ConsoleLanguage language = ConsoleLanguage::japaneseShiftJis;
  bool quiet = false;      // --quiet: no banner, no progress line
  bool escapeOut = false;  // names on standard output go through escapedName
  bool escapeErr = false;  // ...and on standard error
};

// Japanese: the title, a credits line and an empty line; English: one line.
// Nothing when quiet.
void printBanner(const Console& console);
// The usage of a run without arguments: in Japanese the eight usage strings,
// in English the whole help.
void printUsage(const Console& console);
void printHelp(const Console& console);  // the usage, every option and the exit status
// "NAME 変換中   0%": the line of a file before its conversion, left in the
// stream's buffer for printProgress or printConversionDone to flush. Nothing
// when quiet.
void printConversionStart(const Console& console, const std::string& inputName);
// The new percentage over the last one: four backspaces and "%3d%". It is
// flushed only when `flushed`, the last flush of the line, is 20 ms old: a
// small file converts in far less, and one write per figure would cost more
// than its conversion; the figures still reach the stream in order.
void printProgress(const Console& console, int percent, std::chrono::steady_clock::time_point& flushed);
// Backspaces to just after the name and its blank (eleven over 変換中 and the
// percentage in Japanese, four over the percentage in English), then
// "コンバート終了" or "done". Nothing when quiet.
void printConversionDone(const Console& console);
// The same with "変換しませんでした" or "left as it was": the file had
// nothing to convert, and a warning says why.
void printConversionLeft(const Console& console);
// The FORMAT 1 warning; when quiet, after the file's name, since no progress
// line has named it.
void printSharedChannelWarning(const Console& console, const std::string& inputName);
// A line on standard error: a warning, a usage error or a note, with its
// names; a warning leaves its file as it was, or (inputCutShort) converted as
// far as its input goes.
void printWarning(const Console& console, Text warning, const std::string& fileName,
                  const std::string& otherName = {});
// A line on standard error: `reason` (a text with two marks) with the name
// the user knows and the system's reason for `systemError` (an errno value).
void printReason(const Console& console, Text reason, const std::string& fileName, int systemError);

// Prints the message of a fatal code (0 to 9) with `name`. When quiet, the
// line end that would close the progress line is left out.
void printFailure(const Console& console, ResultCode code, const std::string& name);
// The message of a fatal code (badFileName for any other).
Text failureText(ResultCode code);
// printFailure, and returns the exit status that ends the run, 1. The caller
// has already removed what the failed conversion left behind and returns the
// status straight up.
int fatalError(const Console& console, ResultCode code, const std::string& name);

}  // namespace tonewarp
