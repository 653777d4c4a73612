// src/driver/messages.h
// The console: the texts of the message table (driver/message_table.h) in the
// language and character set the locale asks for, and where each goes.
// Standard output carries what the user asked for: on a terminal the banner
// and each file's line with its percentage, then --report, --check, --help,
// --version and --list-settings. Standard error carries the diagnostics, one
// line each: usage errors, failures, and warnings about files left as they
// were. Japanese is shown when the message locale asks for it, in UTF-8 or in
// Shift_JIS as the locale's character set is; everything else, C, POSIX and
// no locale included, is English. File names go out as bytes that keep the
// text valid in that character set (escaped where they are not), with control
// characters escaped on a terminal. Only the driver prints; the core hands up
// a ResultCode and a name.
#pragma once

#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/message_table.h"

namespace tonewarp {

// The columns of the table: Japanese in Shift_JIS, Japanese in UTF-8, English.
enum class ConsoleLanguage { japaneseShiftJis, japaneseUtf8, english };
// The character set of the console, as the locale's LC_CTYPE names it.
enum class Charset { ascii, utf8, shiftJis };

// The locale variables that choose the console (empty: unset).
struct LocaleVariables {
  std::string lcAll, lcMessages, lang, language, lcCtype;
};
struct ConsoleLocale {
  ConsoleLanguage language = ConsoleLanguage::english;
  Charset charset = Charset::ascii;
};
// The message locale is the first of LC_ALL, LC_MESSAGES and LANG that is set;
// when it is neither C nor POSIX (nor unset), LANGUAGE is read first, as gettext
// does: its first entry for Japanese ("ja...") or English ("en...", "C") decides.
// Japanese is chosen when the one that decides begins with "ja" and the
// character set (`codeset`, the LC_CTYPE locale's) is UTF-8 or Shift_JIS;
// anything else gives English.
ConsoleLocale chooseConsoleLocale(const LocaleVariables& variables, std::string_view codeset);
// "UTF-8", "utf8" -> utf8; "SHIFT_JIS", "SJIS", "PCK", "CP932" -> shiftJis; else ascii.
Charset charsetOfCodeset(std::string_view codeset);

// The bytes of a text in the given language: a format whose "%s" marks, if
// any, take names in order.
const char* consoleText(ConsoleLanguage language, Text text);
// The text with its "%s" marks replaced by `marks`, in order (a missing one by nothing).
std::string formatText(const char* format, const std::vector<std::string>& marks);
std::string formatText(const char* format, const std::string& first, const std::string& second = {});

// A file name as it can go into text of `charset`: each byte that is not part
// of a valid character of that set (UTF-8, or Shift_JIS; any byte in ASCII) as a
// backslash and three octal digits, and so each control character (below 0x20,
// and 0x7F) when `controls`: "\033".
std::string shownName(std::string_view name, Charset charset, bool controls);
// The columns a terminal gives UTF-8 text: two for each wide (East Asian) character.
std::size_t displayColumns(std::string_view utf8);

// Where the texts go and how. The streams belong to the caller.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  ConsoleLanguage language = ConsoleLanguage::english;
  Charset charset = Charset::ascii;
  bool progress = false;   // the banner and the file lines: `out` is a terminal, and no --quiet
  bool escapeOut = false;  // control characters of names escaped on standard output (a terminal)
  bool escapeErr = false;  // ...and on standard error

  const char* text(Text t) const { return consoleText(language, t); }
  std::string shownOut(std::string_view name) const { return shownName(name, charset, escapeOut); }
  std::string shownErr(std::string_view name) const { return shownName(name, charset, escapeErr); }
};

// The banner line, when the console shows progress.
void printBanner(const Console& console);
// A run without arguments: the usage line and where the help is, on standard error.
void printUsage(const Console& console);
// One option's line of the help: "-o, --output=NAME", its description and its old word.
struct HelpEntry {
  std::string spelling;
  Text description;
  std::string oldWord;  // "/n", "/fNAME"; empty: none
};
// The usage line, what the program does, one aligned line per option, the old
// words, the environment and the exit status; on standard output.
void printHelp(const Console& console, std::span<const HelpEntry> options);
// The help as text, for the tests: the same bytes printHelp writes.
std::string helpText(ConsoleLanguage language, std::span<const HelpEntry> options);
void printVersion(const Console& console);

// A file's line on the terminal. printLineStart writes "NAME 変換中   0%" or
// "NAME: converting   0%" and leaves it in the stream's buffer: a file that
// converts quickly reaches the terminal in one write with its end.
void printLineStart(const Console& console, const std::string& inputName);
// The new percentage over the last one: four backspaces and "%3d%". It is
// flushed only when `flushed`, the last flush of the line, is 20 ms old.
void printProgress(const Console& console, int percent, std::chrono::steady_clock::time_point& flushed);
enum class LineEnd {
  done,
  failed,
  left,
  alreadyMade,   // --to: made for the destination already, left as it is
  copiedAsMade,  // ...and copied as it is to its output
};
// The end of a file's line: over "変換中" or "converting" and the percentage
// when the line was started (`started`), else after the name; then a line end.
// `marks`: with done, the settings file --to chose and why, said after the
// word; with alreadyMade and copiedAsMade, the family and why.
void printLineEnd(const Console& console, const std::string& inputName, LineEnd end, bool started,
                  const std::vector<std::string>& marks = {});

// A diagnostic on standard error: `text` with `marks` (names, and the system's
// reason where the text has one), the progress line on standard output flushed first.
void printDiagnostic(const Console& console, Text text, const std::vector<std::string>& marks);
// A usage error: its line, then where the help is. Nothing has been converted.
void printUsageError(const Console& console, Text text, const std::vector<std::string>& marks);
// `reason` (a text with two marks) with the name and the system's text for
// `systemError` (an errno value).
void printReason(const Console& console, Text reason, const std::string& name, int systemError);
// Bytes of the console's texts, as they are, to one of its streams.
void writeText(std::FILE* stream, std::string_view bytes);
// The system's reason for an errno value, in English (the program's locale stays C).
std::string systemReason(int systemError);

}  // namespace tonewarp
