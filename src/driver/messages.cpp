// src/driver/messages.cpp
#include "driver/messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace tonewarp {

namespace {

// The Shift_JIS column, made by the build from the Japanese column.
constexpr const char* shiftJisTexts[] = {
#include "shift_jis_texts.inc"
};
// consoleText uses one row number for both messageRows and this array, so a differing length would
// show the wrong text or read past the end.
static_assert(sizeof shiftJisTexts / sizeof shiftJisTexts[0] == textCount,
              "the build made one Shift_JIS text per row");

// Six columns for three wide characters, one blank and four for the percentage: 6 + 1 + 4 = 11.
// printLineEnd backs up by this count, so it must match what printLineStart writes.
constexpr std::size_t japaneseProgressColumns = 11;  // 変換中, a blank and "%3d%"
constexpr std::size_t englishProgressColumns = 15;   // "converting", a blank and "%3d%"

bool isJapanese(const Console& console) { return console.language != ConsoleLanguage::english; }

// Folds ASCII only and drops "-" and "_", so "Shift_JIS" and "shift-jis" both become "shiftjis",
// whatever the C locale is.
std::string lowerLetters(std::string_view text) {
  std::string letters;
  for (const char c : text) {
    if (c == '-' || c == '_') continue;
    letters += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return letters;
}

// "ja_JP.UTF-8@x" -> "ja_JP"
std::string_view localeName(std::string_view value) { return value.substr(0, value.find_first_of(".@")); }
// An empty value counts as plain, which suits an unset variable; a caller for which an empty entry
// means nothing has to test for that itself.
bool isPlainLocale(std::string_view value) {
  const std::string_view name = localeName(value);
  return value.empty() || name == "C" || name == "POSIX";
}
bool beginsWith(std::string_view value, std::string_view start) {
  return value.substr(0, start.size()) == start;
}

// The length of the valid UTF-8 character at `p` (of `left` bytes), 0 when there is none.
std::size_t utf8Length(const unsigned char* p, std::size_t left, char32_t& code) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    code = b;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They end at
  // the `return 0` below, as does a stray continuation byte.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    code = b & 0x0F;
    // After 0xE0 a second byte below 0xA0 would be an overlong form; the 0xF0 limit below does the
    // same for four bytes, and the 0xF4 one stops at U+10FFFF.
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    code = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A character cut off by the end of the text is invalid; this check also keeps the loop from
  // reading past `left`.
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = p[i];
    // Only the second byte has the narrowed range; later ones take the full 0x80 to 0xBF. On
    // failure `code` may hold a partial value, so callers must look at the length first.
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
    // Each continuation byte adds six bits: E5 A4 89 goes 0x5, 0x164, 0x5909, which is 変.
    code = (code << 6) | (c & 0x3F);
  }
  return length;
}

// The length of the valid Shift_JIS character at `p`, 0 when there is none.
std::size_t shiftJisLength(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b < 0x80 || (b >= 0xA1 && b <= 0xDF))
    return 1;  // ASCII (0x5C, 0x7E as the set has them), half-width kana
  if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) || left < 2) return 0;
  const unsigned char t = p[1];
  // A trail byte can have an ASCII value such as 0x5C, so text must be walked character by
  // character from its start. 0x7F is never a trail byte.
  return ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) ? 2 : 0;
}

// Three digits in every case, so a digit that follows in the name cannot be read as part of the
// escape: 0x1B gives 0, 3, 3, written "\033".
void escapeByte(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The columns of a text of the table in its Japanese column (the UTF-8 one),
// which are those of its Shift_JIS form too.
std::size_t columnsOf(Text text) {
  return displayColumns(messageRows[static_cast<std::size_t>(text)].japanese);
}

constexpr std::size_t helpDescriptionColumn = 26;  // "  " and the spelling, padded

std::string helpLines(ConsoleLanguage language, std::span<const HelpEntry> options) {
  std::string text = consoleText(language, Text::usageLine);
  text += consoleText(language, Text::helpIntro);
  for (const HelpEntry& entry : options) {
    std::string line = "  " + entry.spelling;
    // At least one blank must separate spelling and description: a line of 25 characters gets one
    // blank, and one of 26 moves the description to the next line, indented to the same column.
    if (line.size() + 1 > helpDescriptionColumn) {
      line += "\n";
      line.append(helpDescriptionColumn, ' ');
    } else {
      line.append(helpDescriptionColumn - line.size(), ' ');
    }
    line += consoleText(language, entry.description);
    if (!entry.oldWord.empty()) line += formatText(consoleText(language, Text::helpOldWord), {entry.oldWord});
    text += line + "\n";
  }
  for (const Text t : {Text::helpOldWords, Text::helpEnvironment, Text::helpExitStatus}) {
    text += consoleText(language, t);
  }
  return text;
}

}  // namespace

