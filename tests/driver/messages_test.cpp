// tests/driver/messages_test.cpp
#include "driver/messages.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

TEST(ConsoleTexts, ShiftJisBytes) {
  // A few texts against their Shift_JIS bytes, as iconv gives them.
  EXPECT_EQ(hexOf(bytesOf(consoleText(ConsoleEncoding::shiftJis, Text::converting))), "95 CF 8A B7 92 86");
  EXPECT_EQ(hexOf(bytesOf(consoleText(ConsoleEncoding::shiftJis, Text::converted))),
            "83 52 83 93 83 6F 81 5B 83 67 8F 49 97 B9 0A");
  EXPECT_EQ(hexOf(bytesOf(consoleText(ConsoleEncoding::shiftJis, Text::outOfMemory))),
            "0A 83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 81 42 0A");
  // The FORMAT 1 warning holds 能 (94 5C), whose trail byte is a backslash.
  const std::string warning = consoleText(ConsoleEncoding::shiftJis, Text::sharedChannel);
  EXPECT_NE(warning.find("\x94\x5C\x90\xAB"), std::string::npos);
  EXPECT_EQ(std::string(consoleText(ConsoleEncoding::utf8, Text::converting)), "変換中");
  const std::string title = consoleText(ConsoleEncoding::shiftJis, Text::title);
  EXPECT_EQ(hexOf(bytesOf(title.substr(0, 8))), "82 6C 82 68 82 63 82 68");  // ＭＩＤＩ, full width
  EXPECT_EQ(title.substr(title.size() - 18), " v2.15 for MS-DOS\n");
}

TEST(ConsoleTexts, EveryTextHasBothEncodings) {
  for (int i = 0; i <= static_cast<int>(Text::inputCutShort); ++i) {
    SCOPED_TRACE(i);
    const std::string utf8 = consoleText(ConsoleEncoding::utf8, static_cast<Text>(i));
    const std::string shiftJis = consoleText(ConsoleEncoding::shiftJis, static_cast<Text>(i));
    EXPECT_FALSE(utf8.empty());
    EXPECT_NE(utf8, shiftJis);  // every one holds Japanese
    // The same "%s" marks and line ends in both.
    auto count = [](const std::string& s, const std::string& what) {
      int n = 0;
      for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(utf8, "%s"), count(shiftJis, "%s"));
    EXPECT_EQ(count(utf8, "\n"), count(shiftJis, "\n"));
  }
}

TEST(ConsoleTexts, FormatFillsMarksInOrder) {
  EXPECT_EQ(formatText("\nA %s B\n", "x.mid"), "\nA x.mid B\n");
  EXPECT_EQ(formatText("%s to %s", "a", "b"), "a to b");
  EXPECT_EQ(formatText("%s", "100%s"), "100%s");  // a name is never read as a format
  EXPECT_EQ(formatText("no mark", "a"), "no mark");
}

}  // namespace
