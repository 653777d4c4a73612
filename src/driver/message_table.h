// src/driver/message_table.h
// The message table: every text the program shows, one row per text, a column
// per language. Each text is written once here: Japanese in UTF-8 and English
// in ASCII. The Shift_JIS form of the Japanese column is made from it when
// the program is built (generator/shift_jis_texts.cpp, with iconv), so the two
// cannot drift. A text is a format whose "%s" marks take names in order;
// every column of a row has the same marks.
//
// The forms: a diagnostic is one line on standard error, "tonewarp: FILE:
// what happened: reason", in both languages; the Japanese texts use
// full-width punctuation (、。：（）「」) and half-width Latin letters and
// digits, with a blank on each side of a half-width word; a mark that ends
// in a full-width bracket (a family with its evidence, "XG（...）") takes
// no blank after it.
#pragma once

#include <cstddef>

#ifndef TONEWARP_VERSION
// A fallback for a build that sets no version of its own. The value must be a quoted string
// literal, because the title and versionLines rows join it to their neighbours as adjacent
// literals; a bare 1.2.3 would not compile there.
#define TONEWARP_VERSION "0.0.0"
#endif
#ifndef TONEWARP_LICENSE
// Must be a quoted literal too, without a line end, since versionLines adds the "\n". It lands in
// both columns of that row, so it has to keep to ASCII and hold no "%s", which would count as a
// mark.
#define TONEWARP_LICENSE "License: none stated yet (all rights reserved)."
#endif

