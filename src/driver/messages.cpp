// src/driver/messages.cpp
#include "driver/messages.h"

#include <array>
#include <cstddef>
#include <cstring>

#ifndef TONEWARP_VERSION
#define TONEWARP_VERSION "0.0.0"
#endif

namespace tonewarp {

namespace {

struct TextRow {
  const char* utf8;      // Japanese
  const char* shiftJis;  // the same text in Shift_JIS bytes (octal escapes)
  const char* english;   // ASCII only
};

// One row per Text, in its order. The Shift_JIS column was produced from the
// UTF-8 column with iconv (-f UTF-8 -t SHIFT_JIS) and checked byte for byte;
// a trail byte 0x5C appears as "\\".
constexpr std::array<TextRow, 109> texts = {{
    // title
    {"ＭＩＤＩ音源相互補正ユーティリティ 「ＴＯＮＥＷＡＲＰ」 v2.15 for MS-DOS\n",
     "\202l\202h\202c\202h\211\271\214\271\221\212\214\335\225\342\220\263\203\206\201["
     "\203e\203B\203\212\203e\203B \201u\202s\202n\202m\202d\202v\202`\202q\202o\201v v2.15 for MS-DOS\n",
     "tonewarp " TONEWARP_VERSION " - convert Standard MIDI Files between sound modules\n"},
    // usageHeader
    {"USAGE : TONEWARP MIDFILE {CFGFILE} {options}\n"
     "\n",
     "USAGE : TONEWARP MIDFILE {CFGFILE} {options}\n"
     "\n",
     "Usage: tonewarp [OPTION]... FILE.mid... [SETTINGS.cfg] [TRACKS.trk]...\n"
     "Convert Standard MIDI Files made for one sound module to play right on another.\n"
     "Arguments are taken by their extension: .mid (.midi, .kar, .smf, .rmi) a file or\n"
     "pattern to convert, .cfg the settings file, .trk a settings file per track.\n"
     "Each file is converted in place and its original kept with \"_\" as the last\n"
     "character of its name (song.mid -> song.mi_), unless --new, -o or -d is given.\n"
     "\n"},
    // usageNewMid
    {"option  /n    出力ファイル名を 'NEW.MID'に固定\n",
     "option  /n    \217o\227\315\203t\203@\203C\203\213\226\274\202\360 'NEW.MID'\202\311\214\305\222\350\n",
     "      --new              write the result to NEW.MID, not in place (/n)\n"},
    // usageMergeRhythm
    {"        /jv   全てのリズムパートを Ch.10 に統合\n",
     "        /jv   \221S\202\304\202\314\203\212\203Y\203\200\203p\201[\203g\202\360 Ch.10 "
     "\202\311\223\235\215\207\n",
     "      --merge-rhythm     merge every rhythm part into channel 10 (/jv)\n"},
    // usageMacBinary
    {"        /mac  Mac Binary を残しておく\n",
     "        /mac  Mac Binary \202\360\216c\202\265\202\304\202\250\202\255\n",
     "      --keep-macbinary   keep a MacBinary header in front of the file (/mac)\n"},
    // usageTemplate
    {"        /cfg  コンフィグファイルのテンプレートを出力\n",
     "        /cfg  "
     "\203R\203\223\203t\203B\203O\203t\203@\203C\203\213\202\314\203e\203\223\203v\203\214\201["
     "\203g\202\360\217o\227\315\n",
     "      --template         also write a settings template, NAME.GFC (/cfg)\n"},
    // usageOutputName
    {"        /f    生成ファイル名の直接指定\n",
     "        /f    \220\266\220\254\203t\203@\203C\203\213\226\274\202\314\222\274\220\332\216w\222\350\n",
     "  -o, --output=NAME      write the result to NAME, not in place (/fNAME)\n"},
    // usageBankSelect
    {"        /b    バンクセレクト例外処理をする\n",
     "        /b    "
     "\203o\203\223\203N\203Z\203\214\203N\203g\227\341\212O\217\210\227\235\202\360\202\267\202\351\n",
     "      --bank-exception   take bank select LSB and MSB in either order (/b)\n"},
    // usagePedal
    {"        /p    CC#64をノートイベントに変換する\n",
     "        /p    "
     "CC#64\202\360\203m\201[\203g\203C\203x\203\223\203g\202\311\225\317\212\267\202\267\202\351\n",
     "      --pedal-to-notes   turn the sustain pedal (CC#64) into note lengths (/p)\n"},
    // usageOutputDir
    {"        -d DIR 変換したファイルを DIR に同じ名前で出力 (--output-dir=DIR)\n",
     "        -d DIR \225\317\212\267\202\265\202\275\203t\203@\203C\203\213\202\360 DIR "
     "\202\311\223\257\202\266\226\274\221O\202\305\217o\227\315 (--output-dir=DIR)\n",
     "  -d, --output-dir=DIR   write each result into DIR under its own name\n"},
    // usageKeepGoing
    {"        -k    失敗したファイルを飛ばして続ける (--keep-going)\n",
     "        -k    "
     "\216\270\224s\202\265\202\275\203t\203@"
     "\203C\203\213\202\360\224\362\202\316\202\265\202\304\221\261\202\257\202\351 (--keep-going)\n",
     "  -k, --keep-going       go on after a file that fails (exit status 2)\n"},
    // usageQuiet
    {"        -q    タイトルと進行状況を出さない (--quiet)\n",
     "        -q    "
     "\203^\203C\203g\203\213\202\306\220i\215s\217\363\213\265\202\360\217o\202\263\202\310\202\242 "
     "(--quiet)\n",
     "  -q, --quiet            show only failures and warnings\n"},
    // usageCheck
    {"        --check コンフィグファイルを調べるだけで変換しない\n",
     "        --check "
     "\203R\203\223\203t\203B\203O\203t\203@"
     "\203C\203\213\202\360\222\262\202\327\202\351\202\276\202\257\202\305\225\317\212\267\202\265\202\310"
     "\202\242\n",
     "      --check            check the .cfg and .trk files named, convert nothing\n"},
    // usageHelp
    {"        --help この説明を表示\n",
     "        --help \202\261\202\314\220\340\226\276\202\360\225\\\216\246\n",
     "      --help             show this help and stop\n"},
    // usageVersion
    {"        --version タイトルを表示\n",
     "        --version \203^\203C\203g\203\213\202\360\225\\\216\246\n",
     "      --version          show the version and stop\n"},
    // usageEndOfOptions
    {"        --    以降の引数はすべてファイル名\n",
     "        --    "
     "\210\310\215~\202\314\210\370\220\224\202\315\202\267\202\327\202\304\203t\203@\203C\203\213\226\274\n",
     "      --                 end the options: every later argument is a file\n"},
    // usageLongNames
    {"\n"
     "/n /jv /mac /cfg /f /b /p の長い名前: --new --merge-rhythm --keep-macbinary\n"
     "--template --output=NAME (-o NAME) --bank-exception --pedal-to-notes\n",
     "\n"
     "/n /jv /mac /cfg /f /b /p \202\314\222\267\202\242\226\274\221O: --new --merge-rhythm "
     "--keep-macbinary\n"
     "--template --output=NAME (-o NAME) --bank-exception --pedal-to-notes\n",
     "\n"
     "The words in brackets do the same, after \"/\" or \"-\" and in any case.\n"},
    // usageEnvironment
    {"\n"
     "環境変数: SMF_CONFIG コンフィグファイル, SMF_NEWMIDDIR 'NEW.MID'の出力先,\n"
     "TONEWARP_SETTINGS_DIR コンフィグファイルの置き場所\n",
     "\n"
     "\212\302\213\253\225\317\220\224: SMF_CONFIG \203R\203\223\203t\203B\203O\203t\203@\203C\203\213, "
     "SMF_NEWMIDDIR 'NEW.MID'\202\314\217o\227\315\220\346,\n"
     "TONEWARP_SETTINGS_DIR "
     "\203R\203\223\203t\203B\203O\203t\203@\203C\203\213\202\314\222u\202\253\217\352\217\212\n",
     "\n"
     "Environment: SMF_CONFIG the settings file when no .cfg is given, SMF_NEWMIDDIR\n"
     "the folder of NEW.MID, TONEWARP_SETTINGS_DIR the library of settings files.\n"},
    // usageExitStatus
    {"終了コード: 0 すべて変換, 1 エラーで中止, 2 変換しなかったファイルあり\n",
     "\217I\227\271\203R\201[\203h: 0 \202\267\202\327\202\304\225\317\212\267, 1 "
     "\203G\203\211\201[\202\305\222\206\216~, 2 "
     "\225\317\212\267\202\265\202\310\202\251\202\301\202\275\203t\203@\203C\203\213\202\240\202\350\n",
     "Exit status: 0 every file converted, 1 the run stopped at an error, 2 some\n"
     "files were left as they were (or failed, with --keep-going).\n"},
    // converting
    {"変換中", "\225\317\212\267\222\206", "converting"},
    // converted
    {"コンバート終了\n", "\203R\203\223\203o\201[\203g\217I\227\271\n", "done\n"},
    // badFileName
    {"\n"
     "ファイル名 %s が正しくありません。\n",
     "\n"
     "\203t\203@\203C\203\213\226\274 %s "
     "\202\252\220\263\202\265\202\255\202\240\202\350\202\334\202\271\202\361\201B\n",
     "\n"
     "File name %s is not right.\n"},
    // settingsUnreadable
    {"\n"
     "コンフィグファイル %s が読めません。\n",
     "\n"
     "\203R\203\223\203t\203B\203O\203t\203@\203C\203\213 %s "
     "\202\252\223\307\202\337\202\334\202\271\202\361\201B\n",
     "\n"
     "Cannot read settings file %s.\n"},
    // inputUnreadable
    {"\n"
     "MIDファイル %s が読めません。\n",
     "\n"
     "MID\203t\203@\203C\203\213 %s \202\252\223\307\202\337\202\334\202\271\202\361\201B\n",
     "\n"
     "Cannot read MIDI file %s.\n"},
    // badMidiFile
    {"\n"
     "MIDファイル %s が正しくありません。\n",
     "\n"
     "MID\203t\203@\203C\203\213 %s "
     "\202\252\220\263\202\265\202\255\202\240\202\350\202\334\202\271\202\361\201B\n",
     "\n"
     "MIDI file %s is not right.\n"},
    // noHeaderChunk
    {"\n"
     "ファイルエラー %s 。\n",
     "\n"
     "\203t\203@\203C\203\213\203G\203\211\201[ %s \201B\n",
     "\n"
     "File error %s: no MIDI header chunk.\n"},
    // outOfMemory
    {"\n"
     "メモリが足りません。\n",
     "\n"
     "\203\201\203\202\203\212\202\252\221\253\202\350\202\334\202\271\202\361\201B\n",
     "\n"
     "Not enough memory.\n"},
    // sharedChannel
    {"このFORMAT 1 SMFは正しく変換されなかった可能性があります。\n",
     "\202\261\202\314FORMAT 1 "
     "SMF\202\315\220\263\202\265\202\255\225\317\212\267\202\263\202\352\202\310\202\251\202\301\202\275\211"
     "\302\224\\\220\253\202\252\202\240\202\350\202\334\202\267\201B\n",
     "This FORMAT 1 SMF may not have been converted correctly.\n"},
    // templateUnwritable
    {"\n"
     "テンプレートファイル %s が書けません。\n",
     "\n"
     "\203e\203\223\203v\203\214\201[\203g\203t\203@\203C\203\213 %s "
     "\202\252\217\221\202\257\202\334\202\271\202\361\201B\n",
     "\n"
     "Cannot write template file %s.\n"},
    // backupFailed
    {"警告：%s のバックアップ %s が作れません。変換せずに元のまま残します。\n",
     "\214x\215\220\201F%s \202\314\203o\203b\203N\203A\203b\203v %s "
     "\202\252\215\354\202\352\202\334\202\271\202\361\201B\225\317\212\267\202\271\202\270\202\311\214\263"
     "\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n",
     "tonewarp: warning: %s: its backup %s cannot be made; left unconverted\n"},
    // backupMadeThisRun
    {"警告：%s のバックアップ %s はこの実行で作ったものです。変換せずに元のまま残します。\n",
     "\214x\215\220\201F%s \202\314\203o\203b\203N\203A\203b\203v %s "
     "\202\315\202\261\202\314\216\300\215s\202\305\215\354\202\301\202\275\202\340\202\314\202\305\202\267"
     "\201B\225\317\212\267\202\271\202\270\202\311\214\263\202\314\202\334\202\334\216c\202\265\202\334\202"
     "\267\201B\n",
     "tonewarp: warning: %s: its backup %s was made by this run; left unconverted\n"},
    // replaceFailed
    {"警告：%s を変換後のファイルで置き換えられません。元のまま残します。\n",
     "\214x\215\220\201F%s "
     "\202\360\225\317\212\267\214\343\202\314\203t\203@"
     "\203C\203\213\202\305\222u\202\253\212\267\202\246\202\347\202\352\202\334\202\271\202\361\201B\214\263"
     "\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n",
     "tonewarp: warning: %s cannot be replaced by the converted file; left as it was\n"},
    // noTemporaryFile
    {"警告：%s と同じディレクトリに一時ファイルが作れません。変換せずに元のまま残します。\n",
     "\214x\215\220\201F%s "
     "\202\306\223\257\202\266\203f\203B\203\214\203N\203g\203\212\202\311\210\352\216\236\203t\203@"
     "\203C\203\213\202\252\215\354\202\352\202\334\202\271\202\361\201B\225\317\212\267\202\271\202\270\202"
     "\311\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\n",
     "tonewarp: warning: %s: no temporary file can be made in its folder; left unconverted\n"},
    // outputIsInput
    {"警告：出力 %s はこの実行の入力ファイルです。%s は変換せずに元のまま残します。\n",
     "\214x\215\220\201F\217o\227\315 %s "
     "\202\315\202\261\202\314\216\300\215s\202\314\223\374\227\315\203t\203@"
     "\203C\203\213\202\305\202\267\201B%s "
     "\202\315\225\317\212\267\202\271\202\270\202\311\214\263\202\314\202\334\202\334\216c\202\265\202\334"
     "\202\267\201B\n",
     "tonewarp: warning: the output %s is an input of this run; %s is left unconverted\n"},
    // sameOutputName
    {"警告：%s の出力 %s は前の入力で書いたものです。変換せずに飛ばします。\n",
     "\214x\215\220\201F%s \202\314\217o\227\315 %s "
     "\202\315\221O\202\314\223\374\227\315\202\305\217\221\202\242\202\275\202\340\202\314\202\305\202\267"
     "\201B\225\317\212\267\202\271\202\270\202\311\224\362\202\316\202\265\202\334\202\267\201B\n",
     "tonewarp: warning: %s skipped: its output %s was written from an earlier input\n"},
    // ignoredOptionWord
    {"警告：%s というオプションはありません。無視します。\n",
     "\214x\215\220\201F%s "
     "\202\306\202\242\202\244\203I\203v\203V\203\207\203\223\202\315\202\240\202\350\202\334\202\271\202\361"
     "\201B\226\263\216\213\202\265\202\334\202\267\201B\n",
     "tonewarp: ignored: %s is no option\n"},
    // ignoredFile
    {"警告：%s は MIDI・コンフィグ・トラックファイル (.mid, .cfg, .trk) ではありません。無視します。\n",
     "\214x\215\220\201F%s \202\315 "
     "MIDI\201E\203R\203\223\203t\203B\203O\201E\203g\203\211\203b\203N\203t\203@\203C\203\213 (.mid, .cfg, "
     ".trk) "
     "\202\305\202\315\202\240\202\350\202\334\202\271\202\361\201B\226\263\216\213\202\265\202\334\202\267"
     "\201B\n",
     "tonewarp: ignored: %s is not a MIDI, settings or track file (.mid, .cfg, .trk)\n"},
    // unknownOption
    {"tonewarp: %s というオプションはありません。\n",
     "tonewarp: %s "
     "\202\306\202\242\202\244\203I\203v\203V\203\207\203\223\202\315\202\240\202\350\202\334\202\271\202\361"
     "\201B\n",
     "tonewarp: unknown option %s\n"},
    // ambiguousOption
    {"tonewarp: オプション %s はどれか一つに決まりません。\n",
     "tonewarp: \203I\203v\203V\203\207\203\223 %s "
     "\202\315\202\307\202\352\202\251\210\352\202\302\202\311\214\210\202\334\202\350\202\334\202\271\202"
     "\361\201B\n",
     "tonewarp: option %s is ambiguous\n"},
    // missingValue
    {"tonewarp: オプション %s には値が必要です。\n",
     "tonewarp: \203I\203v\203V\203\207\203\223 %s "
     "\202\311\202\315\222l\202\252\225K\227v\202\305\202\267\201B\n",
     "tonewarp: option %s needs a value\n"},
    // unexpectedValue
    {"tonewarp: オプション %s は値をとりません。\n",
     "tonewarp: \203I\203v\203V\203\207\203\223 %s "
     "\202\315\222l\202\360\202\306\202\350\202\334\202\271\202\361\201B\n",
     "tonewarp: option %s takes no value\n"},
    // emptyName
    {"tonewarp: オプション %s に名前がありません。\n",
     "tonewarp: \203I\203v\203V\203\207\203\223 %s "
     "\202\311\226\274\221O\202\252\202\240\202\350\202\334\202\271\202\361\201B\n",
     "tonewarp: option %s needs a name\n"},
    // tryHelp
    {"使い方は tonewarp --help で表示します。\n",
     "\216g\202\242\225\373\202\315 tonewarp --help \202\305\225\\\216\246\202\265\202\334\202\267\201B\n",
     "Try 'tonewarp --help' for more information.\n"},
    // outputDirUnusable
    {"tonewarp: 出力先 %s が使えません: %s\n",
     "tonewarp: \217o\227\315\220\346 %s \202\252\216g\202\246\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot write into folder %s: %s\n"},
    // cannotOpen
    {"tonewarp: %s が開けません: %s\n", "tonewarp: %s \202\252\212J\202\257\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot open %s: %s\n"},
    // cannotRead
    {"tonewarp: %s が読めません: %s\n", "tonewarp: %s \202\252\223\307\202\337\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot read %s: %s\n"},
    // cannotCreate
    {"tonewarp: %s が作れません: %s\n", "tonewarp: %s \202\252\215\354\202\352\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot create %s: %s\n"},
    // cannotCreateIn
    {"tonewarp: %s にファイルが作れません: %s\n",
     "tonewarp: %s \202\311\203t\203@\203C\203\213\202\252\215\354\202\352\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot create a file in %s: %s\n"},
    // cannotWrite
    {"tonewarp: %s に書き込めません: %s\n",
     "tonewarp: %s \202\311\217\221\202\253\215\236\202\337\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot write %s: %s\n"},
    // cannotReplace
    {"tonewarp: %s を置き換えられません: %s\n",
     "tonewarp: %s \202\360\222u\202\253\212\267\202\246\202\347\202\352\202\334\202\271\202\361: %s\n",
     "tonewarp: cannot replace %s: %s\n"},
    // systemReason
    {"tonewarp: %s: %s\n", "tonewarp: %s: %s\n", "tonewarp: %s: %s\n"},
    // placesTried
    {"tonewarp: %s を探した場所: %s\n", "tonewarp: %s \202\360\222T\202\265\202\275\217\352\217\212: %s\n",
     "tonewarp: places tried for %s: %s\n"},
    // notRegularFile
    {"tonewarp: %s は通常のファイルではありません。\n",
     "tonewarp: %s "
     "\202\315\222\312\217\355\202\314\203t\203@"
     "\203C\203\213\202\305\202\315\202\240\202\350\202\334\202\271\202\361\201B\n",
     "tonewarp: %s is not a regular file\n"},
    // noMatch
    {"tonewarp: %s に合うファイルがありません。\n",
     "tonewarp: %s "
     "\202\311\215\207\202\244\203t\203@\203C\203\213\202\252\202\240\202\350\202\334\202\271\202\361\201B\n",
     "tonewarp: no file matches %s\n"},
    // noMidiFileGiven
    {"tonewarp: MIDI ファイル (.mid, .midi, .kar, .smf) の指定がありません。\n",
     "tonewarp: MIDI \203t\203@\203C\203\213 (.mid, .midi, .kar, .smf) "
     "\202\314\216w\222\350\202\252\202\240\202\350\202\334\202\271\202\361\201B\n",
     "tonewarp: no MIDI file was given (.mid, .midi, .kar, .smf)\n"},
    // noSettingsGiven
    {"tonewarp: コンフィグファイル (.cfg, SMF_CONFIG, .trk) の指定がありません。\n",
     "tonewarp: \203R\203\223\203t\203B\203O\203t\203@\203C\203\213 (.cfg, SMF_CONFIG, .trk) "
     "\202\314\216w\222\350\202\252\202\240\202\350\202\334\202\271\202\361\201B\n",
     "tonewarp: no settings file was given (a .cfg argument, SMF_CONFIG or a .trk file)\n"},
    // trackWithoutSettings
    {"tonewarp: %s のトラックにコンフィグファイルの割り当てがありません。\n",
     "tonewarp: %s "
     "\202\314\203g\203\211\203b\203N\202\311\203R\203\223\203t\203B\203O\203t\203@"
     "\203C\203\213\202\314\212\204\202\350\223\226\202\304\202\252\202\240\202\350\202\334\202\271\202\361"
     "\201B\n",
     "tonewarp: a track of %s has no settings file in the .trk files\n"},
    // backupExists
    {"警告：%s のバックアップ %s "
     "が既にあります。変換せずに元のまま残します。元に戻すにはバックアップを元の名前に改名し、古いバックアッ"
     "プを置き換えて変換するには --replace-backup を付けてください。\n",
     "\214x\215\220\201F%s \202\314\203o\203b\203N\203A\203b\203v %s "
     "\202\252\212\371\202\311\202\240\202\350\202\334\202\267\201B\225\317\212\267\202\271\202\270\202\311"
     "\214\263\202\314\202\334\202\334\216c\202\265\202\334\202\267\201B\214\263\202\311\226\337\202\267\202"
     "\311\202\315\203o\203b\203N\203A\203b\203v\202\360\214\263\202\314\226\274\221O\202\311\211\374\226\274"
     "\202\265\201A\214\303\202\242\203o\203b\203N\203A\203b\203v\202\360\222u\202\253\212\267\202\246\202"
     "\304\225\317\212\267\202\267\202\351\202\311\202\315 --replace-backup "
     "\202\360\225t\202\257\202\304\202\255\202\276\202\263\202\242\201B\n",
     "tonewarp: warning: %s left as it was: its backup %s exists already; rename the backup back to restore "
     "the original, or pass --replace-backup to replace it\n"},
    // inputCutShort
    {"警告：%s はトラック %s の途中で切れています。そこまでを変換しました。\n",
     "\214x\215\220\201F%s \202\315\203g\203\211\203b\203N %s "
     "\202\314\223r\222\206\202\305\220\330\202\352\202\304\202\242\202\334\202\267\201B\202\273\202\261\202"
     "\334\202\305\202\360\225\317\212\267\202\265\202\334\202\265\202\275\201B\n",
     "tonewarp: warning: %s breaks off inside track %s; it was converted as far as it goes\n"},
    // reportSelection
    {"  Ch.%s: %s\n", "  Ch.%s: %s\n", "  channel %s: %s\n"},
    // reportRhythmSelection
    {"  Ch.%s (リズムパート): %s\n", "  Ch.%s (\203\212\203Y\203\200\203p\201[\203g): %s\n",
     "  channel %s (rhythm part): %s\n"},
    // reportEntryLine
    {" (%s 行目)", " (%s \215s\226\332)", " (line %s)"},
    // reportNoEntry
    {"%s: 該当なし (そのまま)", "%s: \212Y\223\226\202\310\202\265 (\202\273\202\314\202\334\202\334)",
     "%s: no entry (left as it was)"},
    // reportNotesMapped
    {"  ドラムノートマップで変えたノート: %s\n",
     "  \203h\203\211\203\200\203m\201[\203g\203}\203b\203v\202\305\225\317\202\246\202\275\203m\201[\203g: "
     "%s\n",
     "  notes moved by a drum note map: %s\n"},
    // reportResets
    {"  リセットの置き換え: %s 回 (%s)\n",
     "  \203\212\203Z\203b\203g\202\314\222u\202\253\212\267\202\246: %s \211\361 (%s)\n",
     "  resets replaced: %s (%s)\n"},
    // reportRhythmMessages
    {"  リズムパートのメッセージ: %s\n",
     "  \203\212\203Y\203\200\203p\201[\203g\202\314\203\201\203b\203Z\201[\203W: %s\n",
     "  rhythm part messages: %s\n"},
    // reportVoiceReserve
    {"  ボイスリザーブの置き換え: %s\n",
     "  \203{\203C\203X\203\212\203U\201[\203u\202\314\222u\202\253\212\267\202\246: %s\n",
     "  voice reserve messages replaced: %s\n"},
    // reportRule
    {"  [EXCLUSIVE] %s 行目のルール: %s 回\n",
     "  [EXCLUSIVE] %s \215s\226\332\202\314\203\213\201[\203\213: %s \211\361\n",
     "  [EXCLUSIVE] rule of line %s: %s times\n"},
    // reportTempo
    {"  テンポの変更: %s\n", "  \203e\203\223\203|\202\314\225\317\215X: %s\n",
     "  tempo events changed: %s\n"},
    // reportTitle
    {"  タイトルの置き換え: %s\n", "  \203^\203C\203g\203\213\202\314\222u\202\253\212\267\202\246: %s\n",
     "  title replaced: %s\n"},
    // reportHeldNotes
    {"  保留したノートオフ: ペダルを離して %s, トラックの終わりで %s\n",
     "  \225\333\227\257\202\265\202\275\203m\201[\203g\203I\203t: "
     "\203y\203_\203\213\202\360\227\243\202\265\202\304 %s, "
     "\203g\203\211\203b\203N\202\314\217I\202\355\202\350\202\305 %s\n",
     "  held note-offs written: %s at a pedal release, %s at a track end\n"},
    // reportSharedChannel
    {"  警告: Ch.%s がトラック %s で使われています\n",
     "  \214x\215\220: Ch.%s \202\252\203g\203\211\203b\203N %s "
     "\202\305\216g\202\355\202\352\202\304\202\242\202\334\202\267\n",
     "  warning: channel %s carries messages in tracks %s\n"},
    // reportCutShort
    {"  警告: 入力がトラック %s の途中で切れています\n",
     "  \214x\215\220: \223\374\227\315\202\252\203g\203\211\203b\203N %s "
     "\202\314\223r\222\206\202\305\220\330\202\352\202\304\202\242\202\334\202\267\n",
     "  warning: the input was cut short inside track %s\n"},
    // reportWarning
    {"  %s\n", "  %s\n", "  %s\n"},
    // reportNothing
    {"  変更なし\n", "  \225\317\215X\202\310\202\265\n", "  nothing changed\n"},
    // reportAnd
    {"%s と %s", "%s \202\306 %s", "%s and %s"},
    // usageReport
    {"        --report 変換で変わったことをファイルごとに表示\n",
     "        --report "
     "\225\317\212\267\202\305\225\317\202\355\202\301\202\275\202\261\202\306\202\360\203t\203@"
     "\203C\203\213\202\262\202\306\202\311\225\\\216\246\n",
     "      --report           show what each file's conversion changed\n"},
    // usageReportJson
    {"        --report-json=FILE 同じ内容を JSON Lines で FILE に出力 (- は標準出力)\n",
     "        --report-json=FILE \223\257\202\266\223\340\227e\202\360 JSON Lines \202\305 FILE "
     "\202\311\217o\227\315 (- \202\315\225W\217\200\217o\227\315)\n",
     "      --report-json=FILE write the report as JSON Lines to FILE (- for output)\n"},
    // usageDryRun
    {"        --dry-run 変換するがファイルは置かない (何が起きるかの確認)\n",
     "        --dry-run "
     "\225\317\212\267\202\267\202\351\202\252\203t\203@\203C\203\213\202\315\222u\202\251\202\310\202\242 "
     "(\211\275\202\252\213N\202\253\202\351\202\251\202\314\212m\224F)\n",
     "      --dry-run          convert, but place nothing: show what a run would do\n"},
    // badJobCount
    {"tonewarp: %s には 1 から 64 までのジョブ数を指定してください\n",
     "tonewarp: %s \202\311\202\315 1 \202\251\202\347 64 "
     "\202\334\202\305\202\314\203W\203\207\203u\220\224\202\360\216w\222\350\202\265\202\304\202\255\202\276"
     "\202\263\202\242\n",
     "tonewarp: option %s needs a number of jobs from 1 to 64\n"},
    // usageJobs
    {"        -j N  N 個のファイルを並行して変換 (--jobs=N)\n",
     "        -j N  N "
     "\214\302\202\314\203t\203@\203C\203\213\202\360\225\300\215s\202\265\202\304\225\317\212\267 "
     "(--jobs=N)\n",
     "  -j, --jobs=N           convert up to N files at once (1 to 64)\n"},
    // usageReplaceBackup
    {"        --replace-backup 既にあるバックアップを置き換えて変換\n",
     "        --replace-backup "
     "\212\371\202\311\202\240\202\351\203o\203b\203N\203A\203b\203v\202\360\222u\202\253\212\267\202\246\202"
     "\304\225\317\212\267\n",
     "      --replace-backup   replace a backup that exists already, instead of leaving the file\n"},
    // usageNoMergeRhythm
    {"        --no-merge-rhythm GM 音源向けでもリズムパートを Ch.10 に統合しない\n",
     "        --no-merge-rhythm GM "
     "\211\271\214\271\214\374\202\257\202\305\202\340\203\212\203\131\203\200\203\160\201\133\203\147\202"
     "\360 Ch.10 \202\311\223\235\215\207\202\265\202\310\202\242\n",
     "      --no-merge-rhythm  keep rhythm parts on their channels for a GM destination too\n"},
    // usageAddReset
    {"        --add-reset リセットを送らない曲の頭に変換先のリセットを入れる\n",
     "        --add-reset "
     "\203\212\203\132\203\142\203\147\202\360\221\227\202\347\202\310\202\242\213\310\202\314\223\252\202"
     "\311\225\317\212\267\220\346\202\314\203\212\203\132\203\142\203\147\202\360\223\374\202\352\202\351\n",
     "      --add-reset        give a song that sends no reset the destination's reset\n"},
    // usageResetGap
    {"        --reset-gap=MS リセットの後に MS ミリ秒あける (0: しない)\n",
     "        --reset-gap=MS \203\212\203\132\203\142\203\147\202\314\214\343\202\311 MS "
     "\203\176\203\212\225\142\202\240\202\257\202\351 (0: \202\265\202\310\202\242)\n",
     "      --reset-gap=MS     leave MS milliseconds after each reset (0, the default: off)\n"},
    // badResetGap
    {"tonewarp: %s には 0 から 10000 までのミリ秒数を指定してください\n",
     "tonewarp: %s \202\311\202\315 0 \202\251\202\347 10000 "
     "\202\334\202\305\202\314\203\176\203\212\225\142\220\224\202\360\216\167\222\350\202\265\202\304\202"
     "\255\202\276\202\263\202\242\n",
     "tonewarp: option %s needs a number of milliseconds from 0 to 10000\n"},
    // reportMergedPart
    {"  Ch.%s を Ch.10 に統合: ノート %s\n",
     "  Ch.%s \202\360 Ch.10 \202\311\223\235\215\207: \203\155\201\133\203\147 %s\n",
     "  channel %s merged into channel 10: %s notes\n"},
    // reportLeftOut
    {"  Ch.%s の統合で除いたメッセージ: %s\n",
     "  Ch.%s "
     "\202\314\223\235\215\207\202\305\217\234\202\242\202\275\203\201\203\142\203\132\201\133\203\127: %s\n",
     "  channel %s, left out of the merge: %s\n"},
    // reportControlChanges
    {"コントロールチェンジ %s",
     "\203\122\203\223\203\147\203\215\201\133\203\213\203\140\203\106\203\223\203\127 %s",
     "%s control changes"},
    // reportProgramChanges
    {"プログラムチェンジ %s", "\203\166\203\215\203\117\203\211\203\200\203\140\203\106\203\223\203\127 %s",
     "%s program changes"},
    // reportPitchBends
    {"ピッチベンド %s", "\203\163\203\142\203\140\203\170\203\223\203\150 %s", "%s pitch bends"},
    // reportChannelPressure
    {"チャンネルプレッシャー %s",
     "\203\140\203\203\203\223\203\154\203\213\203\166\203\214\203\142\203\126\203\203\201\133 %s",
     "%s channel pressure"},
    // reportResetAdded
    {"  リセットの追加: %s (曲の頭)\n",
     "  \203\212\203\132\203\142\203\147\202\314\222\307\211\301: %s (\213\310\202\314\223\252)\n",
     "  reset added at the start: %s\n"},
    // reportResetGap
    {"  リセットの後に動かしたイベント: %s, 計 %s ティック\n",
     "  "
     "\203\212\203\132\203\142\203\147\202\314\214\343\202\311\223\256\202\251\202\265\202\275\203\103\203"
     "\170\203\223\203\147: %s, \214\166 %s \203\145\203\102\203\142\203\116\n",
     "  events moved after a reset: %s, by %s ticks in all\n"},
    // reportDrumEdits
    {"  ノートに合わせたドラム音色の設定: %s\n",
     "  "
     "\203\155\201\133\203\147\202\311\215\207\202\355\202\271\202\275\203\150\203\211\203\200\211\271\220"
     "\106\202\314\220\335\222\350: %s\n",
     "  drum instrument edits moved with their notes: %s\n"},
    // outputUnwritable
    {"\n出力ファイル %s が書けません。\n",
     "\n\217o\227\315\203t\203@\203C\203\213 %s \202\252\217\221\202\257\202\334\202\271\202\361\201B\n",
     "\nCannot write output file %s.\n"},
    // trackTooLong
    {"\nMIDファイル %s のトラックが長すぎて書けません。\n",
     "\nMID\203t\203@\203C\203\213 %s "
     "\202\314\203g\203\211\203b\203N\202\252\222\267\202\267\202\254\202\304\217\221\202\257\202\334\202\271"
     "\202\361\201B\n",
     "\nA track of MIDI file %s grows past 4 GiB and cannot be written.\n"},
    // rmidTooLong
    {"\nMIDファイル %s は RMID に収まらない長さになります。\n",
     "\nMID\203t\203@\203C\203\213 %s \202\315 RMID "
     "\202\311\216\373\202\334\202\347\202\310\202\242\222\267\202\263\202\311\202\310\202\350\202\334\202"
     "\267\201B\n",
     "\nMIDI file %s grows past the 4 GiB its RMID envelope can hold.\n"},
    // noWholeHeader
    {"警告：%s にはヘッダチャンクが揃っていません。変換するものがないので元のまま残します。\n",
     "\214x\215\220\201F%s "
     "\202\311\202\315\203w\203b\203_\203`"
     "\203\203\203\223\203N\202\252\221\265\202\301\202\304\202\242\202\334\202\271\202\361\201B\225\317\212"
     "\267\202\267\202\351\202\340\202\314\202\252\202\310\202\242\202\314\202\305\214\263\202\314\202\334"
     "\202\334\216c\202\265\202\334\202\267\201B\n",
     "tonewarp: warning: %s left as it was: it holds no whole header chunk, so there is nothing to "
     "convert\n"},
    // noTrack
    {"警告：%s にはトラックがありません。変換するものがないので元のまま残します。\n",
     "\214x\215\220\201F%s "
     "\202\311\202\315\203g\203\211\203b\203N\202\252\202\240\202\350\202\334\202\271\202\361\201B\225\317"
     "\212\267\202\267\202\351\202\340\202\314\202\252\202\310\202\242\202\314\202\305\214\263\202\314\202"
     "\334\202\334\216c\202\265\202\334\202\267\201B\n",
     "tonewarp: warning: %s left as it was: it holds no track, so there is nothing to convert\n"},
    // staleBackup
    {"注意：%s のバックアップ %s "
     "は中断された実行が残した同じファイルの別名でした。そのままバックアップとして使います。\n",
     "\222\215\210\323\201F%s \202\314\203o\203b\203N\203A\203b\203v %s "
     "\202\315\222\206\222f\202\263\202\352\202\275\216\300\215s\202\252\216c\202\265\202\275\223\257\202\266"
     "\203t\203@"
     "\203C\203\213\202\314\225\312\226\274\202\305\202\265\202\275\201B\202\273\202\314\202\334\202\334\203o"
     "\203b\203N\203A\203b\203v\202\306\202\265\202\304\216g\202\242\202\334\202\267\201B\n",
     "tonewarp: note: %s: its backup %s was a second name of the same file, left by an interrupted run; it "
     "stays as the backup\n"},
    // ownerNotKept
    {"警告：変換した %s は元の所有者とグループ (%s) を保てませんでした。\n",
     "\214x\215\220\201F\225\317\212\267\202\265\202\275 %s "
     "\202\315\214\263\202\314\217\212\227L\216\322\202\306\203O\203\213\201[\203v (%s) "
     "\202\360\225\333\202\304\202\334\202\271\202\361\202\305\202\265\202\275\201B\n",
     "tonewarp: warning: %s: the converted file could not keep the original's owner and group (%s)\n"},
    // clashWithInput
    {"tonewarp: %s に書くと入力ファイル %s を上書きします。何も変換しません。\n",
     "tonewarp: %s \202\311\217\221\202\255\202\306\223\374\227\315\203t\203@\203C\203\213 %s "
     "\202\360\217\343\217\221\202\253\202\265\202\334\202\267\201B\211\275\202\340\225\317\212\267\202\265"
     "\202\334\202\271\202\361\201B\n",
     "tonewarp: writing %s would overwrite the input %s; nothing is converted\n"},
    // clashWithBackup
    {"tonewarp: %s に書くとバックアップ %s を上書きします。何も変換しません。\n",
     "tonewarp: %s \202\311\217\221\202\255\202\306\203o\203b\203N\203A\203b\203v %s "
     "\202\360\217\343\217\221\202\253\202\265\202\334\202\267\201B\211\275\202\340\225\317\212\267\202\265"
     "\202\334\202\271\202\361\201B\n",
     "tonewarp: writing %s would overwrite the backup %s; nothing is converted\n"},
    // clashWithSettings
    {"tonewarp: %s に書くとコンフィグファイル %s を上書きします。何も変換しません。\n",
     "tonewarp: %s \202\311\217\221\202\255\202\306\203R\203\223\203t\203B\203O\203t\203@\203C\203\213 %s "
     "\202\360\217\343\217\221\202\253\202\265\202\334\202\267\201B\211\275\202\340\225\317\212\267\202\265"
     "\202\334\202\271\202\361\201B\n",
     "tonewarp: writing %s would overwrite the settings file %s; nothing is converted\n"},
    // clashWithTrackFile
    {"tonewarp: %s に書くとトラックファイル %s を上書きします。何も変換しません。\n",
     "tonewarp: %s \202\311\217\221\202\255\202\306\203g\203\211\203b\203N\203t\203@\203C\203\213 %s "
     "\202\360\217\343\217\221\202\253\202\265\202\334\202\267\201B\211\275\202\340\225\317\212\267\202\265"
     "\202\334\202\271\202\361\201B\n",
     "tonewarp: writing %s would overwrite the track file %s; nothing is converted\n"},
    // writtenTwice
    {"tonewarp: %s と %s は同じファイルで、この実行が二度書くことになります。何も変換しません。\n",
     "tonewarp: %s \202\306 %s "
     "\202\315\223\257\202\266\203t\203@"
     "\203C\203\213\202\305\201A\202\261\202\314\216\300\215s\202\252\223\361\223x\217\221\202\255\202\261"
     "\202\306\202\311\202\310\202\350\202\334\202\267\201B\211\275\202\340\225\317\212\267\202\265\202\334"
     "\202\271\202\361\201B\n",
     "tonewarp: %s and %s are one file, which this run would write twice; nothing is converted\n"},
    // notReplaceable
    {"tonewarp: %s は通常のファイルではないので置き換えられません。何も変換しません。\n",
     "tonewarp: %s "
     "\202\315\222\312\217\355\202\314\203t\203@"
     "\203C\203\213\202\305\202\315\202\310\202\242\202\314\202\305\222u\202\253\212\267\202\246\202\347\202"
     "\352\202\334\202\271\202\361\201B\211\275\202\340\225\317\212\267\202\265\202\334\202\271\202\361\201B"
     "\n",
     "tonewarp: %s is no regular file, which the run would replace; nothing is converted\n"},
    // notConverted
    {"変換しませんでした\n", "\225\317\212\267\202\265\202\334\202\271\202\361\202\305\202\265\202\275\n",
     "left as it was\n"},
}};
static_assert(texts.size() == static_cast<std::size_t>(Text::notConverted) + 1);

constexpr const char* creditsLine = "Copyright (C) 2026 TONEWARP project\n";
constexpr const char* elevenBackspaces = "\b\b\b\b\b\b\b\b\b\b\b";  // over 変換中, a blank and the percentage
constexpr const char* fourBackspaces = "\b\b\b\b";                  // over the percentage

// The usage of a run without arguments, then what the help adds to it. A new
// option adds its row to the table and its Text here.
constexpr Text usageLines[] = {Text::usageHeader,     Text::usageNewMid,   Text::usageMergeRhythm,
                               Text::usageMacBinary,  Text::usageTemplate, Text::usageOutputName,
                               Text::usageBankSelect, Text::usagePedal};
constexpr Text helpLines[] = {Text::usageOutputDir,     Text::usageKeepGoing,   Text::usageQuiet,
                              Text::usageCheck,         Text::usageReport,      Text::usageReportJson,
                              Text::usageDryRun,        Text::usageJobs,        Text::usageReplaceBackup,
                              Text::usageNoMergeRhythm, Text::usageAddReset,    Text::usageResetGap,
                              Text::usageHelp,          Text::usageVersion,     Text::usageEndOfOptions,
                              Text::usageLongNames,     Text::usageEnvironment, Text::usageExitStatus};

bool isJapanese(const Console& console) { return console.language != ConsoleLanguage::english; }

void put(std::FILE* stream, const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stream); }
void put(std::FILE* stream, const char* bytes) { std::fputs(bytes, stream); }

std::string shown(const std::string& name, bool escape) { return escape ? escapedName(name) : name; }

template <std::size_t N>
void putLines(const Console& console, const Text (&lines)[N]) {
  for (const Text line : lines) put(console.out, consoleText(console.language, line));
}

}  // namespace

