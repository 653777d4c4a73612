// src/driver/messages.cpp
#include "driver/messages.h"

#include <array>
#include <cstddef>

namespace {

struct EncodedText {
  const char* utf8;
  const char* shiftJis;  // the same text in Shift_JIS bytes (octal escapes)
};

// One row per Text, in its order. The Shift_JIS column was produced from the
// UTF-8 column with iconv (-f UTF-8 -t SHIFT_JIS) and checked byte for byte;
// a trail byte 0x5C appears as "\\".
constexpr std::array<EncodedText, 24> texts = {{
    // title
    {"ＭＩＤＩ音源相互補正ユーティリティ 「ＴＯＮＥＷＡＲＰ」 v2.15 for MS-DOS\n",
     "\202l\202h\202c\202h\211\271\214\271\221\212\214\335\225\342\220\263\203\206\201[\203e\203B\203\212\203e\203B \201u\202s\202n\202m\202d\202v\202`\202q\202o\201v v2.15 for MS-DOS\n"},
    // usageNewMid
    {"option  /n    出力ファイル名を 'NEW.MID'に固定\n",
     "option  /n    \217o\227\315\203t\203@\203C\203\213\226\274\202\360 'NEW.MID'\202\311\214\305\222\350\n"},
    // usageMergeRhythm
    {"        /jv   全てのリズムパートを Ch.10 に統合\n",
     "        /jv   \221S\202\304\202\314\203\212\203Y\203\200\203p\201[\203g\202\360 Ch.10 \202\311\223\235\215\207\n"},
    // usageMacBinary
    {"        /mac  Mac Binary を残しておく\n",
     "        /mac  Mac Binary \202\360\216c\202\265\202\304\202\250\202\255\n"},
    // usageTemplate
    {"        /cfg  コンフィグファイルのテンプレートを出力\n",
     "        /cfg  \203R\203\223\203t\203B\203O\203t\203@\203C\203\213\202\314\203e\203\223\203v\203\214\201[\203g\202\360\217o\227\315\n"},
    // usageOutputName
    {"        /f    生成ファイル名の直接指定\n",
     "        /f    \220\266\220\254\203t\203@\203C\203\213\226\274\202\314\222\274\220\332\216w\222\350\n"},
    // usageBankSelect
    {"        /b    バンクセレクト例外処理をする\n",
     "        /b    \203o\203\223\203N\203Z\203\214\203N\203g\227\341\212O\217\210\227\235\202\360\202\267\202\351\n"},
    // usagePedal
    {"        /p    CC#64をノートイベントに変換する\n",
     "        /p    CC#64\202\360\203m\201[\203g\203C\203x\203\223\203g\202\311\225\317\212\267\202\267\202\351\n"},
    // converting
    {"変換中",
     "\225\317\212\267\222\206"},
    // converted
    {"コンバート終了\n",
     "\203R\203\223\203o\201[\203g\217I\227\271\n"},
    // badFileName
    {"\nファイル名 %s が正しくありません。\n",
     "\n\203t\203@\203C\203\213\226\274 %s \202\252\220\263\202\265\202\255\202\240\202\350\202\334\202\271\202\361\201B\n"},
    // settingsUnreadable
    {"\nコンフィグファイル %s が読めません。\n",
     "\n\203R\203\223\203t\203B\203O\203t\203@\203C\203\213 %s \202\252\223\307\202\337\202\334\202\271\202\361\201B\n"},
    // inputUnreadable
    {"\nMIDファイル %s が読めません。\n",
     "\nMID\203t\203@\203C\203\213 %s \202\252\223\307\202\337\202\334\202\271\202\361\201B\n"},
    // badMidiFile
    {"\nMIDファイル %s が正しくありません。\n",
     "\nMID\203t\203@\203C\203\213 %s \202\252\220\263\202\265\202\255\202\240\202\350\202\334\202\271\202\361\201B\n"},
    // noHeaderChunk
    {"\nファイルエラー %s 。\n",
     "\n\203t\203@\203C\203\213\203G\203\211\201[ %s \201B\n"},
    // outOfMemory
    {"\nメモリが足りません。\n",
     "\n\203\201\203\202\203\212\202\252\221\253\202\350\202\334\202\271\202\361\201B\n"},
    // sharedChannel
    {"このFORMAT 1 SMFは正しく変換されなかった可能性があります。\n",
     "\202\261\202\314FORMAT 1 SMF\202\315\220\263\202\265\202\255\225\317\212\267\202\263\202\352\202\310\202\251\202\301\202\275\211\302\224\\\220\253\202\252\202\240\202\350\202\334\202\267\201B\n"},
    // templateUnwritable
    {"\nテンプレートファイル %s が書けません。\n",
     "\n\203e\203\223\203v\203\214\201[\203g\203t\203@\203C\203\213 %s \202\252\217\221\202\257\202\334\202\271\202\361\201B\n"},
    // backupFailed
    {"警告：%s のバックアップ %s が作れません。変換せずに元のまま残します。\n",
     "\214x\215\220\201F%s \202\314\203o\203b\203N\203A\203b\203v %s \202\252\215\354\202\352\202\334\202\271\202\361\201B\225\317\212\267\202\271\202\270\202\311\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n"},
    // backupMadeThisRun
    {"警告：%s のバックアップ %s はこの実行で作ったものです。変換せずに元のまま残します。\n",
     "\214x\215\220\201F%s \202\314\203o\203b\203N\203A\203b\203v %s \202\315\202\261\202\314\216\300\215s\202\305\215\354\202\301\202\275\202\340\202\314\202\305\202\267\201B\225\317\212\267\202\271\202\270\202\311\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n"},
    // replaceFailed
    {"警告：%s を変換後のファイルで置き換えられません。元のまま残します。\n",
     "\214x\215\220\201F%s \202\360\225\317\212\267\214\343\202\314\203t\203@\203C\203\213\202\305\222u\202\253\212\267\202\246\202\347\202\352\202\334\202\271\202\361\201B\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n"},
    // noTemporaryFile
    {"警告：%s と同じディレクトリに一時ファイルが作れません。変換せずに元のまま残します。\n",
     "\214x\215\220\201F%s \202\306\223\257\202\266\203f\203B\203\214\203N\203g\203\212\202\311\210\352\216\236\203t\203@\203C\203\213\202\252\215\354\202\352\202\334\202\271\202\361\201B\225\317\212\267\202\271\202\270\202\311\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n"},
    // backupExists
    {"警告：%s のバックアップ %s が既にあります。変換せずに元のまま残します。元に戻すにはバックアップを元の名前に改名し、古いバックアップを置き換えて変換するには --replace-backup を付けてください。\n",
     "\214x\215\220\201F%s \202\314\203o\203b\203N\203A\203b\203v %s \202\252\212\371\202\311\202\240\202\350\202\334\202\267\201B\225\317\212\267\202\271\202\270\202\311\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\214\263\202\311\226\337\202\267\202\311\202\315\203o\203b\203N\203A\203b\203v\202\360\214\263\202\314\226\274\221O\202\311\211\374\226\274\202\265\201A\214\303\202\242\203o\203b\203N\203A\203b\203v\202\360\222u\202\253\212\267\202\246\202\304\225\317\212\267\202\267\202\351\202\311\202\315 --replace-backup \202\360\225t\202\257\202\304\202\255\202\276\202\263\202\242\201B\n"},
    // inputCutShort
    {"警告：%s はトラック %s の途中で切れています。そこまでを変換しました。\n",
     "\214x\215\220\201F%s \202\315\203g\203\211\203b\203N %s \202\314\223r\222\206\202\305\220\330\202\352\202\304\202\242\202\334\202\267\201B\202\273\202\261\202\334\202\305\202\360\225\317\212\267\202\265\202\334\202\265\202\275\201B\n"},
}};
static_assert(texts.size() == static_cast<std::size_t>(Text::inputCutShort) + 1);

constexpr const char* creditsLine = "Copyright (C) 2026 TONEWARP project\n";
constexpr const char* usageLine = "USAGE : TONEWARP MIDFILE {CFGFILE} {options}\n\n";
constexpr const char* elevenBackspaces = "\b\b\b\b\b\b\b\b\b\b\b";

void put(std::FILE* stream, const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stream); }
void put(std::FILE* stream, const char* bytes) { std::fputs(bytes, stream); }

}  // namespace