namespace tonewarp {

// Every text, in the order of the rows below.
enum class Text {
  // No enumerator is given a number, so the values run from 0 without a gap and each Text is also
  // the index of its row: title is 0, versionLines is 1. A new text has to go in at the same place
  // here and in messageRows.
  title,         // the banner on a terminal
  // Both columns hold the same three lines, so the answer to --version does not depend on the
  // language.
  versionLines,  // --version
  usageLine,     // the first line of the usage and of the help
  tryHelp,       // after a usage error
  // Ends with an empty line of its own, which sets the option lines off from it; the text after
  // the options brings its empty line in front instead.
  helpIntro,     // the help: what the program does, then the options
  // The descriptions from here to helpEndOfOptions have no indent and no line end, so that the
  // option's name can go before them and helpOldWord after them on one line.
  helpTo,        // one description per option, for its help line
  helpAnySource,
  helpNew,
  helpOutput,
  helpOutputDir,
  helpForce,
  helpTemplate,
  helpMergeRhythm,
  helpNoMergeRhythm,
  helpBankException,
  helpPedal,
  helpMacBinary,
  helpAddReset,
  helpResetGap,
  helpKeepGoing,
  helpQuiet,
  // The range 1 to 64 is written out here and again in badJobCount, in both languages; a new limit
  // has to change all four texts.
  helpJobs,
  helpReplaceBackup,
  helpDryRun,
  helpReport,
  helpReportJson,
  helpCheck,
  helpIdentify,
  helpListSettings,
  helpHelp,
  helpVersion,
  helpEndOfOptions,
  // Joined straight to a description. The English form brings its own leading blank, the Japanese
  // one needs none before a full-width bracket: with n in the mark they give " (n)" and "（n）".
  helpOldWord,   // after an option's description: its old word
  // Explains the brackets that helpOldWord puts after the descriptions, so it makes sense only
  // below them. Like helpEnvironment it begins with an empty line.
  helpOldWords,  // the help goes on with these
  helpEnvironment,
  // Has no empty line in front, unlike the two texts before it, so it reads on directly from
  // helpEnvironment. The three statuses it promises are what scripts rely on, so it must follow
  // any change to them.
  helpExitStatus,
  // This text and the ones up to lineCopiedAsMade carry no line end, because they are pieces of
  // one terminal line that is still being put together.
  lineConverting,  // a file's line on the terminal: its name, this and the percentage
  lineDone,        // ...then one of these in their place
  lineFailed,
  lineLeft,
  // The English text starts with a blank so that it can follow lineDone directly: with a.cfg and a
  // reason R the line reads "done with a.cfg (R)".
  lineDoneWith,      // after lineDone with --to: the settings file and why
  // Takes the module family first and the evidence for it second, as lineCopiedAsMade does. The
  // two differ in whether an output came about: here the song was not converted and nothing is
  // said of a copy.
  lineAlreadyMade,   // --to: a file made for the destination already, left as it is
  lineCopiedAsMade,  // ...and copied as it is to its output
  // From here on a diagnostic is a whole line with the program's name in front and a line end
  // behind. The first mark is normally the argument at fault; emptyArgument, checkNeedsSettings
  // and standardInputTwice have no mark at all.
  unknownOption,     // usage errors: nothing is converted
  // Takes three names, the last two being the same: with -osong, song and song it ends "for the
  // output name song, write --output=song", which can be typed as shown.
  gluedNameNotMidi,
  // The second mark is the option to suggest, with both its dashes: for -output it would be
  // --output.
  longOptionWithOneDash,
  // The second mark takes all the candidates as one string, so they have to be joined before the
  // text is filled in.
  ambiguousOption,
  missingValue,
  // Four marks, where the option and the word found after it are each given twice, in the same
  // order. With --output and -x the line ends "goes after =: --output=-x", showing how to pass a
  // value that looks like an option.
  valueIsOption,
  unexpectedValue,
  emptyName,
  // Without a mark, since an empty argument has no name that could be shown.
  emptyArgument,
  badJobCount,
  // Unlike the job count, 0 is within the range here: helpResetGap offers it as the way to leave
  // no gap. The upper limit of 10000 is ten seconds.
  badResetGap,
  // The four family words also stand in helpIntro, in both languages, and in the English helpTo. A
  // further family has to be added to each of them.
  badFamily,
  toWithSettings,
  // One wording for two kinds of mistake: a file that is not a song, and an option that would have
  // the run write something.
  identifyTakesSongs,
  // Both conditions hold at once: nothing exists under the name, and its ending is none of the
  // three listed. The text says both, so that a mistyped option word or file name can be told from
  // either half.
  noSuchArgument,
  // The second mark is the settings file named earlier, so that the user sees which two arguments
  // collide.
  secondSettings,
  checkNeedsSettings,
  checkTakesSettings,
  // The second mark is a number, but the marks are all "%s", so counts go in as text. The English
  // wording has just a plural, which suits it because the clash needs two inputs or more.
  oneOutputManyInputs,
  standardInputTwice,
  // In place, the result and its backup take their names from the input's; standard input offers
  // none, hence the advice to give one with -o.
  standardInputUnnamed,
  standardOutputTaken,
  // The folder goes in twice, the second time behind -d, so that the line ends in an option that
  // can be copied.
  outputIsFolder,
  // The middle mark takes one of the name texts below: with a.mid, nameOutput and b.mid it reads
  // "a.mid: the output would overwrite the input b.mid". The Japanese has no blank around that
  // mark, because those names are full-width words.
  clashWithInput,  // a name the run writes, what it is, then a file it reads
  clashWithBackup,
  clashWithSettings,
  clashWithTrackFile,
  // Four marks in the order name, what it is, what the other is, the other's name: "a.mid: the
  // output would be one file with the template b.mid". The third and fourth are the other way
  // round from the first two.
  writtenTwice,    // two names the run writes that are one file
  // The backup name is the input's with its last character turned into _, so song.mid gives
  // song.mi_, but song.mi_ gives song.mi_ again. Such an input would be its own backup, and the
  // original would be lost when the result took its place.
  backupIsInput,   // in place, an input whose backup name is its own
  // Concerns a name that would be written; notRegularFile below has the shorter wording for a file
  // that is simply of the wrong kind.
  notReplaceable,  // a name the run would replace that is a device, a pipe or the like
  // The four name texts are phrases for the middle of a sentence: no line end, and in English a
  // small letter and the article, because clashWithInput and its neighbours supply none.
  nameReport,      // what a name the run writes is, in a clash's line
  nameOutput,
  nameTemplate,
  nameBackup,
  // The texts from here to outputDirUnusable share one form, the name and then the system's
  // reason, so the reason has to be taken before another call can change it.
  cannotOpen,  // what happened to a file, and the system's reason
  cannotRead,
  cannotCreate,
  // The name here is the folder and not the file that was to be made, as it is for
  // outputDirUnusable; passing the file's name would give a false sentence.
  cannotCreateIn,
  cannotWrite,
  outputDirUnusable,
  noMatch,  // what happened, without a system reason
  notRegularFile,
  // A line of its own with the file sought and then every place as one joined string.
  // listSettingsNone carries such a list too, but names no file.
  placesTried,
  noMidiFileGiven,
  noSettingsGiven,
  // The mark is the song; the text does not say which of its tracks lacks a settings file.
  trackWithoutSettings,
  // Told apart from noHeaderChunk by the first letter: this one is for data without an MThd header
  // in general, the next for data that starts with M and then goes on differently.
  notMidiFile,
  noHeaderChunk,
  // A track chunk of a Standard MIDI File states its length in a 32-bit field, so more than
  // 4294967295 bytes of events cannot be written down, however much room the disk has.
  outputTooLong,
  // The RIFF envelope has a 32-bit size of its own that covers the whole song, so this limit can
  // be passed when no track passes its own: two tracks of 3 GiB each fit their chunks, but not one
  // envelope together.
  rmidTooLong,
  // Has no mark, so it can be shown without putting a name into it.
  outOfMemory,
  // Says neither why nor whether the song was converted. When the conversion stands and just its
  // template is lacking, templateNotPlaced is the text that fits.
  templateUnwritable,
  // After a first run song.mi_ holds the original and song.mid the converted song. A second run
  // that made its backup without asking would put the converted song over the original, so the
  // line offers both ways out, renaming back and --replace-backup.
  backupExists,  // a file left as it was: the run goes on and ends with status 2
  backupFailed,
  // Two inputs can lead to one backup name, as song.mid and song.mix both give song.mi_. The line
  // does not offer --replace-backup, because that would throw away an original this same run had
  // just saved.
  backupMadeThisRun,
  replaceFailed,
  // The temporary file has to be in the input's own folder, since a rename can put a file in place
  // only within one file system.
  noTemporaryFile,
  // With -d, a/song.mid and b/song.mid would both become DIR/song.mid. Unlike outputExists this
  // text does not point to --force: replacing the file would lose the result of an earlier input.
  sameOutputName,
  outputExists,
  // Belongs to the files that are left alone and not to the errors above: the wording says that
  // there is nothing to do, not that reading failed. noTrack says the same of a song whose header
  // is there but has no track after it.
  noWholeHeader,  // nothing to convert
  noTrack,
  // Four marks: the file, its module, the evidence, then the destination. Module and evidence are
  // separate here, so the Japanese text puts the brackets round the evidence itself.
  noTableFor,  // a file left as it was for the module it was made for
  mixedSong,
  // The second mark takes the module together with its evidence, as familyAndWhy builds it. It
  // ends in a full-width bracket, which is why the Japanese has no blank before 用 there, but has
  // one after the module the settings file converts from.
  wrongSource,
  // As wrongSource, with one mark fewer: the settings come from the .trk files, so there is no
  // single settings file to name.
  wrongSourceTracks,
  inputCutShort,  // warnings about a converted file
  // Five marks: file, channel, track of the change, tick, and the track that plays. With 3, 2, 960
  // and 5, channel 3 changes its tone in track 2 at tick 960 while track 5 plays it. Since whole
  // tracks are converted in turn and not in order of time, notes of track 5 may have been matched
  // to a tone that was not sounding at that moment.
  sharedChannel,
  // Both names lead to one file, so the backup name already holds the original's data and can
  // stay; once the result takes over the input's name, the backup keeps the old contents.
  staleBackup,        // a note: the backup name was a second name of the input, and stays its backup
  placedBeforeStop,   // a note after a failure that ended a run with --jobs: a later file already in place
  // The second mark says in words what could not be kept, so it has to be a finished phrase. The
  // result itself stands, which makes this a warning.
  ownerNotKept,       // what of the input's owner and group the result could not take
  // The song has its result, yet the run counts as incomplete because something that was asked for
  // is missing.
  templateNotPlaced,  // converted, and its template could not take its name: status 2
  // The earlier input's template is kept and this one's is not written, so the first of two inputs
  // with one template name wins.
  sameTemplateName,   // converted, and its template name is an earlier input's: status 2
  ignoredFile,        // an argument passed over
  // The link and its target are one song. Converting in place under both names would feed the
  // finished result of the first conversion into a second one.
  linkSkipped,        // in place, a symbolic link whose file another name of the run converts
  // A heading in the list itself, without the program's name in front; listSettingsNone is a
  // diagnostic and has it.
  listSettingsIn,     // --list-settings: a folder, then a line per file
  listSettingsNone,
  // Eleven marks: file, findings, tones, kits, notes, then the CC, NRPN, RPN and exclusive rules,
  // voice reserve and title. Each count arrives as a phrase from the rows below, as in "a.cfg: 1
  // finding; 40 tones, 1 kit with 12 notes, 1 CC rule". The last two marks stand directly against
  // the one before and are empty when the file has neither.
  checkSettingsSummary,  // --check: a settings file's tables, after its findings
  checkTrackSummary,     // ...a track assignment file's
  // Brings its own comma, as checkTitle does, because the summary has no separator before these
  // marks; otherwise a file without them would end in loose commas.
  checkVoiceReserve,
  checkTitle,
  // The singular row holds the 1 itself and has no mark, while the plural row takes the number.
  // The pairs down to checkTracks are built alike, so the caller picks the row by the count before
  // filling it.
  checkFinding,  // a count: one, then more than one
  checkFindings,
  checkTone,
  checkTones,
  checkKit,
  checkKits,
  checkNote,
  checkNotes,
  checkCcRule,
  checkCcRules,
  checkNrpnRule,
  checkNrpnRules,
  checkRpnRule,
  checkRpnRules,
  checkExclusiveRule,
  checkExclusiveRules,
  checkTrack,
  checkTracks,
  // The second mark takes the state that a progress line would have shown, such as lineDone,
  // giving "song.mid: done". The lines that follow are indented by two blanks to stand under it.
  reportFile,  // --report: the file's line when no progress line named it
  reportSelection,
  reportRhythmSelection,
  reportEntryLine,
  // Fills the same mark as a found entry would, so a selection without a match still gets its
  // line: "  channel 3: X: no entry (left as it was)".
  reportNoEntry,
  reportNotesMapped,
  // The count comes first and then, in brackets, a description of the replacement as one string.
  reportResets,
  reportRhythmMessages,
  reportVoiceReserve,
  reportRule,
  reportTempo,
  reportTitle,
  // Turning the pedal into note lengths keeps a note-off back while the pedal is down. Most simply
  // it is written when the pedal comes up; if the track ends with the pedal still down, it is
  // written there, so that no note is left sounding. The two counts follow that order.
  reportHeldNotes,
  // A line of the report about a channel as a whole. It takes all the tracks as one joined string
  // and no tick, unlike the sharedChannel diagnostic.
  reportSharedChannel,
  reportCutShort,
  reportMergedPart,  // a rhythm part merged into channel 10, and what of it was left out
  // Channel messages act on every part that shares the channel, so a program change carried over
  // from a merged part would switch the kit for all of channel 10. The second mark lists what was
  // dropped, built from the four counts below and reportListSeparator.
  reportLeftOut,
  reportControlChanges,
  reportProgramChanges,
  reportPitchBends,
  reportChannelPressure,
  // The Japanese comma is full-width and brings its own space, so it has no blank behind it, while
  // the English one needs it.
  reportListSeparator,
  reportResetAdded,
  // The second number is a sum over all the moved events, not the length of one gap: 4 events
  // moved by 10 ticks each are 40 in all.
  reportResetGap,
  reportDrumEdits,
  // Adds just the indent and the line end to a finished text, which is why both columns are equal.
  reportWarning,
  // Stands in for an empty list, so that a file without changes is not taken for one whose report
  // is missing.
  reportNothing,
  reportAnd,
  // The mark takes the module and its evidence as one phrase, which familyAndWhy can supply.
  reportFamily,  // the module a song was made for, and the settings file --to chose
  reportSettingsChosen,
  // Message, position and track, in that order. It is a phrase without a line end, made to go into
  // the brackets of a longer text.
  evidenceAt,  // a piece of evidence: the message, where it came
  // Wraps the message alone, so it can be the first mark of evidenceAt: M for channel 10 becomes
  // "M for channel 10 at P, track 2".
  evidenceForChannel,
  evidenceBank,
  // The reason to give when no message speaks for a particular module: it takes the place of
  // evidence, so that the brackets of familyAndWhy are not left empty.
  nothingFound,
  familyAndWhy,
  // A semicolon and not a comma, because a piece of evidence from evidenceAt has commas inside it.
  familySeparator,
  // Takes every family found as one string, so with two of them it can read "mixed: GS (A); XG
  // (B)".
  familyMixed,
  familyUnknown,
  surveyKit,  // --identify --report: a channel's selections, the exclusive messages, the resets, the tables
  surveyNotes,
  surveyExclusive,
  // A kind of message and how often it came, as in "K x3". It has no line end, so several can be
  // joined into the one mark of surveyExclusive or surveyResets.
  surveyKindCount,
  surveyResets,
  // Goes after a list of resets to give their total, again with its own leading blank in English.
  surveyResetsInAll,
  // For one settings file, the selections it has no entry for and then all the selections: 3 and
  // 20 give "no entry for 3 of 20 selections". This is also the last Text, on which the check of
  // the row count below rests.
  surveyTable,
};

// A plain aggregate of pointers to string literals, which live as long as the program, so a text
// can be handed on without copying it. Each row must give both languages: a column left out would
// compile as a null pointer, and rowsInOrder() does not look at the columns.
struct MessageRow {
  // Looking a text up goes by position and does not need this field; it exists so that
  // rowsInOrder() can compare the two at build time.
  Text text;             // the row's own Text, to keep the order honest
  const char* japanese;  // UTF-8
  const char* english;   // ASCII only
};

// clang-format off
inline constexpr MessageRow messageRows[] = {
    {Text::title,
     "tonewarp " TONEWARP_VERSION " - MIDI音源相互補正ユーティリティ「TONEWARP」\n",
     "tonewarp " TONEWARP_VERSION " - convert Standard MIDI Files between sound modules\n"},
    {Text::versionLines,
     "tonewarp " TONEWARP_VERSION "\n"
     "Copyright (C) 2026 TONEWARP project\n"
     TONEWARP_LICENSE "\n",
     "tonewarp " TONEWARP_VERSION "\n"
     "Copyright (C) 2026 TONEWARP project\n"
     TONEWARP_LICENSE "\n"},
    {Text::usageLine,
     "使い方：tonewarp [オプション]... FILE.mid... [SETTINGS.cfg] [TRACKS.trk]...\n",
     "Usage: tonewarp [OPTION]... FILE.mid... [SETTINGS.cfg] [TRACKS.trk]...\n"},
    {Text::tryHelp,
     "詳しくは「tonewarp --help」で表示します。\n",
     "Try 'tonewarp --help' for more information.\n"},
    {Text::helpIntro,
     "ある音源用に作られた SMF を、別の音源で正しく鳴るように変換します。\n"
     "FILE.mid（.midi .kar .smf .rmi、* と ? のパターン、MIDI のデータを持つ\n"
     "ファイル、標準入力の -）をその場で変換し、元のファイルは名前の最後の文字を\n"
     "_ にして残します（song.mid -> song.mi_）。--new、-o、-d では別の名前に出力\n"
     "します。SETTINGS.cfg はコンフィグファイル（.cfg のない名前はライブラリの\n"
     "NAME.cfg）、TRACKS.trk はトラックごとのコンフィグファイルの指定です。\n"
     "--to=FAMILY（gs、xg、gm、gm2）ではコンフィグファイルを指定せず、曲ごとに\n"
     "判定した音源用の添付のコンフィグファイルで変換します（判定は --identify\n"
     "で表示）。\n"
     "\n",
     "Convert Standard MIDI Files made for one sound module to play right on another.\n"
     "Each FILE.mid (.midi .kar .smf .rmi, a pattern with * and ?, any file that\n"
     "holds a MIDI song, or - for standard input) is converted in place, and its\n"
     "original kept with _ as the last character of its name (song.mid -> song.mi_),\n"
     "unless --new, -o or -d is given. SETTINGS.cfg is the settings file (a name\n"
     "without .cfg is NAME.cfg of the settings library); TRACKS.trk gives a\n"
     "settings file for each track. With --to=FAMILY (gs, xg, gm, gm2) no settings\n"
     "file is given: each file is converted with the shipped one for the module it\n"
     "was made for, which --identify tells.\n"
     "\n"},
    {Text::helpTo,            "曲ごとに音源を判定して FAMILY 用に変換",
                              "convert each file for FAMILY (gs, xg, gm, gm2)"},
    {Text::helpAnySource,     "コンフィグファイルの変換元と違う音源用の曲も変換",
                              "convert songs made for another source module too"},
    {Text::helpNew,           "出力ファイル名を NEW.MID に固定",
                              "write the result to NEW.MID, not in place"},
    {Text::helpOutput,        "生成ファイル名の直接指定、- は標準出力",
                              "write the result to NAME (-: standard output)"},
    {Text::helpOutputDir,     "変換したファイルを DIR に同じ名前で出力",
                              "write each result into DIR under its own name"},
    {Text::helpForce,         "-d で DIR に既にあるファイルも置き換える",
                              "with -d, replace files that are in DIR already"},
    {Text::helpTemplate,      "コンフィグファイルのテンプレートを出力",
                              "also write a settings template, NAME.GFC"},
    {Text::helpMergeRhythm,   "全てのリズムパートを Ch.10 に統合",
                              "merge every rhythm part into channel 10"},
    {Text::helpNoMergeRhythm, "GM 音源向けでもリズムパートを統合しない",
                              "keep rhythm parts apart for a GM destination too"},
    {Text::helpBankException, "バンクセレクト例外処理をする",
                              "take bank select LSB and MSB in either order"},
    {Text::helpPedal,         "CC#64 をノートイベントに変換する",
                              "turn the sustain pedal (CC#64) into note lengths"},
    {Text::helpMacBinary,     "MacBinary ヘッダーを残しておく",
                              "keep a MacBinary header in front of the file"},
    {Text::helpAddReset,      "リセットのない曲の頭に変換先のリセットを入れる",
                              "give a song without a reset the destination's reset"},
    {Text::helpResetGap,      "リセットの後に MS ミリ秒あける（0 はしない）",
                              "leave MS milliseconds after each reset (0: none)"},
    {Text::helpKeepGoing,     "失敗・不在のファイルを飛ばして続ける（終了コード 2）",
                              "go on past a file that fails or is missing (status 2)"},
    {Text::helpQuiet,         "端末にタイトルと進行状況を出さない",
                              "show no banner and no progress on the terminal"},
    {Text::helpJobs,          "N 個のファイルを並行して変換（1 から 64）",
                              "convert up to N files at once (1 to 64)"},
    {Text::helpReplaceBackup, "既にあるバックアップを置き換えて変換",
                              "replace a backup that exists already"},
    {Text::helpDryRun,        "変換するがファイルは置かない（確認用）",
                              "convert, but place nothing: show what would happen"},
    {Text::helpReport,        "変換で変わったことをファイルごとに表示",
                              "show what each file's conversion changed"},
    {Text::helpReportJson,    "同じ内容を JSON Lines で FILE に出力",
                              "write the report as JSON Lines to FILE"},
    {Text::helpCheck,         "コンフィグファイルを調べるだけで変換しない",
                              "check the .cfg and .trk files named, convert nothing"},
    {Text::helpIdentify,      "各ファイルがどの音源用かを表示するだけ",
                              "only tell which module each file was made for"},
    {Text::helpListSettings,  "添付のコンフィグファイルの一覧を表示",
                              "list the shipped settings files and stop"},
    {Text::helpHelp,          "この説明を表示",
                              "show this help and stop"},
    {Text::helpVersion,       "バージョンを表示",
                              "show the version and stop"},
    {Text::helpEndOfOptions,  "以降の引数はすべてファイル名",
                              "end the options: every later argument is a file"},
    {Text::helpOldWord, "（%s）", " (%s)"},
    {Text::helpOldWords,
     "\n"
     "括弧内の語は「/」か「-」の後に、大文字でも小文字でも書けます（/n、-JV）。\n",
     "\n"
     "The words in brackets do the same after / or -, in any case (/n, -JV).\n"},
    {Text::helpEnvironment,
     "\n"
     "環境変数：SMF_CONFIG コンフィグファイル、SMF_NEWMIDDIR NEW.MID の出力先、\n"
     "TONEWARP_SETTINGS_DIR コンフィグファイルの置き場所。LC_ALL、LC_MESSAGES、\n"
     "LANG（と LANGUAGE）が ja で始まると日本語、それ以外は英語で表示します。\n",
     "\n"
     "Environment: SMF_CONFIG the settings file when none is given, SMF_NEWMIDDIR\n"
     "the folder of NEW.MID, TONEWARP_SETTINGS_DIR the library of settings files;\n"
     "LC_ALL, LC_MESSAGES or LANG (then LANGUAGE) ja... for Japanese, else English.\n"},
    {Text::helpExitStatus,
     "終了コード：0 すべて変換、1 使い方の誤りかエラーで中止、\n"
     "2 変換しなかったファイルあり（--keep-going で失敗したファイルや\n"
     "見つからない名前を含む）\n",
     "Exit status: 0 every file converted, 1 a usage error or the run stopped at an\n"
     "error, 2 some files were left as they were (or failed or were not found, with\n"
     "--keep-going).\n"},

    {Text::lineConverting, "変換中",             "converting"},
    {Text::lineDone,       "コンバート終了",     "done"},
    {Text::lineFailed,     "失敗しました",       "failed"},
    {Text::lineLeft,       "元のまま残しました", "left as it was"},
    {Text::lineDoneWith,     "（%s：%s）",                        " with %s (%s)"},
    {Text::lineAlreadyMade,  "%s 用のため変換しません（%s）",     "already made for %s (%s)"},
    {Text::lineCopiedAsMade, "%s 用のためそのままコピーしました（%s）", "copied as it was, made for %s already (%s)"},

    {Text::unknownOption,
     "tonewarp: %s: そのようなオプションはありません\n",
     "tonewarp: %s: unknown option\n"},
    {Text::gluedNameNotMidi,
     "tonewarp: %s: そのようなオプションはありません（出力ファイル名 %s には --output=%s と書いてください）\n",
     "tonewarp: %s: unknown option (for the output name %s, write --output=%s)\n"},
    {Text::longOptionWithOneDash,
     "tonewarp: %s: そのようなオプションはありません（%s のことですか）\n",
     "tonewarp: %s: unknown option (did you mean %s?)\n"},
    {Text::ambiguousOption,
     "tonewarp: %s: どのオプションか決まりません（%s）\n",
     "tonewarp: %s: ambiguous option (%s)\n"},
    {Text::missingValue,
     "tonewarp: %s: 値が必要です\n",
     "tonewarp: %s: needs a value\n"},
    {Text::valueIsOption,
     "tonewarp: %s: 値が必要ですが %s はオプションです（- で始まる値は %s=%s と書きます）\n",
     "tonewarp: %s: needs a value, and %s is an option (a value that begins with - goes after =: %s=%s)\n"},
    {Text::unexpectedValue,
     "tonewarp: %s: 値はとりません\n",
     "tonewarp: %s: takes no value\n"},
    {Text::emptyName,
     "tonewarp: %s: 名前が空です\n",
     "tonewarp: %s: the name is empty\n"},
    {Text::emptyArgument,
     "tonewarp: 空の引数はファイル名になりません\n",
     "tonewarp: an empty argument names no file\n"},
    {Text::badJobCount,
     "tonewarp: %s: ジョブ数は 1 から 64 で指定してください\n",
     "tonewarp: %s: the number of jobs must be 1 to 64\n"},
    {Text::badResetGap,
     "tonewarp: %s: ミリ秒数は 0 から 10000 で指定してください\n",
     "tonewarp: %s: the milliseconds must be 0 to 10000\n"},
    {Text::badFamily,
     "tonewarp: %s: 音源の種類は gs、xg、gm、gm2 のどれかです\n",
     "tonewarp: %s: the module family must be gs, xg, gm or gm2\n"},
    {Text::toWithSettings,
     "tonewarp: %s: --to はファイルごとにコンフィグファイルを選ぶため、コンフィグファイルは指定できません\n",
     "tonewarp: %s: a settings file with --to, which chooses one for each file\n"},
    {Text::identifyTakesSongs,
     "tonewarp: %s: --identify は MIDI ファイルを読むだけで、何も書きません\n",
     "tonewarp: %s: --identify reads MIDI files only, and writes nothing\n"},
    {Text::noSuchArgument,
     "tonewarp: %s: そのようなファイルはなく、MIDI・コンフィグ・トラックファイルの名前（.mid、.cfg、.trk）でもありません\n",
     "tonewarp: %s: no such file, and no MIDI, settings or track file name (.mid, .cfg, .trk)\n"},
    {Text::secondSettings,
     "tonewarp: %s: 2 つ目のコンフィグファイルです（1 つ目は %s）\n",
     "tonewarp: %s: a second settings file (the first is %s)\n"},
    {Text::checkNeedsSettings,
     "tonewarp: --check: 調べるコンフィグファイル・トラックファイル（.cfg、.trk）の指定がありません\n",
     "tonewarp: --check: no settings or track file (.cfg, .trk) named\n"},
    {Text::checkTakesSettings,
     "tonewarp: %s: --check で調べられるのはコンフィグファイルとトラックファイル（.cfg、.trk）だけです\n",
     "tonewarp: %s: --check reads settings and track files (.cfg, .trk) only\n"},
    {Text::oneOutputManyInputs,
     "tonewarp: %s: %s 個の入力に出力ファイル名が 1 つです（ファイルごとに出力するには -d DIR）\n",
     "tonewarp: %s: one output name for %s inputs (-d DIR writes each into DIR)\n"},
    {Text::standardInputTwice,
     "tonewarp: -: 標準入力が 2 回指定されています\n",
     "tonewarp: -: standard input is named twice\n"},
    {Text::standardInputUnnamed,
     "tonewarp: %s: 標準入力には名前がないため使えません（-o NAME を使ってください）\n",
     "tonewarp: %s: standard input has no name to go by (give -o NAME)\n"},
    {Text::standardOutputTaken,
     "tonewarp: %s: 標準出力には変換したデータを出力します\n",
     "tonewarp: %s: standard output carries the converted song\n"},
    {Text::outputIsFolder,
     "tonewarp: %s: フォルダーです（中に出力するには -d %s）\n",
     "tonewarp: %s: is a folder (-d %s writes into it)\n"},

    {Text::clashWithInput,
     "tonewarp: %s: %sが入力ファイル %s を上書きします\n",
     "tonewarp: %s: %s would overwrite the input %s\n"},
    {Text::clashWithBackup,
     "tonewarp: %s: %sがバックアップ %s を上書きします\n",
     "tonewarp: %s: %s would overwrite the backup %s\n"},
    {Text::clashWithSettings,
     "tonewarp: %s: %sがコンフィグファイル %s を上書きします\n",
     "tonewarp: %s: %s would overwrite the settings file %s\n"},
    {Text::clashWithTrackFile,
     "tonewarp: %s: %sがトラックファイル %s を上書きします\n",
     "tonewarp: %s: %s would overwrite the track file %s\n"},
    {Text::writtenTwice,
     "tonewarp: %s: %sが%s %s と同じファイルになります\n",
     "tonewarp: %s: %s would be one file with %s %s\n"},
    {Text::backupIsInput,
     "tonewarp: %s: その場で変換するとバックアップが同じ名前になります（-o か -d で別の名前に出力してください）\n",
     "tonewarp: %s: in place its backup would take its own name (write the result elsewhere with -o or -d)\n"},
    {Text::notReplaceable,
     "tonewarp: %s: 通常のファイルではないため、変換したファイルで置き換えられません\n",
     "tonewarp: %s: not a regular file, which the run would replace\n"},
    {Text::nameReport,   "レポートファイル", "the JSON report"},
    {Text::nameOutput,   "出力ファイル",     "the output"},
    {Text::nameTemplate, "テンプレート",     "the template"},
    {Text::nameBackup,   "バックアップ",     "the backup"},

    {Text::cannotOpen,        "tonewarp: %s: 開けません：%s\n",       "tonewarp: %s: cannot open: %s\n"},
    {Text::cannotRead,        "tonewarp: %s: 読めません：%s\n",       "tonewarp: %s: cannot read: %s\n"},
    {Text::cannotCreate,      "tonewarp: %s: 作れません：%s\n",       "tonewarp: %s: cannot create: %s\n"},
    {Text::cannotCreateIn,
     "tonewarp: %s: このフォルダーにファイルを作れません：%s\n",
     "tonewarp: %s: cannot create a file in this folder: %s\n"},
    {Text::cannotWrite,       "tonewarp: %s: 書き込めません：%s\n",   "tonewarp: %s: cannot write: %s\n"},
    {Text::outputDirUnusable,
     "tonewarp: %s: このフォルダーには出力できません：%s\n",
     "tonewarp: %s: cannot write into this folder: %s\n"},
    {Text::noMatch,
     "tonewarp: %s: 一致するファイルがありません\n",
     "tonewarp: %s: no file matches\n"},
    {Text::notRegularFile,
     "tonewarp: %s: 通常のファイルではありません\n",
     "tonewarp: %s: not a regular file\n"},
    {Text::placesTried,
     "tonewarp: %s: 探した場所：%s\n",
     "tonewarp: %s: looked for in: %s\n"},
    {Text::noMidiFileGiven,
     "tonewarp: MIDI ファイルの指定がありません（FILE.mid、標準入力は -）\n",
     "tonewarp: no MIDI file given (FILE.mid, or - for standard input)\n"},
    {Text::noSettingsGiven,
     "tonewarp: コンフィグファイルの指定がありません（SETTINGS.cfg、SMF_CONFIG、.trk）\n",
     "tonewarp: no settings file given (SETTINGS.cfg, SMF_CONFIG or a .trk file)\n"},
    {Text::trackWithoutSettings,
     "tonewarp: %s: トラックに .trk ファイルのコンフィグファイルの割り当てがありません\n",
     "tonewarp: %s: a track has no settings file in the .trk files\n"},
    {Text::notMidiFile,
     "tonewarp: %s: MIDI ファイルではありません（MThd ヘッダーがありません）\n",
     "tonewarp: %s: not a MIDI file (no MThd header)\n"},
    {Text::noHeaderChunk,
     "tonewarp: %s: MIDI ファイルではありません（M で始まりますが MThd ではありません）\n",
     "tonewarp: %s: not a MIDI file (it begins with M, but not with MThd)\n"},
    {Text::outputTooLong,
     "tonewarp: %s: 書き込めません：トラックが 4 GiB を超えます\n",
     "tonewarp: %s: cannot write: a track grows past 4 GiB\n"},
    {Text::rmidTooLong,
     "tonewarp: %s: 書き込めません：曲が RMID の 4 GiB に収まりません\n",
     "tonewarp: %s: cannot write: the song grows past the 4 GiB its RMID envelope holds\n"},
    {Text::outOfMemory,
     "tonewarp: メモリが足りません\n",
     "tonewarp: out of memory\n"},
    {Text::templateUnwritable,
     "tonewarp: %s: テンプレートファイルを書けません\n",
     "tonewarp: %s: cannot write the template\n"},

    {Text::backupExists,
     "tonewarp: %s: 元のまま残しました：バックアップ %s が既にあります（元に戻すには元の名前に戻し、"
     "置き換えるには --replace-backup）\n",
     "tonewarp: %s: left as it was: its backup %s exists already (rename it back to restore the original; "
     "--replace-backup replaces it)\n"},
    {Text::backupFailed,
     "tonewarp: %s: 元のまま残しました：バックアップ %s を作れません：%s\n",
     "tonewarp: %s: left as it was: its backup %s cannot be made: %s\n"},
    {Text::backupMadeThisRun,
     "tonewarp: %s: 元のまま残しました：バックアップ %s はこの実行で作ったものです\n",
     "tonewarp: %s: left as it was: its backup %s was made by this run\n"},
    {Text::replaceFailed,
     "tonewarp: %s: 元のまま残しました：変換後のファイルで置き換えられません：%s\n",
     "tonewarp: %s: left as it was: the converted file cannot take its place: %s\n"},
    {Text::noTemporaryFile,
     "tonewarp: %s: 元のまま残しました：同じフォルダーに一時ファイルを作れません：%s\n",
     "tonewarp: %s: left as it was: no temporary file can be made in its folder: %s\n"},
    {Text::sameOutputName,
     "tonewarp: %s: 元のまま残しました：出力 %s は前の入力から書いたものです\n",
     "tonewarp: %s: left as it was: its output %s was written from an earlier input\n"},
    {Text::outputExists,
     "tonewarp: %s: 元のまま残しました：%s が既にあります（置き換えるには --force）\n",
     "tonewarp: %s: left as it was: %s exists already (give --force to replace it)\n"},
    {Text::noWholeHeader,
     "tonewarp: %s: 元のまま残しました：ヘッダーチャンクが揃っていないため、変換するものがありません\n",
     "tonewarp: %s: left as it was: it holds no whole header chunk, so there is nothing to convert\n"},
    {Text::noTrack,
     "tonewarp: %s: 元のまま残しました：トラックがないため、変換するものがありません\n",
     "tonewarp: %s: left as it was: it holds no track, so there is nothing to convert\n"},
    {Text::noTableFor,
     "tonewarp: %s: 元のまま残しました：%s 用（%s）で、%s 用に変換する添付のコンフィグファイルはありません\n",
     "tonewarp: %s: left as it was: made for %s (%s), and no shipped settings file converts that to %s\n"},
    {Text::mixedSong,
     "tonewarp: %s: 元のまま残しました：複数の音源用のため（%s）、合うコンフィグファイルはありません\n",
     "tonewarp: %s: left as it was: made for more than one module (%s), so no settings file fits it\n"},
    {Text::wrongSource,
     "tonewarp: %s: 元のまま残しました：%s用ですが、%s は %s 用の曲を変換します（それでも変換するには --any-source）\n",
     "tonewarp: %s: left as it was: made for %s, but %s converts songs made for %s (--any-source converts it anyway)\n"},
    {Text::wrongSourceTracks,
     "tonewarp: %s: 元のまま残しました：%s用ですが、.trk のコンフィグファイルは %s 用の曲を変換します（それでも変換するには --any-source）\n",
     "tonewarp: %s: left as it was: made for %s, but the settings files of the .trk files convert songs made for %s (--any-source converts it anyway)\n"},
    {Text::inputCutShort,
     "tonewarp: %s: 警告：トラック %s の途中で切れているため、そこまでを変換しました\n",
     "tonewarp: %s: warning: it breaks off inside track %s; converted as far as it goes\n"},
    {Text::sharedChannel,
     "tonewarp: %s: 警告：Ch.%s の音色がトラック %s の %s ティックで変わり、そのチャンネルをトラック %s "
     "が鳴らしています。トラックは順に変換されるため、そのパートを確かめてください（ノートが別の音色用に"
     "変換されたかもしれません）\n",
     "tonewarp: %s: warning: channel %s changes its tone in track %s at tick %s while track %s plays it; "
     "tracks are converted one after the other, so check that part: some notes may be converted for another "
     "tone\n"},
    {Text::staleBackup,
     "tonewarp: %s: 注意：バックアップ %s は中断された実行が残した同じファイルの別名でした。そのままバックアップとして使います\n",
     "tonewarp: %s: note: its backup %s was a second name of the same file, left by an interrupted run; it stays "
     "the backup\n"},
    {Text::placedBeforeStop,
     "tonewarp: %s: 注意：実行が止まる前に変換を終えていたため、結果は %s にあります\n",
     "tonewarp: %s: note: converted before the run stopped; the result is %s\n"},
    {Text::ownerNotKept,
     "tonewarp: %s: 警告：変換したファイルは元の所有者とグループ（%s）を保てませんでした\n",
     "tonewarp: %s: warning: the converted file could not keep the original's owner and group (%s)\n"},
    {Text::templateNotPlaced,
     "tonewarp: %s: 警告：変換しましたが、テンプレート %s を書けません：%s\n",
     "tonewarp: %s: warning: converted, but its template %s cannot be written: %s\n"},
    {Text::sameTemplateName,
     "tonewarp: %s: 警告：テンプレートなしで変換しました：%s は前の入力のテンプレートです\n",
     "tonewarp: %s: warning: converted without a template: %s is the template of an earlier input\n"},
    {Text::ignoredFile,
     "tonewarp: %s: 無視します：MIDI・コンフィグ・トラックファイルではありません\n",
     "tonewarp: %s: ignored: not a MIDI, settings or track file\n"},
    {Text::linkSkipped,
     "tonewarp: %s: 飛ばします：この実行で変換する %s へのシンボリックリンクです\n",
     "tonewarp: %s: skipped: a symbolic link to %s, which the run converts under that name\n"},

    {Text::listSettingsIn,   "%s のコンフィグファイル：\n",  "Settings files in %s:\n"},
    {Text::listSettingsNone,
     "tonewarp: コンフィグファイルのライブラリが見つかりません（探した場所：%s）\n",
     "tonewarp: no settings library found (looked for in: %s)\n"},
    {Text::checkSettingsSummary,
     "%s：%s；%s、%s（%s）、%s、%s、%s、%s%s%s\n",
     "%s: %s; %s, %s with %s, %s, %s, %s, %s%s%s\n"},
    {Text::checkTrackSummary,   "%s：%s；%s\n",       "%s: %s; %s\n"},
    {Text::checkVoiceReserve,   "、ボイスリザーブ",   ", a voice reserve"},
    {Text::checkTitle,          "、タイトル",         ", a title"},
    {Text::checkFinding,        "指摘 1 件",          "1 finding"},
    {Text::checkFindings,       "指摘 %s 件",         "%s findings"},
    {Text::checkTone,           "音色 1",             "1 tone"},
    {Text::checkTones,          "音色 %s",            "%s tones"},
    {Text::checkKit,            "ドラムキット 1",     "1 kit"},
    {Text::checkKits,           "ドラムキット %s",    "%s kits"},
    {Text::checkNote,           "ノート 1",           "1 note"},
    {Text::checkNotes,          "ノート %s",          "%s notes"},
    {Text::checkCcRule,         "CC ルール 1",        "1 CC rule"},
    {Text::checkCcRules,        "CC ルール %s",       "%s CC rules"},
    {Text::checkNrpnRule,       "NRPN ルール 1",      "1 NRPN rule"},
    {Text::checkNrpnRules,      "NRPN ルール %s",     "%s NRPN rules"},
    {Text::checkRpnRule,        "RPN ルール 1",       "1 RPN rule"},
    {Text::checkRpnRules,       "RPN ルール %s",      "%s RPN rules"},
    {Text::checkExclusiveRule,  "エクスクルーシブルール 1",  "1 exclusive rule"},
    {Text::checkExclusiveRules, "エクスクルーシブルール %s", "%s exclusive rules"},
    {Text::checkTrack,          "トラック 1",         "1 track"},
    {Text::checkTracks,         "トラック %s",        "%s tracks"},

    {Text::reportFile,            "%s %s\n",                         "%s: %s\n"},
    {Text::reportSelection,       "  Ch.%s：%s\n",                   "  channel %s: %s\n"},
    {Text::reportRhythmSelection, "  Ch.%s（リズムパート）：%s\n",   "  channel %s (rhythm part): %s\n"},
    {Text::reportEntryLine,       "（%s 行目）",                     " (line %s)"},
    {Text::reportNoEntry,         "%s：該当なし（そのまま）",        "%s: no entry (left as it was)"},
    {Text::reportNotesMapped,     "  ドラムノートマップで変えたノート：%s\n", "  notes moved by a drum note map: %s\n"},
    {Text::reportResets,          "  リセットの置き換え：%s 回（%s）\n",      "  resets replaced: %s (%s)\n"},
    {Text::reportRhythmMessages,  "  リズムパートのメッセージ：%s\n",         "  rhythm part messages: %s\n"},
    {Text::reportVoiceReserve,    "  ボイスリザーブの置き換え：%s\n",         "  voice reserve messages replaced: %s\n"},
    {Text::reportRule,            "  [EXCLUSIVE] %s 行目のルール：%s 回\n",   "  [EXCLUSIVE] rule of line %s: %s times\n"},
    {Text::reportTempo,           "  テンポの変更：%s\n",                     "  tempo events changed: %s\n"},
    {Text::reportTitle,           "  タイトルの置き換え：%s\n",               "  title replaced: %s\n"},
    {Text::reportHeldNotes,
     "  保留したノートオフ：ペダルを離して %s、トラックの終わりで %s\n",
     "  held note-offs written: %s at a pedal release, %s at a track end\n"},
    {Text::reportSharedChannel,   "  警告：Ch.%s がトラック %s で使われています\n",
                                  "  warning: channel %s carries messages in tracks %s\n"},
    {Text::reportCutShort,        "  警告：入力がトラック %s の途中で切れています\n",
                                  "  warning: the input was cut short inside track %s\n"},
    {Text::reportMergedPart,      "  Ch.%s を Ch.10 に統合：ノート %s\n", "  channel %s merged into channel 10: %s notes\n"},
    {Text::reportLeftOut,         "  Ch.%s の統合で除いたメッセージ：%s\n", "  channel %s, left out of the merge: %s\n"},
    {Text::reportControlChanges,  "コントロールチェンジ %s",          "%s control changes"},
    {Text::reportProgramChanges,  "プログラムチェンジ %s",            "%s program changes"},
    {Text::reportPitchBends,      "ピッチベンド %s",                  "%s pitch bends"},
    {Text::reportChannelPressure, "チャンネルプレッシャー %s",        "%s channel pressure"},
    {Text::reportListSeparator,   "、",                               ", "},
    {Text::reportResetAdded,      "  リセットの追加：%s（曲の頭）\n",  "  reset added at the start: %s\n"},
    {Text::reportResetGap,        "  リセットの後に動かしたイベント：%s、計 %s ティック\n",
                                  "  events moved after a reset: %s, by %s ticks in all\n"},
    {Text::reportDrumEdits,       "  ノートに合わせたドラム音色の設定：%s\n",
                                  "  drum instrument edits moved with their notes: %s\n"},
    {Text::reportWarning,         "  %s\n",                          "  %s\n"},
    {Text::reportNothing,         "  変更なし\n",                    "  nothing changed\n"},
    {Text::reportAnd,             "%s と %s",                        "%s and %s"},
    {Text::reportFamily,          "  音源：%s\n",                   "  made for: %s\n"},
    {Text::reportSettingsChosen,  "  コンフィグファイル：%s\n",     "  settings: %s\n"},
    {Text::evidenceAt,            "%s、%s、トラック %s",             "%s at %s, track %s"},
    {Text::evidenceForChannel,    "%s・Ch.%s",                       "%s for channel %s"},
    {Text::evidenceBank,          "バンク MSB %s・Ch.%s",            "bank MSB %s on channel %s"},
    {Text::nothingFound,          "他の音源に特有のメッセージはありません", "nothing of another module found"},
    {Text::familyAndWhy,          "%s（%s）",                        "%s (%s)"},
    {Text::familySeparator,       "；",                              "; "},
    {Text::familyMixed,           "複数の音源：%s",                  "mixed: %s"},
    {Text::familyUnknown,         "不明（MIDI ファイルではありません）", "unknown (not a MIDI file)"},
    {Text::surveyKit,             "%s（ドラム）",                    "%s (kit)"},
    {Text::surveyNotes,           "ノート %s",                       "%s notes"},
    {Text::surveyExclusive,       "  エクスクルーシブメッセージ：%s\n", "  exclusive messages: %s\n"},
    {Text::surveyKindCount,       "%s ×%s",                          "%s x%s"},
    {Text::surveyResets,          "  リセット：%s\n",               "  resets: %s\n"},
    {Text::surveyResetsInAll,     "（全部で %s）",                   " (%s in all)"},
    {Text::surveyTable,           "  %s：該当なし %s（選択 %s のうち）\n", "  %s: no entry for %s of %s selections\n"},
};
// clang-format on

inline constexpr std::size_t textCount = sizeof messageRows / sizeof messageRows[0];

// Walks the rows at build time and compares each row's Text with its index. A row that is swapped,
// doubled or left out in the middle shows at the first place where the two part: without the row
// of usageLine, index 2 would hold tryHelp, whose value is 3.
constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < textCount; ++i) {
    // An enum class does not turn into a number by itself, hence the cast; without it the
    // comparison would not compile.
    if (static_cast<std::size_t>(messageRows[i].text) != i) return false;
  }
  // Reached as well when rows are missing at the end, since the loop runs over the rows that
  // exist. That case is left to the count below.
  return true;
}
// A wrong order would otherwise show one text in place of another, with marks that do not match
// the names given, and no compiler message.
static_assert(rowsInOrder(), "every Text has its row, in the order of the enum");
// Catches rows missing at the end: values start at 0, so the last one plus 1 is the number of
// texts, 185 + 1 = 186. It holds only while surveyTable is the last enumerator; a text added after
// it has to be named here instead, or a forgotten row for it would pass both checks.
static_assert(textCount == static_cast<std::size_t>(Text::surveyTable) + 1);

}  // namespace tonewarp