bool localeMeansJapanese(std::string_view value) {
  if (value.empty() || value.substr(0, 2) == "ja") return true;
  const std::string_view name = value.substr(0, value.find_first_of(".@"));  // without codeset or modifier
  return name == "C" || name == "POSIX";
}

const char* consoleText(ConsoleLanguage language, Text text) {
  const TextRow& row = texts[static_cast<std::size_t>(text)];
  switch (language) {
    case ConsoleLanguage::japaneseUtf8:
      return row.utf8;
    case ConsoleLanguage::english:
      return row.english;
    case ConsoleLanguage::japaneseShiftJis:
      break;
  }
  return row.shiftJis;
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

std::string escapedName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}

void printBanner(const Console& console) {
  if (console.quiet) return;
  put(console.out, consoleText(console.language, Text::title));
  if (isJapanese(console)) {
    put(console.out, creditsLine);
    put(console.out, "\n");
  }
  std::fflush(console.out);
}

void printUsage(const Console& console) {
  if (!isJapanese(console)) return printHelp(console);
  putLines(console, usageLines);
  std::fflush(console.out);
}

void printHelp(const Console& console) {
  putLines(console, usageLines);
  putLines(console, helpLines);
  std::fflush(console.out);
}

void printConversionStart(const Console& console, const std::string& inputName) {
  if (console.quiet) return;
  put(console.out, shown(inputName, console.escapeOut));
  put(console.out, " ");
  put(console.out, consoleText(console.language, Text::converting));
  std::fprintf(console.out, " %3d%c", 0, '%');
  // Not flushed: a file that converts in less than the progress line's 20 ms
  // reaches the console in one write with its end, and a longer one shows it
  // at its first changed figure.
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
  if (console.quiet) return;
  put(console.out, isJapanese(console) ? elevenBackspaces : fourBackspaces);
  put(console.out, consoleText(console.language, Text::converted));
  std::fflush(console.out);
}

