// tests/driver/module_choice_test.cpp
// Through the program, with the shipped settings library: --to over a folder
// of songs made for different modules (each converted with its own table,
// the one made for the destination left alone, the console in input order,
// with --jobs too), a second run that changes nothing and says why; the
// refusal of a settings file a song contradicts, and --any-source; and
// --identify, its lines and its JSON records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/run_program.h"
#include "driver/terminal_screen.h"
#include "io/whole_file.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

using json = nlohmann::json;

// Expected messages are built from the program's own texts, so a new wording does not break these
// tests, while a wrong choice of text or of the names in it does. The marks are filled in order.
std::string en(Text text, const std::vector<std::string>& marks = {}) {
  return formatText(consoleText(ConsoleLanguage::english, text), marks);
}

// LANG must stay the first entry: ASettingsFileRefusesTheSongsItWasNotMadeFor replaces front() to
// run in Japanese. The settings folder is the one in the source tree, so these tests depend on the
// shipped tables.
const std::vector<std::string> environment = {"LANG=en_US.UTF-8", "PATH=/usr/bin:/bin",
                                              "TONEWARP_SETTINGS_DIR=" TONEWARP_SOURCE_DIR "/cfg"};

// Events with delta time 0; each song plays a melody part and channel 10.
const Bytes gsReset = hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7");
// After the delta time and F0 comes the length of what follows, F7 included: here 08 for the bytes
// from 43 to F7. A change to a message has to keep that count right.
const Bytes xgOn = hex("00 F0 08 43 10 4C 00 00 7E 00 F7");
const Bytes gmOn = hex("00 F0 05 7E 7F 09 01 F7");
// This differs from gmOn in one byte, 03 for 01, so the detection has to read that far to tell the
// two apart.
const Bytes gm2On = hex("00 F0 05 7E 7F 09 03 F7");
const Bytes korgMode = hex("00 F0 07 42 30 36 4E 04 00 F7");
// The byte before F7 is a checksum that brings the address and data to a multiple of 128: 7F + 00
// + 00 + 01 is already 128, so it is 00.
const Bytes model16 = hex("00 F0 0A 41 10 16 12 7F 00 00 01 00 F7");
// Bank MSB 127 and then program 0, both on channel 3. There is no exclusive message, so a song
// that starts with this can be recognised by its bank alone.
const Bytes xgBank127OnChannel3 = hex("00 B2 00 7F  00 C2 00");
// Channel 1 gets bank MSB 0, program 16 and one note; channel 10 gets one note and no program
// change. Both notes end after 96 ticks (60 hex). The reports expected from --identify follow from
// these events.
const Bytes music = hex("00 B0 00 00  00 C0 10  00 90 3C 40  00 99 24 40  60 80 3C 00  00 89 24 00");

// `start` comes ahead of the music at tick 0, so evidence found in it is reported at 0:00.000 in
// track 1. An empty `start` gives a song without any reset.
Bytes songWith(const Bytes& start) { return smfFile({start + music + hex("00 FF 2F 00")}); }

struct Song {
  const char* name;
  Bytes bytes;
  const char* table;  // what --to xg converts it with; "" made for XG, null: left
};

// The leading letters put the names in the order of this list, which the expected screens and the
// record numbers in the --identify test rely on. A new song needs a name that sorts into its
// place.
std::vector<Song> mixedFolder() {
  return {
      {"a_gs.mid", songWith(gsReset), "gs2xg.cfg"},       {"b_xg.mid", songWith(xgOn), ""},
      {"c_gm.mid", songWith(gmOn), "gm2xg.cfg"},          {"d_gm2.mid", songWith(gm2On), "gm2toxg.cfg"},
      {"e_korg.mid", songWith(korgMode), "korg2xg.cfg"},  {"f_plain.mid", songWith({}), "gm2xg.cfg"},
      {"g_mixed.mid", songWith(gsReset + xgOn), nullptr}, {"h_model16.mid", songWith(model16), nullptr},
  };
}