Charset charsetOfCodeset(std::string_view codeset) {
  const std::string letters = lowerLetters(codeset);
  if (letters == "utf8") return Charset::utf8;
  if (letters == "shiftjis" || letters == "sjis" || letters == "pck" || letters == "cp932" ||
      letters == "windows31j" || letters == "mskanji") {
    return Charset::shiftJis;
  }
  return Charset::ascii;
}

// Picks the language in two steps, first whether the locale asks for Japanese, then whether the
// character set can carry it. `variables.lcCtype` is not read here; the caller passes the codeset
// instead.
ConsoleLocale chooseConsoleLocale(const LocaleVariables& variables, std::string_view codeset) {
  ConsoleLocale locale;
  locale.charset = charsetOfCodeset(codeset);
  std::string_view messages = variables.lcAll;
  if (messages.empty()) messages = variables.lcMessages;
  if (messages.empty()) messages = variables.lang;
  if (isPlainLocale(messages)) return locale;  // C, POSIX or none: English, LANGUAGE unread
  // This is the answer if no entry of LANGUAGE decides.
  bool japanese = beginsWith(messages, "ja");
  std::string_view list = variables.language;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    // Without a further colon the rest becomes empty, which ends the loop.
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    if (beginsWith(entry, "ja")) {
      japanese = true;
      break;
    }
    // An empty entry, as in "fr::ja", passes isPlainLocale but must not decide for English.
    // Entries for other languages are skipped too, so "fr::ja" ends at "ja".
    if (beginsWith(entry, "en") || (isPlainLocale(entry) && !entry.empty())) {
      japanese = false;
      break;
    }
  }
  if (!japanese) return locale;
  // With Charset::ascii neither line applies and the language stays English, since the terminal
  // could not show Japanese.
  if (locale.charset == Charset::utf8) locale.language = ConsoleLanguage::japaneseUtf8;
  if (locale.charset == Charset::shiftJis) locale.language = ConsoleLanguage::japaneseShiftJis;
  return locale;
}

const char* consoleText(ConsoleLanguage language, Text text) {
  const auto row = static_cast<std::size_t>(text);
  switch (language) {
    case ConsoleLanguage::japaneseUtf8:
      return messageRows[row].japanese;
    case ConsoleLanguage::english:
      return messageRows[row].english;
    case ConsoleLanguage::japaneseShiftJis:
      break;
  }
  return shiftJisTexts[row];
}