void printConversionLeft(const Console& console) {
  if (console.quiet) return;
  put(console.out, isJapanese(console) ? elevenBackspaces : fourBackspaces);
  put(console.out, consoleText(console.language, Text::notConverted));
  std::fflush(console.out);
}

void printSharedChannelWarning(const Console& console, const std::string& inputName) {
  if (console.quiet) put(console.out, shown(inputName, console.escapeOut) + ": ");
  put(console.out, consoleText(console.language, Text::sharedChannel));
  std::fflush(console.out);
}

void printWarning(const Console& console, Text warning, const std::string& fileName,
                  const std::string& otherName) {
  std::fflush(console.out);  // the progress line first, where both reach one terminal
  put(console.err, formatText(consoleText(console.language, warning), shown(fileName, console.escapeErr),
                              shown(otherName, console.escapeErr)));
  std::fflush(console.err);
}

void printReason(const Console& console, Text reason, const std::string& fileName, int systemError) {
  std::fflush(console.out);
  // The program's locale stays "C", so the reason is the system's English text.
  put(console.err, formatText(consoleText(console.language, reason), shown(fileName, console.escapeErr),
                              std::strerror(systemError)));
  std::fflush(console.err);
}

Text failureText(ResultCode code) {
  switch (code) {
    case ResultCode::settingsUnreadable:
      return Text::settingsUnreadable;
    case ResultCode::inputUnreadable:
      return Text::inputUnreadable;
    case ResultCode::notAMidiFile:
      return Text::badMidiFile;
    case ResultCode::noHeaderChunk:
      return Text::noHeaderChunk;
    case ResultCode::outOfMemory:
      return Text::outOfMemory;
    case ResultCode::templateUnwritable:
      return Text::templateUnwritable;
    case ResultCode::outputUnwritable:
      return Text::outputUnwritable;
    case ResultCode::trackTooLong:
      return Text::trackTooLong;
    case ResultCode::rmidTooLong:
      return Text::rmidTooLong;
    case ResultCode::badFileName:
    case ResultCode::converted:
    case ResultCode::convertedSharedChannel:
    case ResultCode::noWholeHeader:
    case ResultCode::noTrack:
      break;
  }
  return Text::badFileName;
}

void printFailure(const Console& console, ResultCode code, const std::string& name) {
  if (!isFatal(code)) return;  // not fatal: nothing to report
  std::string text =
      formatText(consoleText(console.language, failureText(code)), shown(name, console.escapeOut));
  if (console.quiet && !text.empty() && text.front() == '\n') text.erase(0, 1);
  put(console.out, text);
  std::fflush(console.out);
}

int fatalError(const Console& console, ResultCode code, const std::string& name) {
  if (!isFatal(code)) return 0;
  printFailure(console, code, name);
  return 1;
}

}  // namespace tonewarp