// The program works inside `dir`, so the arguments and the messages hold bare file names. With
// `terminal` the tests read the whole screen from `out`; without it they find the warnings in
// `err`.
e2e::ProgramRun run(const std::string& dir, const std::vector<std::string>& arguments,
                    bool terminal = false) {
  e2e::RunOptions options;
  options.workDir = dir;
  options.environment = e2e::withSanitizerOptions(environment);
  if (terminal) options.console = e2e::Console::terminal;
  return e2e::runProgram(arguments, options);
}

// The song as the program converts it with `table` given by name.
Bytes convertedWith(const Bytes& song, const std::string& table) {
  // The reference is made in a folder of its own by the same program with the table named
  // outright. Comparing with it tests which table was chosen, not whether the conversion itself is
  // right.
  TempDir dir;
  writeFile(dir.file("in.mid"), song);
  const e2e::ProgramRun got = run(dir.path(), {"in.mid", table, "-o", "out.mid"});
  EXPECT_EQ(got.exitStatus, 0) << got.err;
  return readFile(dir.file("out.mid"));
}

// What a terminal shows of a --to xg run over mixedFolder(), in place.
const std::string toXgScreen =
    en(Text::title) + "a_gs.mid: done with gs2xg.cfg (GS reset at 0:00.000, track 1)\n" +
    "b_xg.mid: already made for XG (XG System On at 0:00.000, track 1)\n" +
    "c_gm.mid: done with gm2xg.cfg (GM System On at 0:00.000, track 1)\n" +
    "d_gm2.mid: done with gm2toxg.cfg (GM2 System On at 0:00.000, track 1)\n" +
    "e_korg.mid: done with korg2xg.cfg (maker-42 mode change at 0:00.000, track 1)\n" +
    "f_plain.mid: done with gm2xg.cfg (nothing of another module found)\n" + "g_mixed.mid: left as it was\n" +
    en(Text::mixedSong,
       {"g_mixed.mid", "GS (GS reset at 0:00.000, track 1); XG (XG System On at 0:00.000, track 1)"}) +
    "h_model16.mid: left as it was\n" +
    en(Text::noTableFor,
       {"h_model16.mid", "maker 41 model 16h", "maker-41 model-16h data set at 0:00.000, track 1", "XG"});

TEST(ModuleChoice, ToConvertsEachSongWithTheTableOfItsModule) {
  const std::vector<Song> songs = mixedFolder();
  // The same screen is expected from one job and from four, so the order of the lines may not
  // depend on which song is finished first.
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    // The songs are converted in place, so the second pass needs a new folder with the originals.
    TempDir dir;
    for (const Song& s : songs) writeFile(dir.file(s.name), s.bytes);
    const e2e::ProgramRun got = run(dir.path(), {"--to", "xg", "*.mid", "-j", jobs}, true);
    EXPECT_EQ(got.exitStatus, 2);  // the two songs no table converts
    EXPECT_EQ(screenText(got.out), screenText(toXgScreen));
    for (const Song& s : songs) {
      SCOPED_TRACE(s.name);
      std::string backup = s.name;
      // A backup has the song's name with its last letter replaced: a_gs.mid is kept as a_gs.mi_.
      backup.back() = '_';
      // The null test must come first, since a std::string cannot be made from a null pointer.
      // Both null and "" mean that the file keeps its bytes and gets no backup.
      if (s.table == nullptr || std::string(s.table).empty()) {
        EXPECT_EQ(readFile(dir.file(s.name)), s.bytes);
        EXPECT_FALSE(fileExists(dir.file(backup)));
      } else {
        EXPECT_EQ(readFile(dir.file(s.name)), convertedWith(s.bytes, s.table));
        // The backup has to hold the song as it was before the conversion, byte for byte.
        EXPECT_EQ(readFile(dir.file(backup)), s.bytes);
      }
    }

    // A second run changes nothing. The songs whose resets were replaced are
    // made for XG now; the maker-42 mode change stays as it was (the
    // converter replaces GS, XG and GM resets only), and a song without a
    // reset has none after either, so those two are converted again and
    // left by their backups.
    const std::map<std::string, Bytes> before = e2e::filesUnder(dir.path());
    // The destination is written as --to=XG this time, so the joined form and capital letters are
    // tested as well.
    const e2e::ProgramRun again = run(dir.path(), {"--to=XG", "*.mid", "-j", jobs}, true);
    // The status is 2 again, now for four songs: the two that no table converts and the two
    // stopped by their backups.
    EXPECT_EQ(again.exitStatus, 2);
    // Both names and contents are compared, so a leftover or additional file would fail here too.
    EXPECT_EQ(e2e::filesUnder(dir.path()), before);
    const std::string screen = screenText(again.out);
    for (const char* name : {"a_gs.mid", "b_xg.mid", "c_gm.mid", "d_gm2.mid"}) {
      EXPECT_TRUE(e2e::contains(
          screen, std::string(name) + ": already made for XG (XG System On at 0:00.000, track 1)\n"))
          << screen;
    }
    for (const char* name : {"e_korg.mid", "f_plain.mid"}) {
      std::string backup = name;
      backup.back() = '_';
      EXPECT_TRUE(e2e::contains(screen, en(Text::backupExists, {name, backup}))) << screen;
    }
  }
}