std::string formatText(const char* format, const std::vector<std::string>& marks) {
  // Shift_JIS trail bytes never take the value of "%" (0x25), so the marks are
  // found byte by byte in either encoding.
  std::string out;
  // Counts the marks met, not those filled: "%s: %s" with only "a" gives "a: ". Surplus marks are
  // ignored, and a "%s" inside a mark is copied as it stands, because only `format` is scanned.
  std::size_t filled = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (filled < marks.size()) out += marks[filled];
      ++filled;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string formatText(const char* format, const std::string& first, const std::string& second) {
  return formatText(format, std::vector<std::string>{first, second});
}

std::string shownName(std::string_view name, Charset charset, bool controls) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t size = name.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t length = 1;
    bool valid = true;
    // For ASCII and Shift_JIS this stays the first byte. That is enough for the control test, as
    // Shift_JIS lead bytes start at 0x81; utf8Length replaces it with the whole code point.
    char32_t code = p[i];
    if (charset == Charset::utf8) {
      length = utf8Length(p + i, size - i, code);
    } else if (charset == Charset::shiftJis) {
      length = shiftJisLength(p + i, size - i);
    }
    // Only one byte is given up, so reading resumes at the next one and a valid character right
    // after a bad byte is kept.
    if (length == 0) {
      valid = false;
      length = 1;
    }
    // C0 controls and DEL; in UTF-8 the C1 controls too, which terminals obey.
    const bool control =
        code < 0x20 || code == 0x7F || (charset == Charset::utf8 && code >= 0x80 && code < 0xA0);
    if (!valid || (controls && control)) {
      // A control character of several bytes is escaped whole: U+0085 in UTF-8 is C2 85 and
      // becomes "\302\205".
      for (std::size_t k = 0; k < length; ++k) escapeByte(out, p[i + k]);
    } else {
      out.append(name.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::size_t displayColumns(std::string_view utf8) {
  std::size_t columns = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t length = utf8Length(p + i, utf8.size() - i, code);
    if (length == 0) {
      // An invalid byte counts as one column, and the walk goes on at the next byte.
      ++columns;
      ++i;
      continue;
    }
    if (code >= 0x20) columns += isWide(code) ? 2 : 1;
    i += length;
  }
  return columns;
}

void printBanner(const Console& console) {
  if (!console.progress) return;
  writeText(console.out, console.text(Text::title));
  std::fflush(console.out);
}

void printUsage(const Console& console) {
  writeText(console.err, console.text(Text::usageLine));
  writeText(console.err, console.text(Text::tryHelp));
  std::fflush(console.err);
}

std::string helpText(ConsoleLanguage language, std::span<const HelpEntry> options) {
  return helpLines(language, options);
}

void printHelp(const Console& console, std::span<const HelpEntry> options) {
  writeText(console.out, helpLines(console.language, options));
  std::fflush(console.out);
}

void printVersion(const Console& console) {
  writeText(console.out, console.text(Text::versionLines));
  std::fflush(console.out);
}

// Leaves the cursor right after the "%", with the percentage four columns wide; printProgress and
// printLineEnd count their backspaces from there.
void printLineStart(const Console& console, const std::string& inputName) {
  writeText(console.out, console.shownOut(inputName));
  writeText(console.out, isJapanese(console) ? " " : ": ");
  writeText(console.out, console.text(Text::lineConverting));
  std::fprintf(console.out, " %3d%c", 0, '%');
}

void printProgress(const Console& console, int percent, std::chrono::steady_clock::time_point& flushed) {
  // Builds the bytes by hand for values that fit three digits. 42 sets only the last two digits
  // and gives four backspaces and " 42%"; other values go through fprintf, as the array has no
  // room for a sign or a fourth digit.
  if (percent >= 0 && percent <= 999) {
    char text[8] = {'\b', '\b', '\b', '\b', ' ', ' ', ' ', '%'};
    text[6] = static_cast<char>('0' + percent % 10);
    if (percent >= 10) text[5] = static_cast<char>('0' + percent / 10 % 10);
    if (percent >= 100) text[4] = static_cast<char>('0' + percent / 100);
    std::fwrite(text, 1, sizeof text, console.out);
  } else {
    std::fprintf(console.out, "\b\b\b\b%3d%%", percent);
  }
  constexpr std::chrono::milliseconds flushInterval{20};
  const auto now = std::chrono::steady_clock::now();
  // `flushed` belongs to the caller and must live across calls; between flushes the updates gather
  // in the stream's buffer.
  if (now - flushed >= flushInterval) {
    std::fflush(console.out);
    flushed = now;
  }
}

void printLineEnd(const Console& console, const std::string& inputName, LineEnd end, bool started,
                  const std::vector<std::string>& marks) {
  Text word = Text::lineLeft;
  switch (end) {
    case LineEnd::done:
      word = Text::lineDone;
      break;
    case LineEnd::failed:
      word = Text::lineFailed;
      break;
    case LineEnd::left:
      break;
    case LineEnd::alreadyMade:
      word = Text::lineAlreadyMade;
      break;
    case LineEnd::copiedAsMade:
      word = Text::lineCopiedAsMade;
      break;
  }
  std::string said = formatText(console.text(word), marks);
  if (end == LineEnd::done && !marks.empty()) said += formatText(console.text(Text::lineDoneWith), marks);
  std::string line;
  if (started) {
    // Back over the word and the percentage, and blanks over what the new
    // word leaves of them (a word with marks is longer than they are).
    const std::size_t columns = isJapanese(console) ? japaneseProgressColumns : englishProgressColumns;
    // Marked texts are taken as filling the old columns, so they get no blanks. columnsOf measures
    // the UTF-8 column even when Shift_JIS is shown, and strlen will do for English, with one byte
    // per column.
    const std::size_t wordColumns = !marks.empty()        ? columns
                                    : isJapanese(console) ? columnsOf(word)
                                                          : std::strlen(console.text(word));
    line.assign(columns, '\b');
    line += said;
    // The test also keeps the unsigned subtraction from wrapping. An English word of 4 columns
    // gets 15 - 4 = 11 blanks.
    if (wordColumns < columns) line.append(columns - wordColumns, ' ');
  } else {
    line = console.shownOut(inputName) + (isJapanese(console) ? " " : ": ") + said;
  }
  writeText(console.out, line + "\n");
  std::fflush(console.out);
}

// Escapes the marks before they are put into the text, so the message's own line end survives
// while control characters in a name are escaped if escapeErr is set.
void printDiagnostic(const Console& console, Text text, const std::vector<std::string>& marks) {
  std::fflush(console.out);  // the file's line first, where both reach one terminal
  std::vector<std::string> shown;
  shown.reserve(marks.size());
  for (const std::string& mark : marks) shown.push_back(console.shownErr(mark));
  writeText(console.err, formatText(console.text(text), shown));
  std::fflush(console.err);
}

void printUsageError(const Console& console, Text text, const std::vector<std::string>& marks) {
  printDiagnostic(console, text, marks);
  printDiagnostic(console, Text::tryHelp, {});
}

// Writes by length and never as a format, so a "%" in a file name has no effect and the bytes need
// no terminating zero.
void writeText(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// Copies the text at once, because a later strerror call may overwrite its buffer.
std::string systemReason(int systemError) { return std::strerror(systemError); }

// The name fills the first "%s" of `reason` and the system's text the second, so each text used
// here must keep that order.
void printReason(const Console& console, Text reason, const std::string& name, int systemError) {
  printDiagnostic(console, reason, {name, systemReason(systemError)});
}

}  // namespace tonewarp
