// tests/driver/messages_test.cpp
#include "driver/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/conversion.h"

namespace tonewarp {

namespace {

constexpr ConsoleLanguage shiftJis = ConsoleLanguage::japaneseShiftJis;
constexpr ConsoleLanguage utf8 = ConsoleLanguage::japaneseUtf8;
constexpr ConsoleLanguage english = ConsoleLanguage::english;

TEST(ConsoleTexts, ShiftJisBytes) {
  // A few texts against their Shift_JIS bytes, as iconv gives them.
  EXPECT_EQ(hexOf(bytesOf(consoleText(shiftJis, Text::converting))), "95 CF 8A B7 92 86");
  EXPECT_EQ(hexOf(bytesOf(consoleText(shiftJis, Text::converted))),
            "83 52 83 93 83 6F 81 5B 83 67 8F 49 97 B9 0A");
  EXPECT_EQ(hexOf(bytesOf(consoleText(shiftJis, Text::outOfMemory))),
            "0A 83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 81 42 0A");
  // The FORMAT 1 warning holds 能 (94 5C), whose trail byte is a backslash.
  const std::string warning = consoleText(shiftJis, Text::sharedChannel);
  EXPECT_NE(warning.find("\x94\x5C\x90\xAB"), std::string::npos);
  EXPECT_EQ(std::string(consoleText(utf8, Text::converting)), "変換中");
  const std::string title = consoleText(shiftJis, Text::title);
  EXPECT_EQ(hexOf(bytesOf(title.substr(0, 8))), "82 6C 82 68 82 63 82 68");  // ＭＩＤＩ, full width
  EXPECT_EQ(title.substr(title.size() - 18), " v2.15 for MS-DOS\n");
  EXPECT_EQ(std::string(consoleText(shiftJis, Text::usageHeader)),
            "USAGE : TONEWARP MIDFILE {CFGFILE} {options}\n\n");
}

TEST(ConsoleTexts, EveryRowHasEveryLanguage) {
  auto count = [](const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  for (int i = 0; i <= static_cast<int>(Text::notConverted); ++i) {
    SCOPED_TRACE(i);
    const std::string japanese = consoleText(utf8, static_cast<Text>(i));
    const std::string sjis = consoleText(shiftJis, static_cast<Text>(i));
    const std::string ascii = consoleText(english, static_cast<Text>(i));
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(ascii.empty());
    const bool holdsJapanese = std::any_of(japanese.begin(), japanese.end(), [](char c) { return c & 0x80; });
    EXPECT_EQ(japanese != sjis, holdsJapanese);  // ASCII rows are the same in both encodings
    EXPECT_TRUE(std::none_of(ascii.begin(), ascii.end(), [](char c) { return c & 0x80; })) << ascii;
    // The same "%s" marks in every column, and the same line ends where a
    // message ends or opens a line.
    EXPECT_EQ(count(japanese, "%s"), count(sjis, "%s"));
    EXPECT_EQ(count(japanese, "%s"), count(ascii, "%s")) << ascii;
    EXPECT_EQ(count(japanese, "\n"), count(sjis, "\n"));
    EXPECT_EQ(japanese.front() == '\n', ascii.front() == '\n') << ascii;
    EXPECT_EQ(japanese.back() == '\n', ascii.back() == '\n') << ascii;
  }
}

TEST(ConsoleTexts, EachFailureHasAMessageOfItsOwn) {
  // A full disk is not "MIDI file ... is not right": each fatal result names
  // what failed.
  struct FailureCase {
    ResultCode code;
    const char* english;
  };
  // clang-format off
  const FailureCase cases[] = {
    {ResultCode::badFileName,        "\nFile name song.mid is not right.\n"},
    {ResultCode::settingsUnreadable, "\nCannot read settings file song.mid.\n"},
    {ResultCode::inputUnreadable,    "\nCannot read MIDI file song.mid.\n"},
    {ResultCode::notAMidiFile,       "\nMIDI file song.mid is not right.\n"},
    {ResultCode::outputUnwritable,   "\nCannot write output file song.mid.\n"},
    {ResultCode::trackTooLong,       "\nA track of MIDI file song.mid grows past 4 GiB and cannot be written.\n"},
    {ResultCode::rmidTooLong,        "\nMIDI file song.mid grows past the 4 GiB its RMID envelope can hold.\n"},
    {ResultCode::templateUnwritable, "\nCannot write template file song.mid.\n"},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(formatText(consoleText(english, failureText(c.code)), "song.mid"), c.english);
  }
}

TEST(ConsoleTexts, EnglishBannerCarriesTheVersion) {
  const std::string banner = consoleText(english, Text::title);
  EXPECT_TRUE(
      std::regex_match(banner, std::regex("tonewarp [0-9]+\\.[0-9]+\\.[0-9]+ - convert Standard MIDI Files "
                                          "between sound modules\n")))
      << banner;
}

TEST(ConsoleTexts, FormatFillsMarksInOrder) {
  EXPECT_EQ(formatText("\nA %s B\n", "x.mid"), "\nA x.mid B\n");
  EXPECT_EQ(formatText("%s to %s", "a", "b"), "a to b");
  EXPECT_EQ(formatText("%s", "100%s"), "100%s");  // a name is never read as a format
  EXPECT_EQ(formatText("no mark", "a"), "no mark");
}

TEST(ConsoleTexts, ControlCharactersEscaped) {
  EXPECT_EQ(escapedName("song.mid"), "song.mid");
  EXPECT_EQ(escapedName("\033]0;pwned\007.mid"), "\\033]0;pwned\\007.mid");
  EXPECT_EQ(escapedName(std::string("a\nb\x7f\x1f\x20", 6)), "a\\012b\\177\\037 ");
  EXPECT_EQ(escapedName("曲.mid"), "曲.mid");  // bytes of 0x80 and above stay
}

TEST(ConsoleLanguage, ChosenByTheLocaleValue) {
  // clang-format off
  const struct { const char* value; bool japanese; } cases[] = {
      {"",            true},  {"C",           true},  {"C.UTF-8",     true},  {"POSIX",       true},
      {"C.utf8@x",    true},  {"ja",          true},  {"ja_JP.UTF-8", true},  {"ja_JP.SJIS",  true},
      {"ja:en",       true},  {"en_US.UTF-8", false}, {"en",          false}, {"de_DE@euro",  false},
      {"en_US:ja",    false}, {"Cy",          false}, {"POSIXLY",     false}, {"fr_CA.ISO-8859-1", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(localeMeansJapanese(c.value), c.japanese);
  }
}

}  // namespace

}  // namespace tonewarp