const char* consoleText(ConsoleEncoding encoding, Text text) {
  const EncodedText& row = texts[static_cast<std::size_t>(text)];
  return encoding == ConsoleEncoding::utf8 ? row.utf8 : row.shiftJis;
}

std::string formatText(const char* format, const std::string& first, const std::string& second) {
  // Shift_JIS trail bytes never take the value of "%" (0x25), so the marks are
  // found byte by byte in either encoding.
  std::string out;
  int filled = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += (filled++ == 0) ? first : second;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void printBanner(const Console& console) {
  put(console.out, consoleText(console.encoding, Text::title));
  put(console.out, creditsLine);
  put(console.out, "\n");
  std::fflush(console.out);
}

void printUsage(const Console& console) {
  put(console.out, usageLine);
  for (const Text line : {Text::usageNewMid, Text::usageMergeRhythm, Text::usageMacBinary, Text::usageTemplate,
                          Text::usageOutputName, Text::usageBankSelect, Text::usagePedal}) {
    put(console.out, consoleText(console.encoding, line));
  }
  std::fflush(console.out);
}

void printConversionStart(const Console& console, const std::string& inputName) {
  put(console.out, inputName);
  put(console.out, " ");
  put(console.out, consoleText(console.encoding, Text::converting));
  std::fprintf(console.out, " %3d%c", 0, '%');
  std::fflush(console.out);
}

void printProgress(const Console& console, int percent, std::chrono::steady_clock::time_point& flushed) {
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
  if (now - flushed >= flushInterval) {
    std::fflush(console.out);
    flushed = now;
  }
}

void printConversionDone(const Console& console) {
  put(console.out, elevenBackspaces);
  put(console.out, consoleText(console.encoding, Text::converted));
  std::fflush(console.out);
}

void printSharedChannelWarning(const Console& console) {
  put(console.out, consoleText(console.encoding, Text::sharedChannel));
  std::fflush(console.out);
}

void printWarning(const Console& console, Text warning, const std::string& fileName, const std::string& otherName) {
  std::fflush(console.out);  // the progress line first, where both reach one terminal
  put(console.err, formatText(consoleText(console.encoding, warning), fileName, otherName));
  std::fflush(console.err);
}

int fatalError(const Console& console, ResultCode code, const std::string& name) {
  Text message = Text::badFileName;
  switch (code) {
    case ResultCode::badFileName: message = Text::badFileName; break;
    case ResultCode::settingsUnreadable: message = Text::settingsUnreadable; break;
    case ResultCode::inputUnreadable: message = Text::inputUnreadable; break;
    case ResultCode::badMidiFile: message = Text::badMidiFile; break;
    case ResultCode::noHeaderChunk: message = Text::noHeaderChunk; break;
    case ResultCode::outOfMemory: message = Text::outOfMemory; break;
    case ResultCode::templateUnwritable: message = Text::templateUnwritable; break;
    case ResultCode::converted:
    case ResultCode::convertedSharedChannel:
      return 0;  // not fatal: nothing to report
  }
  put(console.out, formatText(consoleText(console.encoding, message), name));
  std::fflush(console.out);
  return 1;
}
