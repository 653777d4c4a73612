// tests/driver/report_test.cpp
// --dry-run, --report and --report-json through the program.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

// The TONE line turns 0/0/5 into 8/0/20, and the song below selects program 5, so a conversion
// changes its bytes.
const std::string settings = settingsText(
    {"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,43,0", "[ADJUST]", "TONE,0,0,5,0,8,0,20,0,0,0,0"});
// The second note event has velocity 0, which in MIDI ends the note.
const Bytes song = smfFile({hex("00 C0 05  00 90 3C 40  60 3C 00  00 FF 2F 00")});

// set.cfg, a.mid and b.mid (b.mid with an earlier backup), and c.mid, which
// holds no song.
void fill(const TempDir& dir, const std::string& settingsFile = settings, const Bytes& songFile = song) {
  writeFile(dir.file("set.cfg"), settingsFile);
  writeFile(dir.file("a.mid"), songFile);
  writeFile(dir.file("b.mid"), songFile);
  // This backup makes a run in place skip b.mid unless --replace-backup is given.
  writeFile(dir.file("b.mi_"), bytesOf("an earlier backup"));
  // Matches *.mid yet fails to convert, so the runs over the pattern pass -k to go on after a
  // failure.
  writeFile(dir.file("c.mid"), bytesOf("not a song"));
}