TEST(ModuleChoice, ToCopiesASongMadeForTheDestinationAsItIs) {
  TempDir dir;
  const Bytes xg = songWith(xgOn), gs = songWith(gsReset);
  writeFile(dir.file("xg.mid"), xg);
  writeFile(dir.file("gs.mid"), gs);
  // The folder has to be there for the files read back from it below, so a failure stops the test
  // at this point.
  ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  const e2e::ProgramRun got = run(dir.path(), {"--to", "xg", "xg.mid", "gs.mid", "-d", "out"}, true);
  // A song already made for the destination counts as a success, so the status is 0 and not 2.
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_EQ(screenText(got.out), screenText(en(Text::title) +
                                            "xg.mid: copied as it was, made for XG already (XG System On at "
                                            "0:00.000, track 1)\n" +
                                            "gs.mid: done with gs2xg.cfg (GS reset at 0:00.000, track 1)\n"));
  // With an output folder the song is copied rather than skipped, so that the folder holds the
  // complete set.
  EXPECT_EQ(readFile(dir.file("out/xg.mid")), xg);
  EXPECT_EQ(readFile(dir.file("out/gs.mid")), convertedWith(gs, "gs2xg.cfg"));
  EXPECT_EQ(readFile(dir.file("xg.mid")), xg);

  // Standard input to standard output, and the report of each.
  e2e::RunOptions options;
  options.workDir = dir.path();
  options.environment = e2e::withSanitizerOptions(environment);
  // run() has no way to set standard input, so the options are put together here by hand.
  options.inputFile = dir.file("xg.mid");
  // Standard output carries the song itself in this run, so the report has to go to a file.
  const e2e::ProgramRun piped = e2e::runProgram({"--to", "xg", "-", "--report-json=report.json"}, options);
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_EQ(bytesOf(piped.out), xg);
  const json record = json::parse(e2e::readText(dir.file("report.json")));
  EXPECT_EQ(record["code"], "already_made");
  EXPECT_EQ(record["family"], "xg");
  // No table was used, and the record says so with a null instead of leaving a name there.
  EXPECT_EQ(record["settings"], nullptr);
  const e2e::ProgramRun converted =
      run(dir.path(), {"--to", "gm", "gs.mid", "-o", "gm.mid", "--report-json=-"});
  EXPECT_EQ(converted.exitStatus, 0) << converted.err;
  const json gsRecord = json::parse(converted.out);
  EXPECT_EQ(gsRecord["code"], "converted");
  EXPECT_EQ(gsRecord["family"], "gs");
  // The table follows from both ends, the family found in the song and the destination asked for:
  // gs and gm give gs2gm.cfg.
  EXPECT_EQ(gsRecord["settings"], "gs2gm.cfg");
  // The comparison is between parsed values, so spacing and the order of the keys do not matter.
  // Tracks count from 1 and ticks from 0.
  EXPECT_EQ(gsRecord["evidence"], json::parse(R"([{"family":"gs","message":"gs-reset","track":1,"tick":0,
                                                   "seconds":0.0}])"));
}

