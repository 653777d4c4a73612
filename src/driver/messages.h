// src/driver/messages.h
// The console: every text the program shows, in Shift_JIS or, when the
// locale's character set is UTF-8, in UTF-8. Banner, usage, the progress line
// of each file and the messages of results go to standard output; warnings
// that leave a file unconverted go to standard error, one line each. Only the
// driver prints; the core hands up a ResultCode and a name.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "rewriter/result_code.h"

enum class ConsoleEncoding { shiftJis, utf8 };

// Every Japanese text, in the order of the table in messages.cpp.
enum class Text {
  title,
  usageNewMid,
  usageMergeRhythm,
  usageMacBinary,
  usageTemplate,
  usageOutputName,
  usageBankSelect,
  usagePedal,
  converting,
  converted,
  badFileName,         // messages 0 to 5: indexed by their ResultCode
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
  backupExists,
  inputCutShort,       // a warning only: the file is converted
};

// The bytes of a text in the given encoding. Each is a format whose "%s"
// marks, if any, take names in order.
const char* consoleText(ConsoleEncoding encoding, Text text);
// The text with its "%s" marks replaced by `first` and `second`.
std::string formatText(const char* format, const std::string& first, const std::string& second = {});

// Where the texts go. The streams belong to the caller.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  ConsoleEncoding encoding = ConsoleEncoding::shiftJis;
};

void printBanner(const Console& console);  // title, credits and an empty line
void printUsage(const Console& console);
// "NAME 変換中   0%": the line of a file before its conversion.
void printConversionStart(const Console& console, const std::string& inputName);
// The new percentage over the last one: four backspaces and "%3d%". It is
// flushed only when `flushed`, the last flush of the line, is 20 ms old: a
// small file converts in far less, and one write per figure would cost more
// than its conversion; the figures still reach the stream in order.
void printProgress(const Console& console, int percent, std::chrono::steady_clock::time_point& flushed);
// Eleven backspaces and "コンバート終了": the cursor goes back over 変換中 and
// the percentage to just after the name and its blank.
void printConversionDone(const Console& console);
void printSharedChannelWarning(const Console& console);
// A warning on standard error about the file `fileName`: it is left as it
// was, or (inputCutShort) converted as far as its input goes.
void printWarning(const Console& console, Text warning, const std::string& fileName,
                  const std::string& otherName = {});

// Prints the message of a fatal code (0 to 6) with `name` and returns the exit
// status that ends the run, 1. The caller has already removed what the failed
// conversion left behind and returns the status straight up.
int fatalError(const Console& console, ResultCode code, const std::string& name);