// Runs the same command in two folders filled alike, one with --dry-run added, and expects the
// same exit status and output from both but no change in the dry folder.
TEST(DryRun, PlacesNothingAndEndsAsTheRealRunWould) {
  struct {
    const char* name;
    std::vector<std::string> options;
    const char* linkedBackup;  // a.mi_ a symbolic link to this (a name that leads nowhere); null: none
    // False where nothing can be converted: the link blocks a.mid, the earlier backup blocks
    // b.mid, and c.mid is no song.
    bool converts;             // the real run converts a file
  } cases[] = {
      {"in place, with a template", {"--template", "-k"}, nullptr, true},
      {"into a folder", {"-k", "-d", "out"}, nullptr, true},
      {"replacing backups", {"-k", "--replace-backup"}, nullptr, true},
      {"a backup name that is a link to nothing", {"-k"}, "nowhere", false},
      {"...replaced", {"-k", "--replace-backup"}, "nowhere", true},
      {"a backup name that is a link to a folder", {"-k"}, "out", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dry, real;
    for (const TempDir* d : {&dry, &real}) {
      fill(*d);
      ::mkdir(d->file("out").c_str(), 0755);
      // The target is relative, so in each folder the link points to that folder's own `out` or to
      // a missing name.
      if (c.linkedBackup != nullptr) ::symlink(c.linkedBackup, d->file("a.mi_").c_str());
    }
    std::vector<std::string> arguments = {"*.mid", "set.cfg"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Taken before either run. As both folders start alike, it also serves as the starting state
    // of the real one.
    const std::map<std::string, Bytes> before = e2e::filesUnder(dry.path());
    std::vector<std::string> dryArguments = arguments;
    dryArguments.push_back("--dry-run");
    const e2e::ProgramRun dryRun = e2e::runIn(dry.path(), dryArguments, e2e::englishEnvironment);
    const e2e::ProgramRun realRun = e2e::runIn(real.path(), arguments, e2e::englishEnvironment);
    EXPECT_EQ(e2e::filesUnder(dry.path()), before) << "the folder is left byte for byte";
    // Also checked by itself, as this is where the -d case would put its files.
    EXPECT_TRUE(e2e::listing(dry.file("out")).empty());
    EXPECT_EQ(dryRun.exitStatus, realRun.exitStatus);
    // The inputs are given relative to the working folder; full paths would differ between the two
    // temporary folders.
    EXPECT_EQ(dryRun.out, realRun.out);
    EXPECT_EQ(dryRun.err, realRun.err);
    // Without this check a case whose real run did nothing would pass and prove nothing about the
    // dry run.
    if (c.converts) {
      EXPECT_NE(e2e::filesUnder(real.path()), before) << "the real run did convert";
    }
  }
}

const std::string reportSettings = settingsText({
    "[SOURCE]",
    "MIDI,41,0",  // 1, 2
    "[DESTINATION]",
    "MIDI,43,0",                      // 3, 4
    "[ADJUST]",                       // 5
    "TONE,0,0,5,0,8,0,20,0,0,0,0",    // 6
    "[DRUMS]",                        // 7
    "(DRUM,0,0,0,0,127,0,0,0,0,0,0",  // 8
    "NOTE,27,0,40",                   // 9
    "[TEMPO CHANGE]",
    "TEMPO,110,0",
});
// In order: a tempo of 500000 microseconds a beat (120 beats per minute), a GS reset, programs 5
// and 7 on channel 1, and note 27 on channel 10. Program 5 has a TONE entry and program 7 has
// none, so both outcomes show in the report.
const Bytes reportSong =
    smfFile({hex("00 FF 51 03 07 A1 20  00 F0 0A 41 10 42 12 40 00 7F 00 41 F7 "
                 "00 C0 05  00 C0 07  00 99 1B 40  00 89 1B 00  00 FF 2F 00")});

// A GM2 song: its rhythm part on channel 11 (bank MSB 120) is reported as a
// rhythm part with its kit, and its reset by the name of the one written.
TEST(Report, NamesGm2RhythmPartsAndResets) {
  // On channel 11, bank bytes 0x78 and 0x00 and program 0x19 make 120/0/25, the source of the DRUM
  // entry in gm2ToXg.
  const Bytes gm2Song =
      smfFile({hex("00 F0 05 7E 7F 09 03 F7  00 BA 00 78  00 BA 20 00  00 CA 19 "
                   "00 9A 1B 40  00 8A 1B 00  00 FF 2F 00")});
  const std::string gm2ToXg = settingsText({"[SOURCE]", "MIDI,126,2", "[DESTINATION]", "MIDI,43,0", "[DRUMS]",
                                            "(DRUM,120,0,25,0,127,0,25,0,0,0,0"});  // line 6
  // No tone or drum entries: this case looks at the replaced reset alone.
  const std::string gsToGm2 = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,126,2"});
  struct {
    const char* name;
    std::string settings;
    Bytes song;
    std::string text;
    // The JSON counts resets under the kind found in the song, while `resetWritten` names the kind
    // put in its place.
    const char* resetKey;
    const char* resetWritten;
  } cases[] = {
      {"GM2 to XG", gm2ToXg, gm2Song,
       "  channel 11 (rhythm part): 120/0/25 -> 127/0/25 (line 6)\n"
       "  resets replaced: 1 (XG System On)\n",
       "gm2_system_on", "XG System On"},
      {"GS to GM2", gsToGm2, reportSong, "  resets replaced: 1 (GM2 System On)\n", "gs_reset",
       "GM2 System On"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("set.cfg"), c.settings);
    writeFile(dir.file("a.mid"), c.song);
    // --dry-run holds back the converted songs but not the JSON report, which is read back below.
    const e2e::ProgramRun got =
        e2e::runIn(dir.path(), {"a.mid", "set.cfg", "-q", "--dry-run", "--report", "--report-json=r.json"},
                   e2e::englishEnvironment);
    EXPECT_EQ(got.exitStatus, 0);
    EXPECT_NE(got.out.find(c.text), std::string::npos) << got.out;
    // The whole file parses as one document only because there is one input; with several, it
    // holds one object a line.
    const nlohmann::json record = nlohmann::json::parse(textOf(readFile(dir.file("r.json"))));
    EXPECT_EQ(record["exclusive"][c.resetKey], 1);
    EXPECT_EQ(record["exclusive"]["reset_written"], c.resetWritten);
  }
}

// One run over three inputs with three outcomes: a.mid converts, b.mid is skipped for its backup
// and c.mid is no song. Each must still get its JSON record.
TEST(Report, TextAndJsonOfEveryFile) {
  TempDir dir;
  fill(dir, reportSettings, reportSong);
  const std::map<std::string, Bytes> before = e2e::filesUnder(dir.path());
  const e2e::ProgramRun got = e2e::runIn(
      dir.path(), {"*.mid", "set.cfg", "-k", "-q", "--dry-run", "--report", "--report-json=r.json"},
      e2e::englishEnvironment);
  // With -k the run goes past b.mid and c.mid and ends with 2, although a.mid converts.
  EXPECT_EQ(got.exitStatus, 2);

  // The text report of the converted file follows its line.
  EXPECT_NE(got.out.find("  channel 1: 0/0/5 -> 8/0/20 (line 6)\n"
                         "  channel 1: 0/0/7: no entry (left as it was)\n"
                         "  channel 10 (rhythm part): 0/0/0 -> 127/0/0 (line 8)\n"
                         "  notes moved by a drum note map: 1\n"
                         "  resets replaced: 1 (XG System On)\n"
                         "  tempo events changed: 1\n"),
            std::string::npos)
      << got.out;

  std::vector<nlohmann::json> lines;
  std::istringstream json(textOf(readFile(dir.file("r.json"))));
  for (std::string line; std::getline(json, line);) lines.push_back(nlohmann::json::parse(line));
  // Fatal, because the records are taken by index below.
  ASSERT_EQ(lines.size(), 3u);
  const nlohmann::json& a = lines[0];
  EXPECT_EQ(a["input"], "a.mid");
  EXPECT_TRUE(a["output"].is_null()) << "a dry run places nothing";
  EXPECT_EQ(a["result"], 0);
  EXPECT_EQ(a["code"], "converted");
  EXPECT_TRUE(a["message"].is_null());
  EXPECT_EQ(a["warnings"], nlohmann::json::array());
  // The arrays of a channel run in parallel: the second source, 0/0/7, has no entry and so has
  // null as its destination and its line. Channel 10 selects no bank or program in the song and is
  // reported as 0/0/0.
  EXPECT_EQ(a["channels"], nlohmann::json::parse(R"([
      {"channel": 1, "rhythm": false, "source": [[0,0,5],[0,0,7]], "destination": [[8,0,20],null],
       "lines": [6,null], "counts": [1,1]},
      {"channel": 10, "rhythm": true, "source": [[0,0,0]], "destination": [[127,0,0]], "lines": [8], "counts": [1]}])"));
  // The note's on and off events count as one note.
  EXPECT_EQ(a["notes_mapped"], 1);
  EXPECT_EQ(a["exclusive"]["gs_reset"], 1);
  EXPECT_EQ(a["exclusive"]["reset_written"], "XG System On");
  EXPECT_EQ(a["tempo_changed"], 1);
  EXPECT_EQ(a["title_replaced"], false);
  EXPECT_EQ(a["used_tone_lines"], nlohmann::json::parse("[6]"));
  EXPECT_EQ(a["used_kit_lines"], nlohmann::json::parse("[8]"));

  const nlohmann::json& b = lines[1];
  EXPECT_EQ(b["input"], "b.mid");
  // The `result` of a record is that of its file: 0 converted, 1 failed, 2 skipped.
  EXPECT_EQ(b["result"], 2) << "its backup exists: skipped";
  EXPECT_EQ(b["code"], "backup_exists");
  EXPECT_NE(b["message"].get<std::string>().find("b.mid: left as it was: its backup b.mi_ exists already"),
            std::string::npos);
  EXPECT_EQ(b["warnings"], nlohmann::json::array());

  const nlohmann::json& c = lines[2];
  EXPECT_EQ(c["result"], 1);
  EXPECT_EQ(c["code"], "not_midi");
  EXPECT_EQ(c["message"], "c.mid: not a MIDI file (no MThd header)");
  // An input that could not be read as a song still has the key, with an empty array, so a reader
  // of the report needs no special case.
  EXPECT_EQ(c["channels"], nlohmann::json::array());

  std::map<std::string, Bytes> after = e2e::filesUnder(dir.path());
  // The report is the one file the run may add; everything else must be as before.
  after.erase("r.json");
  EXPECT_EQ(after, before);
}

// A GS song for a General MIDI destination: channel 15 is merged into
// channel 10, its pan, program change and pitch bend are left out; the song
// has no reset of its own, so --add-reset gives it one, and --reset-gap makes
// room after it (50 ms at 120 beats per minute and 96 ticks: 10 ticks); a
// drum level edit of High Q on channel 10 follows the kit.
TEST(Report, MergedPartsAddedResetAndGap) {
  // The NOTE entry moves High Q from 27 to 37, so the level edit has to move to 37 too.
  const std::string gsToGm = settingsText({"[SOURCE]", "MIDI,41,0", "[DESTINATION]", "MIDI,126,0", "[DRUMS]",
                                           "(DRUM,0,0,0,0,0,0,0,0,0,0,0", "NOTE,27,0,37"});
  // The first message makes channel 15 a rhythm part. Its last data byte is the Roland checksum:
  // 40+1E+15+01 is 74 in hex, and 80-74 is 0C, to be worked out again if the address or value
  // changes. The three control changes on channel 10 (99, 98 and 6) together form one drum edit,
  // for note 0x1B, which is 27.
  const Bytes merging =
      smfFile({hex("00 F0 0A 41 10 42 12 40 1E 15 01 0C F7  00 BE 0A 20  00 CE 18  00 EE 00 50"
                   "  00 9E 1B 64  60 8E 1B 40  00 B9 63 1A  00 B9 62 1B  00 B9 06 40"
                   "  00 FF 2F 00")});
  TempDir dir;
  fill(dir, gsToGm, merging);
  const e2e::ProgramRun got = e2e::runIn(dir.path(),
                                         {"a.mid", "set.cfg", "-q", "--dry-run", "--add-reset",
                                          "--reset-gap=50", "--report", "--report-json=r.json"},
                                         e2e::englishEnvironment);
  // fill also writes b.mid and c.mid, but only a.mid is named, so neither affects the status.
  EXPECT_EQ(got.exitStatus, 0);
  // Each line is looked for by itself, so their order in the report is not checked.
  for (const char* line :
       {"  drum instrument edits moved with their notes: 1\n",
        "  channel 15 merged into channel 10: 1 notes\n",
        "  channel 15, left out of the merge: 1 control changes, 1 program changes, 1 pitch bends\n",
        "  reset added at the start: GM System On\n",
        "  events moved after a reset: 1, by 10 ticks in all\n"}) {
    EXPECT_NE(got.out.find(line), std::string::npos) << line << got.out;
  }
  const nlohmann::json a = nlohmann::json::parse(textOf(readFile(dir.file("r.json"))));
  EXPECT_EQ(a["drum_edits_moved"], 1);
  // The pan counts as the control change left out. Channel pressure is given here as 0, while the
  // text line above does not mention it.
  EXPECT_EQ(a["merged_parts"], nlohmann::json::parse(R"([{"channel": 15, "notes": 1, "left_out":
      {"control_changes": 1, "program_changes": 1, "pitch_bends": 1, "channel_pressure": 0}}])"));
  EXPECT_EQ(a["exclusive"]["reset_added"], "GM System On");
  // At 120 beats per minute a beat lasts 500 ms, so 50 ms is a tenth of 96 ticks, 9.6, taken up to
  // 10.
  EXPECT_EQ(a["exclusive"]["reset_gap"], nlohmann::json::parse(R"({"moved": 1, "ticks": 10})"));
}

TEST(Report, AJsonReportThatCannotBeWrittenFailsTheRun) {
  // /dev/full opens, and every write to it fails: the run is a failure, not
  // a success with a report cut short.
  TempDir dir;
  fill(dir);
  const e2e::ProgramRun got =
      e2e::runIn(dir.path(), {"a.mid", "set.cfg", "-q", "--dry-run", "--report-json=/dev/full"},
                 e2e::englishEnvironment);
  // The song itself converts in a dry run, so the status comes from the report alone.
  EXPECT_EQ(got.exitStatus, 1);
  EXPECT_NE(got.err.find("/dev/full"), std::string::npos) << got.err;
}

}  // namespace

}  // namespace tonewarp