// A song larger than what is read into memory is mapped for its detection
// and converted as a stream from its name: the same bytes as the same song
// read whole from standard input, and with --to a copy of it as it is.
TEST(ModuleChoice, ASongAboveTheInMemoryLimitIsStreamed) {
  Bytes notes;
  // Eight bytes: a note on at once and its note off 16 ticks later. They are repeated until the
  // notes alone exceed the limit, so both songs do so whatever their headers add.
  const Bytes note = hex("00 90 3C 40  10 80 3C 00");
  while (notes.size() <= WholeFile::inMemoryLimit) notes.insert(notes.end(), note.begin(), note.end());
  TempDir dir;
  const Bytes gs = smfFile({gsReset + hex("00 B0 00 08  00 C0 10") + notes + hex("00 FF 2F 00")});
  const Bytes xg = smfFile({xgOn + notes + hex("00 FF 2F 00")});
  writeFile(dir.file("gs.mid"), gs);
  writeFile(dir.file("xg.mid"), xg);
  // The result goes to a new name, because gs.mid is needed unchanged as the input of the piped
  // run below.
  ASSERT_EQ(run(dir.path(), {"gs.mid", "--to", "xg", "-o", "named.mid"}).exitStatus, 0);
  e2e::RunOptions options;
  options.workDir = dir.path();
  options.environment = e2e::withSanitizerOptions(environment);
  options.inputFile = dir.file("gs.mid");
  // The table is named here, while the run above had to find it through --to. Equal results show
  // both that the choice was the same and that streaming gives the bytes of the in-memory way.
  const e2e::ProgramRun piped = e2e::runProgram({"-", "gs2xg.cfg"}, options);
  ASSERT_EQ(piped.exitStatus, 0) << piped.err;
  const Bytes named = readFile(dir.file("named.mid"));
  // Without this check, two runs that both passed the song through unchanged would count as equal.
  EXPECT_NE(named, gs);
  EXPECT_TRUE(named == bytesOf(piped.out));  // not EXPECT_EQ: megabytes in a failure message
  ASSERT_EQ(run(dir.path(), {"xg.mid", "--to", "xg", "-o", "copy.mid"}).exitStatus, 0);
  EXPECT_TRUE(readFile(dir.file("copy.mid")) == xg);
  // The check of the source must work for a mapped song too, and before anything is written: the
  // status is 2 and the file keeps its bytes.
  const e2e::ProgramRun refused = run(dir.path(), {"xg.mid", "gs2xg.cfg"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_TRUE(readFile(dir.file("xg.mid")) == xg);
}

// A settings file given by name, and songs that do or do not contradict its
// [SOURCE]: a reset of another family and none of its own is refused.
TEST(ModuleChoice, ASettingsFileRefusesTheSongsItWasNotMadeFor) {
  struct GuardCase {
    const char* name;
    Bytes song;
    std::vector<std::string> arguments;  // after the song's name
    bool refused;
    std::string warning;  // with a refusal
  };
  const std::string xgMade = "XG (XG System On at 0:00.000, track 1)";
  // One reset of the table's own source is enough to let a song through, even beside another
  // family's: GS and XG resets together pass gs2xg.cfg. GM System On and bank numbers do not count
  // against a table.
  const GuardCase cases[] = {
      {"an XG song and gs2xg.cfg",
       songWith(xgOn),
       {"gs2xg.cfg"},
       true,
       en(Text::wrongSource, {"song.mid", xgMade, "gs2xg.cfg", "GS"})},
      {"...with --any-source", songWith(xgOn), {"gs2xg.cfg", "--any-source"}, false, ""},
      {"a GS song and gs2xg", songWith(gsReset), {"gs2xg"}, false, ""},
      {"GM System On contradicts no table", songWith(gmOn), {"gs2xg.cfg"}, false, ""},
      {"bank evidence alone is never refused", songWith(xgBank127OnChannel3), {"gs2xg.cfg"}, false, ""},
      {"GM System On, then XG System On, and xg2gs", songWith(gmOn + xgOn), {"xg2gs.cfg"}, false, ""},
      {"a mixed song that holds the source's reset", songWith(gsReset + xgOn), {"gs2xg.cfg"}, false, ""},
      {"a GS song and xgtogm2.cfg",
       songWith(gsReset),
       {"xgtogm2.cfg"},
       true,
       en(Text::wrongSource, {"song.mid", "GS (GS reset at 0:00.000, track 1)", "xgtogm2.cfg", "XG"})},
      {"a .trk whose tables fit one of its resets", songWith(xgOn), {"fit.trk"}, false, ""},
      {"a .trk whose tables all expect another",
       songWith(xgOn),
       {"other.trk"},
       true,
       en(Text::wrongSourceTracks, {"song.mid", xgMade, "GS, maker 42"})},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("song.mid"), c.song);
    // For an XG song it is enough that one table of the list expects XG, here xg2gs.cfg.
    writeFile(dir.file("fit.trk"), std::string("[TRACK]\nTRACK 1,gs2xg.cfg\nTRACK 2,xg2gs.cfg\n"));
    // Neither table expects XG, so an XG song is refused, and the warning names both sources, GS
    // and maker 42.
    writeFile(dir.file("other.trk"), std::string("[TRACK]\nTRACK 1,gs2xg.cfg\nTRACK 2,korg2xg.cfg\n"));
    std::vector<std::string> arguments = {"song.mid"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const e2e::ProgramRun got = run(dir.path(), arguments);
    if (c.refused) {
      EXPECT_EQ(got.exitStatus, 2);
      // The entire error output is compared, so a second message beside the refusal would fail as
      // well.
      EXPECT_EQ(got.err, c.warning);
      EXPECT_EQ(readFile(dir.file("song.mid")), c.song);
      // A refusal comes before the backup is made, so no song.mi_ may be left behind.
      EXPECT_FALSE(fileExists(dir.file("song.mi_")));
    } else {
      EXPECT_EQ(got.exitStatus, 0) << got.err;
      EXPECT_EQ(got.err, "");
      // The conversion is in place, so the original has to be found in the backup.
      EXPECT_EQ(readFile(dir.file("song.mi_")), c.song);
    }
  }
  // In Japanese: no blank between the evidence's closing bracket and 用.
  TempDir dir;
  writeFile(dir.file("song.mid"), songWith(xgOn));
  std::vector<std::string> japanese = environment;
  // This replaces LANG, the first entry of the shared environment; the rest stays the same.
  japanese.front() = "LANG=ja_JP.UTF-8";
  const e2e::ProgramRun got = e2e::runIn(dir.path(), {"song.mid", "gs2xg.cfg"}, japanese);
  EXPECT_EQ(got.err,
            "tonewarp: song.mid: 元のまま残しました：XG（XG System On、0:00.000、トラック 1）用ですが、"
            "gs2xg.cfg は GS 用の曲を変換します（それでも変換するには --any-source）\n");
}

// A folder converted with gs2xg.cfg, and the same command again: nothing
// changes, and each file says why.
TEST(ModuleChoice, ASecondRunOverAConvertedFolderChangesNothing) {
  TempDir dir;
  for (const char* name : {"one.mid", "two.mid"}) writeFile(dir.file(name), songWith(gsReset));
  // The first run has to succeed, or the second would have nothing converted to refuse.
  ASSERT_EQ(run(dir.path(), {"*.mid", "gs2xg.cfg"}).exitStatus, 0);
  const std::map<std::string, Bytes> converted = e2e::filesUnder(dir.path());
  const e2e::ProgramRun again = run(dir.path(), {"*.mid", "gs2xg.cfg", "--report-json=-"});
  // The songs now hold an XG reset instead of the GS one, which contradicts gs2xg.cfg. The refusal
  // for the source is what gets reported, although backups of both songs exist too.
  EXPECT_EQ(again.exitStatus, 2);
  EXPECT_EQ(e2e::filesUnder(dir.path()), converted);
  const std::string xgMade = "XG (XG System On at 0:00.000, track 1)";
  EXPECT_EQ(again.err, en(Text::wrongSource, {"one.mid", xgMade, "gs2xg.cfg", "GS"}) +
                           en(Text::wrongSource, {"two.mid", xgMade, "gs2xg.cfg", "GS"}));
  // The report has one record on each line, so the text up to the first line end is the record of
  // one.mid.
  const json first = json::parse(again.out.substr(0, again.out.find('\n')));
  EXPECT_EQ(first["code"], "wrong_source");
  EXPECT_EQ(first["result"], 2);
  EXPECT_EQ(first["family"], "xg");
}

TEST(ModuleChoice, IdentifyTellsEachSongsFamilyAndWritesNothing) {
  TempDir dir;
  const std::vector<Song> songs = mixedFolder();
  for (const Song& s : songs) writeFile(dir.file(s.name), s.bytes);
  writeFile(dir.file("i_bank.mid"), songWith(xgBank127OnChannel3));
  // This name sorts last, which makes the unreadable file record 9 below.
  writeFile(dir.file("j_text.mid"), std::string("no song"));
  const std::map<std::string, Bytes> before = e2e::filesUnder(dir.path());
  // Nine lines for ten files: j_text.mid appears only in the error output. f_plain.mid has no
  // evidence at all and counts as General MIDI.
  const std::string lines =
      "a_gs.mid: GS (GS reset at 0:00.000, track 1)\n"
      "b_xg.mid: XG (XG System On at 0:00.000, track 1)\n"
      "c_gm.mid: General MIDI (GM System On at 0:00.000, track 1)\n"
      "d_gm2.mid: General MIDI level 2 (GM2 System On at 0:00.000, track 1)\n"
      "e_korg.mid: maker 42 (maker-42 mode change at 0:00.000, track 1)\n"
      "f_plain.mid: General MIDI (nothing of another module found)\n"
      "g_mixed.mid: mixed: GS (GS reset at 0:00.000, track 1); XG (XG System On at 0:00.000, track 1)\n"
      "h_model16.mid: maker 41 model 16h (maker-41 model-16h data set at 0:00.000, track 1)\n"
      "i_bank.mid: XG (bank MSB 127 on channel 3 at 0:00.000, track 1)\n";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    const e2e::ProgramRun got = run(dir.path(), {"--identify", "*.mid", "--jobs", jobs});
    EXPECT_EQ(got.exitStatus, 2);  // the text file
    EXPECT_EQ(got.out, lines);
    EXPECT_EQ(got.err, en(Text::notMidiFile, {"j_text.mid"}));
  }

  // A selection reads as bank MSB, bank LSB and program, with "-" for a bank part that was not
  // sent: 0/-/16 is MSB 0, no LSB, program 16. In i_bank.mid three channels are listed but the
  // tables count 2 selections, since channel 3 plays no note.
  const e2e::ProgramRun reported = run(dir.path(), {"--identify", "a_gs.mid", "i_bank.mid", "--report"});
  EXPECT_EQ(reported.out,
            "a_gs.mid: GS (GS reset at 0:00.000, track 1)\n"
            "  channel 1: 0/-/16; 1 notes\n"
            "  channel 10 (rhythm part): -/-/0 (kit); 1 notes\n"
            "  exclusive messages: GS reset x1\n"
            "  resets: GS reset at 0:00.000, track 1\n"
            "  gs2gm.cfg: no entry for 0 of 2 selections\n"
            "  gstogm2.cfg: no entry for 0 of 2 selections\n"
            "  gs2xg.cfg: no entry for 0 of 2 selections\n"
            "i_bank.mid: XG (bank MSB 127 on channel 3 at 0:00.000, track 1)\n"
            "  channel 1: 0/-/16; 1 notes\n"
            "  channel 3 (rhythm part): 127/-/0 (kit); 0 notes\n"
            "  channel 10 (rhythm part): -/-/0 (kit); 1 notes\n"
            "  xg2gm.cfg: no entry for 0 of 2 selections\n"
            "  xgtogm2.cfg: no entry for 0 of 2 selections\n"
            "  xg2gs.cfg: no entry for 0 of 2 selections\n");

  // The trailing underscore keeps the name apart from the alias `json`, which is still needed
  // below.
  const e2e::ProgramRun json_ =
      run(dir.path(), {"--identify", "*.mid", "--report-json=survey.json", "-j", "2"});
  EXPECT_EQ(json_.exitStatus, 2);
  // Writing the report to a file must leave the lines on standard output as they were.
  EXPECT_EQ(json_.out, lines);
  std::vector<json> records;
  const std::string text = e2e::readText(dir.file("survey.json"));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    records.push_back(json::parse(text.substr(at, end - at)));
    at = end + 1;
  }
  // Eight songs of mixedFolder and the two files added above. The records are read by index from
  // here on, so a wrong number has to stop the test.
  ASSERT_EQ(records.size(), 10u);
  const json& gs = records[0];
  EXPECT_EQ(gs["input"], "a_gs.mid");
  EXPECT_EQ(gs["family"], "gs");
  EXPECT_EQ(gs["evidence"],
            json::parse(R"([{"family":"gs","message":"gs-reset","track":1,"tick":0,"seconds":0.0}])"));
  EXPECT_EQ(gs["exclusive"], json::parse(R"({"gs-reset":1})"));
  ASSERT_EQ(gs["channels"].size(), 2u);
  // The null in the bank is the missing LSB, shown as "-" in the text report.
  EXPECT_EQ(gs["channels"][0], json::parse(R"({"channel":1,"rhythm":false,"rhythm_at_start":false,
      "rhythm_part_messages":0,"notes":1,
      "selections":[{"bank":[0,null],"program":16,"rhythm":false,"count":1}]})"));
  EXPECT_EQ(gs["channels"][1]["channel"], 10);
  EXPECT_EQ(gs["channels"][1]["rhythm"], true);
  EXPECT_EQ(gs["tables"], json::parse(R"([{"name":"gs2gm.cfg","selections":2,"unmatched":0},
      {"name":"gstogm2.cfg","selections":2,"unmatched":0},{"name":"gs2xg.cfg","selections":2,"unmatched":0}])"));
  // Record 6 is g_mixed.mid, and its evidence keeps the order of the messages in the song: GS
  // first, then XG.
  const json& mixed = records[6];
  EXPECT_EQ(mixed["family"], "mixed");
  ASSERT_EQ(mixed["evidence"].size(), 2u);
  EXPECT_EQ(mixed["evidence"][1]["family"], "xg");
  EXPECT_EQ(mixed["evidence"][1]["message"], "xg-on");
  EXPECT_EQ(mixed["tables"], json::array());  // no table converts a mixed song
  EXPECT_EQ(records[8]["evidence"][0]["message"], "bank-xg");
  EXPECT_EQ(records[9]["input"], "j_text.mid");
  // A file that cannot be read as a song still gets a record, so the report has one for every
  // input.
  EXPECT_EQ(records[9]["family"], "unknown");
  EXPECT_EQ(records[9]["code"], "not_midi");
  EXPECT_EQ(e2e::filesUnder(dir.path()).size(), before.size() + 1);  // survey.json alone

  // The one file a survey writes may not be one of its songs.
  const e2e::ProgramRun clash = run(dir.path(), {"--identify", "a_gs.mid", "--report-json=a_gs.mid"});
  // A wrong command line gives status 1, apart from the 2 for songs that could not be handled. The
  // empty output shows that the run stopped before it identified anything.
  EXPECT_EQ(clash.exitStatus, 1);
  EXPECT_EQ(clash.out, "");
  EXPECT_EQ(clash.err,
            en(Text::clashWithInput, {"a_gs.mid", en(Text::nameReport), "a_gs.mid"}) + en(Text::tryHelp));
  // songs[0] holds the bytes first written to a_gs.mid, so this shows that the report did not
  // overwrite the song.
  EXPECT_EQ(readFile(dir.file("a_gs.mid")), songs[0].bytes);
}

}  // namespace

}  // namespace tonewarp
