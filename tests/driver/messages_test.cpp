// tests/driver/messages_test.cpp
#include "driver/messages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <regex>

#include "driver/options.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

// shiftJis and utf8 hold the same Japanese in two encodings, so the tests may compare them through
// iconv; english is compared with them for structure alone.
constexpr ConsoleLanguage shiftJis = ConsoleLanguage::japaneseShiftJis;
constexpr ConsoleLanguage utf8 = ConsoleLanguage::japaneseUtf8;
constexpr ConsoleLanguage english = ConsoleLanguage::english;

// `text` converted by iconv; `ok` false when it cannot be.
std::string converted(const char* to, const char* from, const std::string& text, bool& ok) {
  // iconv_open takes the destination first, which is why `to` comes before `from` in the
  // parameters here too.
  const iconv_t converter = iconv_open(to, from);
  // A failed open is reported as (iconv_t)-1, not as null. Returning at once keeps that value away
  // from iconv and iconv_close.
  ok = converter != reinterpret_cast<iconv_t>(-1);
  if (!ok) return {};
  // Four output bytes for one input byte leave room for growth: a half-width kana is one byte in
  // Shift_JIS and three in UTF-8. The 9 UTF-8 bytes of 変換中 get 9 * 4 + 16 = 52 bytes, of which
  // Shift_JIS uses 6.
  std::string in = text, out(text.size() * 4 + 16, '\0');
  char* inNext = in.data();
  char* outNext = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  // iconv gives -1 for a sequence that is invalid, cut short or not in the target set. A count of
  // inexact conversions is not an error to it, so the callers compare the bytes as well as `ok`.
  ok = iconv(converter, &inNext, &inLeft, &outNext, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(converter);
  // outLeft is what iconv did not use, so this drops the zero padding: 52 - 46 leaves 6 bytes.
  // After a failure the part converted so far is returned, with `ok` false.
  out.resize(out.size() - outLeft);
  return out;
}

// The search resumes one byte after the start of the last match, so overlapping matches count too:
// "aa" is found twice in "aaa".
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The expected bytes are literals, so a mistake shared by the table and the iconv of
// EveryRowConvertsAndRoundTrips would still show here.
TEST(ConsoleTexts, ShiftJisBytes) {
  // A few texts against their Shift_JIS bytes, as iconv gives them.
  EXPECT_EQ(hexOf(bytesOf(consoleText(shiftJis, Text::lineConverting))), "95 CF 8A B7 92 86");
  // Seven characters in 14 bytes. The long vowel mark, 81 5B, ends in the byte of an ASCII '[',
  // another case where a second byte looks like plain text.
  EXPECT_EQ(hexOf(bytesOf(consoleText(shiftJis, Text::lineDone))),
            "83 52 83 93 83 6F 81 5B 83 67 8F 49 97 B9");
  // 表 (95 5C) ends in the byte of a backslash.
  EXPECT_NE(std::string(consoleText(shiftJis, Text::helpHelp)).find("\x95\x5C\x8E\xA6"), std::string::npos);
  EXPECT_EQ(std::string(consoleText(utf8, Text::lineConverting)), "変換中");
}

// Each text is written once, in UTF-8; the Shift_JIS column the build made
// from it must say the same, character for character, both ways.
TEST(ConsoleTexts, EveryRowConvertsAndRoundTrips) {
  // The cast from the index needs the values of Text to run from 0 to textCount - 1 without a gap.
  for (std::size_t i = 0; i < textCount; ++i) {
    SCOPED_TRACE(i);
    const std::string japanese = consoleText(utf8, static_cast<Text>(i));
    const std::string sjis = consoleText(shiftJis, static_cast<Text>(i));
    bool ok = false;
    // `converted` sets `ok` while this line runs, so the check of `ok` has to follow it and come
    // before the next conversion overwrites it.
    EXPECT_EQ(converted("SHIFT_JIS", "UTF-8", japanese, ok), sjis);
    EXPECT_TRUE(ok) << japanese;
    // The way back catches a character that has a Shift_JIS form but returns from it as a
    // different one.
    EXPECT_EQ(converted("UTF-8", "SHIFT_JIS", sjis, ok), japanese);
    EXPECT_TRUE(ok) << japanese;
  }
}

TEST(ConsoleTexts, EveryRowHasEveryLanguage) {
  for (std::size_t i = 0; i < textCount; ++i) {
    SCOPED_TRACE(i);
    const std::string japanese = consoleText(utf8, static_cast<Text>(i));
    const std::string ascii = consoleText(english, static_cast<Text>(i));
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(ascii.empty());
    // Testing the top bit works whether char is signed or not. Where it is signed, a byte such as
    // E5 is negative, and a comparison with 127 would let it pass.
    EXPECT_TRUE(std::none_of(ascii.begin(), ascii.end(), [](char c) { return c & 0x80; })) << ascii;
    // The same "%s" marks in both, and the same line ends where a text ends
    // or opens a line.
    EXPECT_EQ(count(japanese, "%s"), count(ascii, "%s")) << ascii;
    EXPECT_EQ(japanese.front() == '\n', ascii.front() == '\n') << ascii;
    EXPECT_EQ(japanese.back() == '\n', ascii.back() == '\n') << ascii;
    // A diagnostic is one line that names the program, in both languages.
    const bool diagnostic = ascii.rfind("tonewarp: ", 0) == 0;
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the frame; a "tonewarp: " further in does not count.
    EXPECT_EQ(japanese.rfind("tonewarp: ", 0) == 0, diagnostic) << ascii;
    if (diagnostic) {
      EXPECT_EQ(count(ascii, "\n"), 1) << ascii;
      EXPECT_EQ(count(japanese, "\n"), 1) << japanese;
    }
  }
}

// One style per language: after the "tonewarp: NAME: " frame, Japanese text
// has full-width punctuation and no full-width letters or digits.
TEST(ConsoleTexts, JapaneseUsesOneWidthStyle) {
  // The name part is optional and holds no blank. "tonewarp: %s: " goes as a whole, so the colons
  // of the frame do not trip the punctuation check on the body.
  const std::regex frame("^tonewarp: ([^ ]+: )?");
  // This matches single bytes of UTF-8. The full-width forms consist of bytes from 80 up, so these
  // ASCII characters cannot match inside one.
  const std::regex halfWidthPunctuation("[(),:]");
  // Full-width digits and letters: U+FF10..FF19, FF21..FF3A, FF41..FF5A.
  auto fullWidthLetters = [](const std::string& text) {
    // Writing i + 2 < size instead of i < size - 2 keeps a text shorter than three bytes from
    // wrapping round to a huge limit.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
      const auto b0 = static_cast<unsigned char>(text[i]), b1 = static_cast<unsigned char>(text[i + 1]),
                 b2 = static_cast<unsigned char>(text[i + 2]);
      if (b0 != 0xEF) continue;
      // U+FF10 is EF BC 90 and U+FF3A is EF BC BA. The gap from 9A to A0 is U+FF1A to U+FF20,
      // full-width punctuation such as ：, which the style allows.
      if (b1 == 0xBC && ((b2 >= 0x90 && b2 <= 0x99) || (b2 >= 0xA1 && b2 <= 0xBA))) return true;
      // The second byte steps up every 64 characters, so the small letters, U+FF41 to U+FF5A, fall
      // under BD as 81 to 9A.
      if (b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < textCount; ++i) {
    const std::string japanese = consoleText(utf8, static_cast<Text>(i));
    SCOPED_TRACE(japanese);
    const std::string body = std::regex_replace(japanese, frame, "");
    // These two texts are excused from the punctuation rule only; the check for full-width letters
    // below still covers them.
    if (static_cast<Text>(i) != Text::versionLines && static_cast<Text>(i) != Text::title) {
      EXPECT_FALSE(std::regex_search(body, halfWidthPunctuation));
    }
    EXPECT_FALSE(fullWidthLetters(japanese));
  }
}

TEST(ConsoleTexts, VersionIsOneStringInBothLanguages) {
  const std::regex version("tonewarp [0-9]+\\.[0-9]+\\.[0-9]+");
  for (const ConsoleLanguage language : {english, utf8, shiftJis}) {
    const std::string title = consoleText(language, Text::title);
    const std::string lines = consoleText(language, Text::versionLines);
    // An smatch keeps iterators into the string it searched, so `title` and `lines` must be named
    // strings that outlive the matches.
    std::smatch inTitle, inLines;
    ASSERT_TRUE(std::regex_search(title, inTitle, version)) << title;
    ASSERT_TRUE(std::regex_search(lines, inLines, version)) << lines;
    // The literals are joined by the compiler, so TONEWARP_VERSION has to expand to a string
    // literal.
    EXPECT_EQ(inTitle.str(), "tonewarp " TONEWARP_VERSION);
    // Adding the line end shows that the version is the entire first line, not just its beginning.
    EXPECT_EQ(lines.rfind(inLines.str() + "\n", 0), 0u) << lines;
    EXPECT_EQ(count(lines, "\n"), 3);  // the version, the copyright and the licence
    EXPECT_EQ(title.find("MS-DOS"), std::string::npos);
  }
}

// The help of both languages: no line past 80 columns, every description in
// one column.
TEST(ConsoleTexts, HelpFitsEightyColumnsAligned) {
  const std::vector<HelpEntry> options = optionHelp();
  for (const ConsoleLanguage language : {english, utf8}) {
    const std::string help = helpText(language, options);
    std::size_t at = 0;
    int optionLines = 0;
    while (at < help.size()) {
      const std::size_t end = help.find('\n', at);
      const std::string line = help.substr(at, end - at);
      at = end + 1;
      SCOPED_TRACE(line);
      // Columns, not bytes: 変換中 takes 9 bytes in UTF-8 but 6 columns on the screen.
      EXPECT_LE(displayColumns(line), 80u);
      if (line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0) {
        ++optionLines;
        // Searching from index 6 skips the blank after a short option. In a line such as "  -j,
        // --jobs=N" the next blank is at 14, and the description has to begin at 26.
        EXPECT_EQ(line.find_first_not_of(' ', line.find(' ', 6)), 26u);
      }
    }
    // Without this count, a change of indentation could make the test above match no line, and the
    // alignment check would pass without checking anything.
    EXPECT_EQ(optionLines, static_cast<int>(options.size()));
  }
}

TEST(ConsoleTexts, FormatFillsMarksInOrder) {
  EXPECT_EQ(formatText("\nA %s B\n", "x.mid"), "\nA x.mid B\n");
  EXPECT_EQ(formatText("%s to %s", "a", "b"), "a to b");
  EXPECT_EQ(formatText("%s", "100%s"), "100%s");  // a name is never read as a format
  // An argument without a mark is dropped.
  EXPECT_EQ(formatText("no mark", "a"), "no mark");
  EXPECT_EQ(formatText("%s %s %s", std::vector<std::string>{"a", "b", "c"}), "a b c");
  // A mark without an argument becomes empty, and the blanks between the marks stay: "a", then two
  // blanks.
  EXPECT_EQ(formatText("%s %s %s", std::vector<std::string>{"a"}), "a  ");
}

TEST(ConsoleTexts, DisplayColumns) {
  EXPECT_EQ(displayColumns("song.mid"), 8u);
  EXPECT_EQ(displayColumns("変換中"), 6u);
  // Two for each bracket, four for から, three for the digits and two for the blanks make 13.
  EXPECT_EQ(displayColumns("（1 から 64）"), 13u);
}

// A name goes out as bytes that keep the console's text valid: a byte that is
// no part of a character of the set is escaped, and control characters on a
// terminal.
TEST(ConsoleTexts, NamesShownInTheConsolesCharacterSet) {
  const std::string utf8Name = "曲.mid";         // E6 9B B2 in UTF-8
  const std::string sjisName = "\x8B\xC8.mid";   // 曲 in Shift_JIS
  // E9 opens a three-byte character in UTF-8 and '.' cannot continue one, so the byte is shown in
  // octal as \351. The other bytes of the name stay as they are.
  const std::string latin1Name = "caf\xE9.mid";  // é in ISO-8859-1
  // clang-format off
  const struct { const char* name; std::string input; Charset charset; bool controls; std::string shown; } cases[] = {
      {"plain ASCII",                     "song.mid",      Charset::utf8,     true,  "song.mid"},
      {"UTF-8 in UTF-8",                  utf8Name,        Charset::utf8,     true,  utf8Name},
      {"Latin-1 in UTF-8",                latin1Name,      Charset::utf8,     false, "caf\\351.mid"},
      {"a cut UTF-8 character",           "\xE6\x9B.mid",  Charset::utf8,     false, "\\346\\233.mid"},
      {"an overlong slash",               "\xC0\xAF",      Charset::utf8,     false, "\\300\\257"},
      {"a C1 control on a terminal",      "a\xC2\x9B" "b", Charset::utf8,     true,  "a\\302\\233b"},
      {"... into a file",                 "a\xC2\x9B" "b", Charset::utf8,     false, "a\xC2\x9B" "b"},
      {"Shift_JIS in Shift_JIS",          sjisName,        Charset::shiftJis, true,  sjisName},
      {"a lone lead byte in Shift_JIS",   "\x8B.mid",      Charset::shiftJis, false, "\\213.mid"},
      {"half-width kana in Shift_JIS",    "\xB6\xB7",      Charset::shiftJis, false, "\xB6\xB7"},
      {"0x80 in Shift_JIS",               "\x80",          Charset::shiftJis, false, "\\200"},
      {"any byte in ASCII",               latin1Name,      Charset::ascii,    true,  latin1Name},
      {"an escape sequence on a terminal", "\033]0;x\007.mid", Charset::ascii,  true,  "\\033]0;x\\007.mid"},
      {"... into a file",                 "\033]0;x\007.mid", Charset::ascii,  false, "\033]0;x\007.mid"},
      {"a line end and DEL",              std::string("a\nb\x7f", 4), Charset::utf8, true, "a\\012b\\177"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third argument governs control characters only; invalid bytes are escaped with either
    // value. C2 9B is valid UTF-8 for the control U+009B, so it becomes \302\233 on a terminal and
    // passes unchanged into a file.
    EXPECT_EQ(shownName(c.input, c.charset, c.controls), c.shown);
  }
}

// The variables are filled in by position: LC_ALL, LC_MESSAGES, LANG, LANGUAGE, and a fifth that
// stays empty in these cases.
TEST(ConsoleLocale, ChosenByTheLocaleVariables) {
  constexpr ConsoleLanguage en = ConsoleLanguage::english;
  // clang-format off
  const struct { const char* name; LocaleVariables variables; const char* codeset; ConsoleLanguage language; } cases[] = {
      {"no locale at all",               {},                                          "ANSI_X3.4-1968", en},
      {"C",                              {"C", "", "", "", ""},                        "ANSI_X3.4-1968", en},
      {"C.UTF-8",                        {"C.UTF-8", "", "", "", ""},                  "UTF-8",          en},
      {"POSIX",                          {"", "", "POSIX", "", ""},                    "ANSI_X3.4-1968", en},
      {"LANGUAGE is not read under C",   {"C", "", "", "ja", ""},                      "UTF-8",          en},
      {"... nor under LC_ALL=C.UTF-8",   {"C.UTF-8", "", "ja_JP.UTF-8", "ja", ""},     "UTF-8",          en},
      {"ja_JP.UTF-8",                    {"", "", "ja_JP.UTF-8", "", ""},              "UTF-8",          utf8},
      {"ja_JP.SJIS",                     {"", "", "ja_JP.SJIS", "", ""},               "SHIFT_JIS",      shiftJis},
      {"ja_JP.PCK",                      {"ja_JP.PCK", "", "", "", ""},                "PCK",            shiftJis},
      {"ja_JP.eucJP has no column",      {"", "", "ja_JP.eucJP", "", ""},              "EUC-JP",         en},
      {"LC_MESSAGES=C asks for English", {"", "C", "ja_JP.UTF-8", "", ""},             "UTF-8",          en},
      {"LC_ALL wins over LC_MESSAGES",   {"ja_JP.UTF-8", "en_US.UTF-8", "", "", ""},   "UTF-8",          utf8},
      {"LC_MESSAGES=ja in an English LANG", {"", "ja_JP.UTF-8", "en_US.UTF-8", "", ""}, "UTF-8",        utf8},
      {"en_US.UTF-8",                    {"", "", "en_US.UTF-8", "", ""},              "UTF-8",          en},
      {"LANGUAGE=ja in an English locale", {"", "", "en_US.UTF-8", "ja", ""},          "UTF-8",          utf8},
      {"LANGUAGE=en in a Japanese locale", {"", "", "ja_JP.UTF-8", "en:ja", ""},       "UTF-8",          en},
      {"LANGUAGE passes over others",    {"", "", "en_US.UTF-8", "fr:ja", ""},         "UTF-8",          utf8},
      {"LANGUAGE of no known language",  {"", "", "ja_JP.UTF-8", "fr:de", ""},         "UTF-8",          utf8},
      {"Japanese in a Latin-1 codeset",  {"", "", "de_DE", "ja", ""},                  "ISO-8859-1",     en},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The variables ask for a language and the codeset must be able to carry it: Japanese under
    // EUC-JP or ISO-8859-1 falls back to English. With "fr:ja" the unknown fr is passed over and
    // ja is taken; with "fr:de" nothing is known, and LANG decides.
    EXPECT_EQ(chooseConsoleLocale(c.variables, c.codeset).language, c.language);
  }
  // Systems spell codeset names differently, so "utf8" has to mean the same as "UTF-8".
  // ANSI_X3.4-1968 is glibc's name for plain ASCII.
  EXPECT_EQ(charsetOfCodeset("utf8"), Charset::utf8);
  EXPECT_EQ(charsetOfCodeset("Shift_JIS"), Charset::shiftJis);
  EXPECT_EQ(charsetOfCodeset("ANSI_X3.4-1968"), Charset::ascii);
}

}  // namespace

}  // namespace tonewarp
