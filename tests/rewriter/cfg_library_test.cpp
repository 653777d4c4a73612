// tests/rewriter/cfg_library_test.cpp
// The shipped settings library (cfg/*.cfg). Every file must load into the
// tables it was written for, with no line lost to the reader's line rules (an
// empty line or a missing comma swallows the next line; a misspelt header
// leaves the previous section in force), must convert a small song of its
// source family into a sound file for its destination, and must give a
// template that reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mapping/program_change.h"
#include "rewriter/converter_state.h"
#include "settings/conversion_tables.h"
#include "settings/settings_check.h"
#include "settings/settings_reader.h"
#include "support/conversion.h"
#include "support/smf_reader.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

namespace fs = std::filesystem;

const std::string libraryDir = std::string(TONEWARP_SOURCE_DIR) + "/cfg";

std::vector<std::string> libraryFiles() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(libraryDir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".cfg")
      names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// An independent reading of a settings file, line by line, as its author meant
// it: every line ends at its LF, the first byte decides the class, the key
// field ends at the first comma of the same line. Whatever the reader would
// take differently (a line without a comma, an empty line, a line too long for
// the reader's buffer, a header that selects nothing) is reported here.

using Values = std::vector<long>;

struct WalkedKit {
  Values values;
  std::vector<Values> notes;
};

struct WalkedFile {
  std::vector<Values> tones;
  std::vector<WalkedKit> kits;
  std::vector<Values> ccRules, nrpnRules, rpnRules;
  std::optional<Values> source, destination;
  int otherLines = 0;  // data lines of the sections compared by count only
};

// The section names the reader knows, each with its closing bracket.
const char* const sectionNames[] = {"CC CHANGE]",    "ADJUST]",   "DRUMS]",       "NRPN CHANGE]",
                                    "RPN CHANGE]",   "SOURCE]",   "DESTINATION]", "VOICE RESERVE]",
                                    "TEMPO CHANGE]", "VELOCITY]", "EXCLUSIVE]",   "TITLE]",
                                    "EXC VALUE]"};

// Comma-separated decimal numbers, blanks around them allowed; stops at the
// first field that is not a number (a label after the last value, say).
Values numbersOf(const std::string& text) {
  Values out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string field = text.substr(start, comma - start);
    const auto first = field.find_first_not_of(" \t");
    const auto last = field.find_last_not_of(" \t");
    if (first == std::string::npos) break;
    field = field.substr(first, last - first + 1);
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != '\0') break;
    out.push_back(value);
    start = comma + 1;
  }
  return out;
}

// Fills `walked`; a fatal failure stops the walk at the faulty line.
void walkSettings(const std::string& text, const std::string& name, WalkedFile& walked) {
  std::string section;  // "" before the first header
  std::size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    EXPECT_NE(lf, std::string::npos) << name << ": the last line has no line end";
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(pos, lf - pos);
    pos = lf + 1;
    ++lineNumber;
    SCOPED_TRACE(name + " line " + std::to_string(lineNumber) + ": " + line);
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "every line ends with CR LF";
    line.pop_back();
    ASSERT_FALSE(line.empty()) << "an empty line swallows the key field of the next one";
    ASSERT_EQ(line.find('\r'), std::string::npos);
    const char first = line[0];
    ASSERT_FALSE(std::isspace(static_cast<unsigned char>(first)))
        << "a line beginning with white space is a data line";
    if (first == ';') {
      EXPECT_LE(line.size() + 1, 255u) << "a comment longer than the reader's buffer goes on as a new line";
      continue;
    }
    if (first == '[') {
      EXPECT_LE(line.size() + 1, 127u);
      const std::string rest = line.substr(1);
      bool known = false;
      for (const char* sectionName : sectionNames) {
        if (rest.rfind(sectionName, 0) == 0) {
          section = sectionName;
          known = true;
          break;
        }
      }
      EXPECT_TRUE(known) << "a header that selects nothing leaves the previous section in force";
      continue;
    }
    const std::size_t comma = line.find(',', 1);
    ASSERT_NE(comma, std::string::npos) << "a line without a comma swallows the lines after it";
    const std::string valueText = line.substr(comma + 1);
    EXPECT_LE(valueText.size() + 2, 126u) << "the value text goes on as a new line past 126 bytes";
    const Values values = numbersOf(valueText);
    ASSERT_FALSE(section.empty()) << "a line before the first header is ignored";
    auto expectColumns = [&values](std::size_t columns) {
      EXPECT_EQ(values.size(), columns) << "every column of the line is given, as a number";
    };
    if (section == "ADJUST]") {
      expectColumns(11);
      walked.tones.push_back(values);
    } else if (section == "DRUMS]" && first == '(') {
      expectColumns(11);
      walked.kits.push_back({values, {}});
    } else if (section == "DRUMS]") {
      expectColumns(3);
      ASSERT_FALSE(walked.kits.empty()) << "a NOTE line before the first (DRUM line is ignored";
      walked.kits.back().notes.push_back(values);
    } else if (first == '(') {
      ASSERT_EQ(section, "EXCLUSIVE]") << "opening lines count in [DRUMS] and [EXCLUSIVE] only";
      ++walked.otherLines;
    } else if (section == "CC CHANGE]") {
      expectColumns(4);
      walked.ccRules.push_back(values);
    } else if (section == "NRPN CHANGE]" || section == "RPN CHANGE]") {
      expectColumns(5);
      (section == "RPN CHANGE]" ? walked.rpnRules : walked.nrpnRules).push_back(values);
    } else if (section == "SOURCE]" || section == "DESTINATION]") {
      expectColumns(2);
      (section == "SOURCE]" ? walked.source : walked.destination) = values;
    } else {
      ++walked.otherLines;
    }
  }
}

// Loads `path` into `state` with record storage held by `storage`.
void loadInto(ConverterState& state, RecordStorage& storage, const std::string& path) {
  ASSERT_TRUE(storage.obtain());
  ASSERT_EQ(loadSettings(state.tables, path), LoadResult::loaded) << path;
}

// An 8-bit field holds the low 8 bits of its number: a -1 is 255.
int lowByte(long value) { return static_cast<std::uint8_t>(value); }

void expectEntry(const ToneEntry& entry, const Values& v) {
  ASSERT_EQ(v.size(), 11u);
  EXPECT_EQ(entry.srcBankMsb, lowByte(v[0]));
  EXPECT_EQ(entry.srcBankLsb, lowByte(v[1]));
  EXPECT_EQ(entry.srcProgram, lowByte(v[2]));
  EXPECT_EQ(entry.partAdjust[0], v[3]);
  EXPECT_EQ(entry.dstBankMsb, lowByte(v[4]));
  EXPECT_EQ(entry.dstBankLsb, lowByte(v[5]));
  EXPECT_EQ(entry.dstProgram, lowByte(v[6]));
  EXPECT_EQ(entry.keyShift, v[7]);
  EXPECT_EQ(entry.partAdjust[1], v[8]);
  EXPECT_EQ(entry.partAdjust[2], v[9]);
  EXPECT_EQ(entry.partAdjust[3], v[10]);
}

// Every line the walk found is in the tables, in file order, with its values.
void expectTablesMatch(const ConversionTables& tables, const WalkedFile& walked) {
  ASSERT_EQ(tables.toneCount, static_cast<int>(walked.tones.size()));
  for (std::size_t i = 0; i < walked.tones.size(); ++i) {
    SCOPED_TRACE("tone entry " + std::to_string(i));
    expectEntry(tables.toneEntries()[i], walked.tones[i]);
  }
  ASSERT_EQ(tables.drumKitCount, static_cast<int>(walked.kits.size()));
  for (std::size_t k = 0; k < walked.kits.size(); ++k) {
    SCOPED_TRACE("drum kit " + std::to_string(k));
    expectEntry(tables.drumKits()[k], walked.kits[k].values);
    const std::vector<Values>& notes = walked.kits[k].notes;
    ASSERT_EQ(tables.noteCount[k], static_cast<int>(notes.size()));
    for (std::size_t n = 0; n < notes.size(); ++n) {
      const DrumNoteEntry& note = tables.notesOfKit(static_cast<int>(k))[n];
      EXPECT_EQ(note.srcNote, lowByte(notes[n][0]));
      EXPECT_EQ(note.velocityAdjust, notes[n][1]);
      EXPECT_EQ(note.dstNote, lowByte(notes[n][2]));
    }
  }
  ASSERT_EQ(tables.ccRuleCount, static_cast<int>(walked.ccRules.size()));
  for (std::size_t i = 0; i < walked.ccRules.size(); ++i) {
    EXPECT_EQ(tables.ccRules[i].controller, walked.ccRules[i][0]);
    EXPECT_EQ(tables.ccRules[i].rate, walked.ccRules[i][1]);
    EXPECT_EQ(tables.ccRules[i].offset, walked.ccRules[i][2]);
    EXPECT_EQ(tables.ccRules[i].curve, walked.ccRules[i][3]);
  }
  EXPECT_EQ(tables.nrpnRuleCount, static_cast<int>(walked.nrpnRules.size()));
  EXPECT_EQ(tables.rpnRuleCount, static_cast<int>(walked.rpnRules.size()));
  if (walked.source) {
    EXPECT_EQ(tables.source.maker, (*walked.source)[0]);
    EXPECT_EQ(tables.source.model, (*walked.source)[1]);
  }
  if (walked.destination) {
    EXPECT_EQ(tables.destination.maker, (*walked.destination)[0]);
    EXPECT_EQ(tables.destination.model, (*walked.destination)[1]);
  }
}

// ---------------------------------------------------------------------------
// What each file is: its modules and the size of its tables.

struct LibraryCase {
  const char* file;
  int sourceMaker, sourceModel, destinationMaker, destinationModel;
  int tones, kits, notes, ccRules;
};

// clang-format off
const LibraryCase library[] = {
  {"gm2gs.cfg",   126, 0,  41, 0,  128, 34,   0, 0},
  {"gm2togm.cfg", 126, 2, 126, 0,  256, 10, 112, 0},
  {"gm2togs.cfg", 126, 2,  41, 0,  256, 10,   0, 0},
  {"gm2toxg.cfg", 126, 2,  43, 0,  256, 10,  88, 0},
  {"gm2xg.cfg",   126, 0,  43, 0,  128, 34, 374, 0},
  {"gmtogm2.cfg", 126, 0, 126, 2,  128, 34,   0, 0},
  {"gs2gm.cfg",    41, 0, 126, 0,  226, 27, 252, 0},
  {"gs2xg.cfg",    41, 0,  43, 0,  226, 27, 198, 1},
  {"gstogm2.cfg",  41, 0, 126, 2,  226, 27,   0, 1},
  {"korg2gm.cfg",  42, 4, 126, 0,  128, 41,   0, 0},
  {"korg2gs.cfg",  42, 4,  41, 0,  128, 41,   0, 0},
  {"korg2xg.cfg",  42, 4,  43, 0,  128, 41,  66, 0},
  {"xg2gm.cfg",    43, 1, 126, 0,  331, 25, 418, 0},
  {"xg2gs.cfg",    43, 1,  41, 0,  331, 25, 418, 0},
  {"xgtogm2.cfg",  43, 1, 126, 2,  331, 25, 418, 0},
};
// clang-format on

const LibraryCase* caseOf(const std::string& file) {
  for (const LibraryCase& c : library) {
    if (file == c.file) return &c;
  }
  return nullptr;
}

TEST(CfgLibrary, EveryFileIsListedAndEveryListedFileShips) {
  const std::vector<std::string> files = libraryFiles();
  for (const std::string& file : files)
    EXPECT_NE(caseOf(file), nullptr) << file << " has no row in `library`";
  for (const LibraryCase& c : library) {
    EXPECT_NE(std::find(files.begin(), files.end(), c.file), files.end())
        << c.file << " is missing from cfg/";
  }
}

TEST(CfgLibrary, EveryLineLoads) {
  for (const LibraryCase& c : library) {
    SCOPED_TRACE(c.file);
    const std::string path = libraryDir + "/" + c.file;
    const std::string text = textOf(readFile(path));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], ';') << "each file opens with its comment heading";
    WalkedFile walked;
    walkSettings(text, c.file, walked);
    if (::testing::Test::HasFatalFailure()) return;

    ConverterState state;
    RecordStorage storage(state.tables);
    loadInto(state, storage, path);
    if (::testing::Test::HasFatalFailure()) return;
    expectTablesMatch(state.tables, walked);

    const ConversionTables& t = state.tables;
    EXPECT_EQ(t.source.maker, c.sourceMaker);
    EXPECT_EQ(t.source.model, c.sourceModel);
    EXPECT_EQ(t.destination.maker, c.destinationMaker);
    EXPECT_EQ(t.destination.model, c.destinationModel);
    EXPECT_TRUE(state.tables.channel10IsRhythm) << "[SOURCE] makes channel 10 a rhythm part";
    EXPECT_EQ(t.toneCount, c.tones);
    EXPECT_EQ(t.drumKitCount, c.kits);
    int notes = 0;
    for (int k = 0; k < t.drumKitCount; ++k) notes += t.noteCount[k];
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(t.ccRuleCount, c.ccRules);
    EXPECT_LE(t.toneCount, ConversionTables::toneCapacity);
    EXPECT_LE(t.drumKitCount, ConversionTables::drumKitCapacity);

    // Every capital tone has a line of its own, and comes before any other
    // line of its program, so that the program-only fall-back lands on it.
    for (int program = 0; program < 128; ++program) {
      const auto tones = t.toneEntries();
      const auto first = std::find_if(tones.begin(), tones.end(),
                                      [program](const ToneEntry& e) { return e.srcProgram == program; });
      ASSERT_NE(first, tones.end()) << "program " << program;
      EXPECT_EQ(first->srcBankMsb, 0) << "program " << program;
      EXPECT_EQ(first->srcBankLsb, 0) << "program " << program;
    }
  }
}

// ---------------------------------------------------------------------------
// A structural reading of an output file: chunks, events, running status.

struct Event {
  int status;  // with running status resolved
  Bytes data;  // channel message data bytes, or a meta or exclusive body
  int metaType = -1;
};

struct ParsedSmf {
  std::vector<std::vector<Event>> tracks;
};

// Fails the test (non-fatally) at the first fault and returns what it read:
// every track before the fault. Besides the strict rules of the tests'
// reader, the header must count the tracks; a channel message may run on
// across meta and exclusive events and a meta event may have any type.
ParsedSmf parseSmf(const Bytes& file) {
  SmfRules rules;
  rules.runningAfterMeta = true;
  rules.anyMetaType = true;
  rules.tracksAsDeclared = true;
  const SmfReading reading = readSmf(file, rules);
  if (!reading.valid) ADD_FAILURE() << reading.fault;
  ParsedSmf smf;
  for (std::size_t t = 0; t < reading.events.size(); ++t) {
    const Bytes& bytes = reading.tracks[t];
    std::vector<Event>& events = smf.tracks.emplace_back();
    for (const SmfEvent& e : reading.events[t]) {
      const auto data = bytes.begin() + static_cast<long>(e.dataAt);
      events.push_back({e.status, Bytes(data, data + static_cast<long>(e.dataSize)), e.metaType});
    }
  }
  return smf;
}

struct ProgramPick {
  int channel, msb, lsb, program;  // as the module receives it, bank select included
};

// Every program change of every channel, in order, with the bank select values
// in force at that moment (as the module would take them).
std::map<int, std::vector<ProgramPick>> programPicks(const ParsedSmf& smf) {
  std::map<int, std::vector<ProgramPick>> picks;
  int msb[16], lsb[16];
  std::fill(std::begin(msb), std::end(msb), -1);
  std::fill(std::begin(lsb), std::end(lsb), -1);
  for (const auto& track : smf.tracks) {
    for (const Event& e : track) {
      const int channel = e.status & 0x0F;
      if ((e.status & 0xF0) == 0xB0 && e.data[0] == 0) msb[channel] = e.data[1];
      if ((e.status & 0xF0) == 0xB0 && e.data[0] == 32) lsb[channel] = e.data[1];
      if ((e.status & 0xF0) == 0xC0) {
        picks[channel].push_back({channel, msb[channel], lsb[channel], e.data[0]});
      }
    }
  }
  return picks;
}

// The last program change of every channel.
std::map<int, ProgramPick> lastPrograms(const ParsedSmf& smf) {
  std::map<int, ProgramPick> last;
  for (const auto& [channel, picks] : programPicks(smf)) last[channel] = picks.back();
  return last;
}

std::vector<int> noteOns(const ParsedSmf& smf, int channel) {
  std::vector<int> notes;
  for (const auto& track : smf.tracks) {
    for (const Event& e : track) {
      if (e.status == (0x90 | channel) && e.data[1] != 0) notes.push_back(e.data[0]);
    }
  }
  return notes;
}

std::vector<Bytes> exclusiveBodies(const ParsedSmf& smf) {
  std::vector<Bytes> bodies;
  for (const auto& track : smf.tracks) {
    for (const Event& e : track) {
      if (e.status == 0xF0) bodies.push_back(e.data);
    }
  }
  return bodies;
}

// The data bytes of every tempo event, in order.
std::vector<Bytes> tempoBodies(const ParsedSmf& smf) {
  std::vector<Bytes> bodies;
  for (const auto& track : smf.tracks) {
    for (const Event& e : track) {
      if (e.metaType == 0x51) bodies.push_back(e.data);
    }
  }
  return bodies;
}

bool containsBody(const std::vector<Bytes>& bodies, const Bytes& wanted) {
  return std::find(bodies.begin(), bodies.end(), wanted) != bodies.end();
}

// Exclusive bodies as the output holds them after the F0 and the length.
const Bytes gsReset = hex("41 10 42 12 40 00 7F 00 41 F7");
const Bytes xgSystemOn = hex("43 10 4C 00 00 7E 00 F7");
const Bytes gmSystemOn = hex("7E 7F 09 01 F7");
const Bytes gm2SystemOn = hex("7E 7F 09 03 F7");

const Bytes& resetOf(const ModuleId& module) {
  if (module.maker == makerGs) return gsReset;
  if (module.maker == makerXg) return xgSystemOn;
  if (isGm2(module)) return gm2SystemOn;
  return gmSystemOn;
}

// One small song per source family: a reset, program changes with and
// without bank select, a drum kit on channel 10 with a note of the family's
// own, and a second rhythm part on channel 11.
// clang-format off
const Bytes gsSong = smfFile({hex(
    "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"   // GS reset
    " 00 B0 00 08  00 B0 20 00  00 C0 00"      // ch 1: variation 8, Piano 1w
    " 00 B1 00 00  00 B1 20 02  00 C1 30"      // ch 2: capital 48 under the SC-88 map
    " 00 C2 18"                                // ch 3: program 24, no bank select
    " 00 B9 00 00  00 C9 10"                   // ch 10: Power set
    " 00 F0 0A 41 10 42 12 40 1A 15 02 0F F7"  // ch 11 becomes a rhythm part
    " 00 CA 18"                                // ch 11: Electronic set
    " 00 90 3C 64  00 99 1B 64"                // a note, and High Q on ch 10
    " 60 80 3C 40  00 89 1B 40"
    " 00 FF 2F 00")});
const Bytes xgSong = smfFile({hex(
    "00 F0 05 7E 7F 09 01 F7"                  // GM System On
    " 00 F0 08 43 10 4C 00 00 7E 00 F7"        // XG System On
    " 00 B0 00 00  00 B0 20 01  00 C0 00"      // ch 1: GrndPnoK
    " 00 B1 00 40  00 B1 20 00  00 C1 40"      // ch 2: SFX voice 64, PhonCall
    " 00 B2 00 00  00 B2 20 05  00 C2 00"      // ch 3: a variation no line names
    " 00 B9 00 7F  00 B9 20 00  00 C9 10"      // ch 10: Rock Kit
    " 00 BA 00 7F  00 BA 20 00  00 CA 18"      // ch 11: Electro Kit
    " 00 90 3C 64  00 99 0F 64"                // a note, and Hi Q on ch 10
    " 60 80 3C 40  00 89 0F 40"
    " 00 FF 2F 00")});
const Bytes gmSong = smfFile({hex(
    "00 F0 05 7E 7F 09 01 F7"                  // GM System On
    " 00 C0 00"                                // ch 1: program 0
    " 00 B1 00 08  00 C1 05"                   // ch 2: a bank select GM does not know
    " 00 C2 18"                                // ch 3: program 24
    " 00 C9 10"                                // ch 10: program 16
    " 00 90 3C 64  00 99 23 64"
    " 60 80 3C 40  00 89 23 40"
    " 00 FF 2F 00")});
// Rhythm parts on channels 10 and 11 by bank MSB 120, variations by LSB.
const Bytes gm2Song = smfFile({hex(
    "00 F0 05 7E 7F 09 03 F7"                  // GM2 System On
    " 00 B0 00 79  00 B0 20 03  00 C0 04"      // ch 1: 60's E.Piano (LSB 3)
    " 00 B1 00 79  00 B1 20 01  00 C1 05"      // ch 2: Detuned EP2 (LSB 1)
    " 00 C2 18"                                // ch 3: program 24, no bank select
    " 00 B9 00 78  00 B9 20 00  00 C9 19"      // ch 10: Analog kit 25
    " 00 BA 00 78  00 BA 20 00  00 CA 20"      // ch 11 becomes a rhythm part: Jazz
    " 00 90 3C 64  00 99 1B 64"                // a note, and High Q on ch 10
    " 60 80 3C 40  00 89 1B 40"
    " 00 FF 2F 00")});
const Bytes korgSong = smfFile({hex(
    "00 F0 05 7E 7F 09 01 F7"                  // GM System On
    " 00 B0 00 00  00 B0 20 00  00 C0 00"      // ch 1: GM map, program 0
    " 00 B1 00 38  00 B1 20 00  00 C1 10"      // ch 2: GM-b bank 56, program 16
    " 00 C2 18"                                // ch 3: program 24, no bank select
    " 00 B9 00 3D  00 B9 20 00  00 C9 10"      // ch 10: bank 61 Power
    " 00 BA 00 3D  00 BA 20 00  00 CA 18"      // ch 11 becomes a rhythm part: Electro
    " 00 90 3C 64  00 99 24 64"
    " 60 80 3C 40  00 89 24 40"
    " 00 FF 2F 00")});
// clang-format on

// Channel 10 events: a note-on and its note-off for each note, a beat apart.
Bytes drumHits(std::initializer_list<int> notes) {
  Bytes events;
  for (const int note : notes) {
    events = events + Bytes{0x00, 0x99, static_cast<std::uint8_t>(note), 0x64};
    events = events + Bytes{0x60, 0x89, static_cast<std::uint8_t>(note), 0x40};
  }
  return events;
}

// Converts `song` with the library file `file` and reads the result; a failed
// conversion fails the test and gives an empty reading.
ParsedSmf convertWithLibrary(const std::string& file, const Bytes& song) {
  const Converted got = convertBytes(song, withSettings(textOf(readFile(libraryDir + "/" + file))));
  if (got.result.code != ResultCode::converted) {
    ADD_FAILURE() << file << " does not convert: " << got.result.failedName;
    return {};
  }
  return parseSmf(got.output);
}

struct SongCase {
  const char* file;
  const Bytes* song;
  std::vector<ProgramPick> picks;  // channels 0, 1, 2, 9, 10
  int drumNote;                    // the note-on of channel 10 after conversion
  Bytes rhythmMessage;             // an exclusive body the output must hold; empty: none
};

const Bytes xgDrumPart11 = hex("43 10 4C 08 0A 07 01 F7");
const Bytes gsRhythmPart11 = hex("41 10 42 12 40 1A 15 02 0F F7");

// clang-format off
const SongCase songs[] = {
  {"gs2xg.cfg", &gsSong,
   {{0, 0, 1, 0}, {1, 0, 0, 48}, {2, 0, 0, 24}, {9, 127, 0, 16}, {10, 127, 0, 24}}, 15, xgDrumPart11},
  // Channel 11, merged into channel 10, gets no program change of its own.
  {"gs2gm.cfg", &gsSong,
   {{0, 0, 0, 0}, {1, 0, 0, 48}, {2, 0, 0, 24}, {9, 0, 0, 0}}, 37, {}},
  {"xg2gs.cfg", &xgSong,
   {{0, 8, 0, 0}, {1, 1, 0, 124}, {2, 0, 0, 0}, {9, 0, 0, 16}, {10, 0, 0, 24}}, 27, gsRhythmPart11},
  {"xg2gm.cfg", &xgSong,
   {{0, 0, 0, 0}, {1, 0, 0, 124}, {2, 0, 0, 0}, {9, 0, 0, 0}, {10, 0, 0, 0}}, 27, {}},
  {"gm2gs.cfg", &gmSong,
   {{0, 0, 0, 0}, {1, 0, 0, 5}, {2, 0, 0, 24}, {9, 0, 0, 0}}, 35, {}},
  {"gm2xg.cfg", &gmSong,
   {{0, 0, 0, 0}, {1, 0, 0, 5}, {2, 0, 0, 24}, {9, 127, 0, 0}}, 35, {}},
  {"korg2gs.cfg", &korgSong,
   {{0, 0, 0, 0}, {1, 0, 0, 16}, {2, 0, 0, 24}, {9, 0, 0, 16}, {10, 0, 0, 24}}, 36, gsRhythmPart11},
  {"korg2xg.cfg", &korgSong,
   {{0, 0, 0, 0}, {1, 0, 0, 16}, {2, 0, 0, 24}, {9, 127, 0, 16}, {10, 127, 0, 24}}, 36, xgDrumPart11},
  {"korg2gm.cfg", &korgSong,
   {{0, 0, 0, 0}, {1, 0, 0, 16}, {2, 0, 0, 24}, {9, 0, 0, 0}, {10, 0, 0, 0}}, 36, {}},
  {"gstogm2.cfg", &gsSong,
   {{0, 121, 1, 0}, {1, 121, 0, 48}, {2, 121, 0, 24}, {9, 120, 0, 16}, {10, 120, 0, 24}}, 27, {}},
  {"xgtogm2.cfg", &xgSong,
   {{0, 121, 1, 0}, {1, 121, 1, 124}, {2, 121, 0, 0}, {9, 120, 0, 16}, {10, 120, 0, 24}}, 27, {}},
  {"gmtogm2.cfg", &gmSong,
   {{0, 121, 0, 0}, {1, 121, 0, 5}, {2, 121, 0, 24}, {9, 120, 0, 0}}, 35, {}},
  {"gm2togs.cfg", &gm2Song,
   {{0, 24, 0, 4}, {1, 8, 0, 5}, {2, 0, 0, 24}, {9, 0, 0, 25}, {10, 0, 0, 32}}, 27, gsRhythmPart11},
  {"gm2toxg.cfg", &gm2Song,
   {{0, 0, 64, 4}, {1, 0, 32, 5}, {2, 0, 0, 24}, {9, 127, 0, 25}, {10, 127, 0, 32}}, 15, xgDrumPart11},
  {"gm2togm.cfg", &gm2Song,
   {{0, 0, 0, 4}, {1, 0, 0, 5}, {2, 0, 0, 24}, {9, 0, 0, 0}}, 37, {}},
};
// clang-format on

// The program's own check finds nothing to report in a shipped file (the
// example settings of the demo included).
TEST(CfgLibrary, EveryFileChecksClean) {
  std::vector<std::string> paths;
  for (const std::string& name : libraryFiles()) paths.push_back(libraryDir + "/" + name);
  paths.push_back(std::string(TONEWARP_SOURCE_DIR) + "/examples/demo.cfg");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ConverterState state;
    RecordStorage storage(state.tables);
    ASSERT_TRUE(storage.obtain());
    SettingsFindings findings;
    ASSERT_EQ(checkSettings(state.tables, path, findings), LoadResult::loaded);
    for (const SettingsFinding& f : findings.findings) ADD_FAILURE() << "line " << f.line << ": " << f.reason;
  }
}

TEST(CfgLibrary, EveryFileConvertsASongOfItsSource) {
  for (const LibraryCase& c : library) {
    EXPECT_TRUE(std::any_of(std::begin(songs), std::end(songs),
                            [&c](const SongCase& s) { return std::string(s.file) == c.file; }))
        << c.file << " has no song";
  }
  for (const SongCase& s : songs) {
    SCOPED_TRACE(s.file);
    const LibraryCase* c = caseOf(s.file);
    ASSERT_NE(c, nullptr);
    const Converted got = convertBytes(*s.song, withSettings(textOf(readFile(libraryDir + "/" + s.file))));
    ASSERT_EQ(got.result.code, ResultCode::converted) << got.result.failedName;
    const ParsedSmf smf = parseSmf(got.output);
    if (::testing::Test::HasFailure()) return;

    const std::vector<Bytes> bodies = exclusiveBodies(smf);
    const ModuleId destination{static_cast<std::uint8_t>(c->destinationMaker),
                               static_cast<std::uint8_t>(c->destinationModel)};
    EXPECT_TRUE(containsBody(bodies, resetOf(destination))) << "the destination's reset";
    for (const Bytes* other : {&gsReset, &xgSystemOn, &gmSystemOn, &gm2SystemOn}) {
      if (*other != resetOf(destination)) {
        EXPECT_FALSE(containsBody(bodies, *other)) << "a reset of another family is left: " << hexOf(*other);
      }
    }
    if (!s.rhythmMessage.empty()) {
      EXPECT_TRUE(containsBody(bodies, s.rhythmMessage)) << "rhythm part message " << hexOf(s.rhythmMessage);
    }

    const std::map<int, ProgramPick> picks = lastPrograms(smf);
    for (const ProgramPick& want : s.picks) {
      SCOPED_TRACE("channel " + std::to_string(want.channel + 1));
      const auto found = picks.find(want.channel);
      ASSERT_NE(found, picks.end());
      EXPECT_EQ(found->second.msb, want.msb);
      EXPECT_EQ(found->second.lsb, want.lsb);
      EXPECT_EQ(found->second.program, want.program);
    }
    EXPECT_EQ(noteOns(smf, 9), std::vector<int>{s.drumNote});
    EXPECT_EQ(noteOns(smf, 0), std::vector<int>{0x3C});
  }
}

TEST(CfgLibrary, TemplateReadsBack) {
  for (const SongCase& s : songs) {
    SCOPED_TRACE(s.file);
    const std::string path = libraryDir + "/" + s.file;
    ConverterState state;
    ConvertSetup setup = withSettings(textOf(readFile(path)));
    setup.writeTemplate = true;
    const Converted got = convertBytes(state, *s.song, setup);
    ASSERT_EQ(got.result.code, ResultCode::converted) << got.result.failedName;
    const std::vector<std::int16_t> usedTones = got.mapping.used.toneEntries;
    const std::vector<std::int16_t> usedKits = got.mapping.used.drumKits;
    EXPECT_FALSE(usedTones.empty());
    EXPECT_FALSE(usedKits.empty());

    WalkedFile walked;
    walkSettings(got.templateText, "template", walked);
    if (::testing::Test::HasFatalFailure()) return;
    TempDir dir;
    writeFile(dir.file("song.GFC"), got.templateText);
    ConverterState back;
    RecordStorage backStorage(back.tables);
    loadInto(back, backStorage, dir.file("song.GFC"));
    if (::testing::Test::HasFatalFailure()) return;
    expectTablesMatch(back.tables, walked);

    // The template holds the entries the song selected, in order of first
    // use, each as the library file gives it.
    ConverterState original;
    RecordStorage originalStorage(original.tables);
    loadInto(original, originalStorage, path);
    if (::testing::Test::HasFatalFailure()) return;
    const ConversionTables& o = original.tables;
    const ConversionTables& b = back.tables;
    EXPECT_EQ(b.source.maker, o.source.maker);
    EXPECT_EQ(b.source.model, o.source.model);
    EXPECT_EQ(b.destination.maker, o.destination.maker);
    EXPECT_EQ(b.destination.model, o.destination.model);
    EXPECT_EQ(b.ccRuleCount, o.ccRuleCount);
    ASSERT_EQ(b.toneCount, static_cast<int>(usedTones.size()));
    ASSERT_EQ(b.drumKitCount, static_cast<int>(usedKits.size()));
    auto sameEntry = [](const ToneEntry& x, const ToneEntry& y) {
      return x.srcBankMsb == y.srcBankMsb && x.srcBankLsb == y.srcBankLsb && x.srcProgram == y.srcProgram &&
             x.dstBankMsb == y.dstBankMsb && x.dstBankLsb == y.dstBankLsb && x.dstProgram == y.dstProgram &&
             x.keyShift == y.keyShift && x.partAdjust == y.partAdjust;
    };
    for (std::size_t i = 0; i < usedTones.size(); ++i) {
      EXPECT_TRUE(sameEntry(b.toneEntries()[i], o.toneEntries()[usedTones[i]])) << "tone " << i;
    }
    for (std::size_t k = 0; k < usedKits.size(); ++k) {
      EXPECT_TRUE(sameEntry(b.drumKits()[k], o.drumKits()[usedKits[k]])) << "kit " << k;
      EXPECT_EQ(b.noteCount[k], o.noteCount[usedKits[k]]) << "kit " << k;
    }
  }
}

// ---------------------------------------------------------------------------
// What a user hears on the destination.

// Many songs never send channel 10 a program change. Its drum map
// applies all the same, from the first note on, and nothing is written for
// the part: the destination's channel 10 plays its standard kit already.
TEST(CfgLibrary, RhythmPartWithoutProgramChangeMovesItsNotes) {
  const Bytes gsNoDrumProgram =
      smfFile({hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7") +
               drumHits({27, 28, 29, 30, 31, 32, 33, 34, 36}) + hex("00 FF 2F 00")});
  const Bytes xgNoDrumProgram =
      smfFile({hex("00 F0 05 7E 7F 09 01 F7  00 F0 08 43 10 4C 00 00 7E 00 F7") +
               drumHits({13, 14, 15, 16, 17, 18, 20, 21, 22, 30, 32, 36}) + hex("00 FF 2F 00")});
  // A GM2 channel 10 without bank select takes the kit of the default rhythm bank 120.
  const Bytes gm2NoDrumProgram =
      smfFile({hex("00 F0 05 7E 7F 09 03 F7") +
               drumHits({27, 28, 29, 30, 31, 32, 33, 34, 36, 82, 85, 86, 87}) + hex("00 FF 2F 00")});
  struct Case {
    const char* file;
    const Bytes* song;
    std::vector<int> heard;  // the note-ons of channel 10 after conversion
  };
  // clang-format off
  const Case cases[] = {
    // High Q, Slap, Scratch Push/Pull, Sticks, Square Click, Metronome Click/Bell
    {"gs2xg.cfg", &gsNoDrumProgram, {15, 16, 17, 18, 32, 20, 21, 22, 36}},
    {"gs2gm.cfg", &gsNoDrumProgram, {37, 39, 78, 79, 37, 37, 37, 53, 36}},
    // Surdo Mute/Open, Hi Q, Whip Slap, Scratch Push/Pull, Click Noise,
    // Metronome Click/Bell, Castanet, Sticks
    {"xg2gs.cfg", &xgNoDrumProgram, {86, 87, 27, 28, 29, 30, 32, 33, 34, 85, 31, 36}},
    {"xg2gm.cfg", &xgNoDrumProgram, {86, 87, 27, 28, 29, 30, 32, 33, 34, 85, 31, 36}},
    // GM2 kits place these notes as GS sets do.
    {"xgtogm2.cfg", &xgNoDrumProgram, {86, 87, 27, 28, 29, 30, 32, 33, 34, 85, 31, 36}},
    {"gm2toxg.cfg", &gm2NoDrumProgram, {15, 16, 17, 18, 32, 20, 21, 22, 36, 82, 30, 13, 14}},
    {"gm2togm.cfg", &gm2NoDrumProgram, {37, 39, 78, 79, 37, 37, 37, 53, 36, 69, 37, 62, 64}},
    {"gm2togs.cfg", &gm2NoDrumProgram, {27, 28, 29, 30, 31, 32, 33, 34, 36, 82, 85, 86, 87}},
    {"gstogm2.cfg", &gsNoDrumProgram, {27, 28, 29, 30, 31, 32, 33, 34, 36}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ParsedSmf smf = convertWithLibrary(c.file, *c.song);
    if (smf.tracks.empty()) continue;
    EXPECT_EQ(noteOns(smf, 9), c.heard);
    EXPECT_EQ(lastPrograms(smf).count(9), 0u) << "no program change is written for channel 10";
  }
}

// A kit that no line names takes the file's catch-all line: the destination's
// standard kit, so the part stays a rhythm part (a GM song's channel 10 with
// program 114 keeps XG bank MSB 127 and does not become Steel Drums; a
// maker-42 kit does not keep drum bank 62, which no XG part plays), with the
// standard kit's note map. A later program change without bank select takes
// the catch-all line's source bank and finds its own line.
TEST(CfgLibrary, UnlistedKitStaysARhythmPart) {
  // Channel 10: program 114 (no kit), a note, program 16 (a listed kit), the note.
  auto song = [](const char* reset, const char* bankSelect, int note) {
    const Bytes hit = drumHits({note});
    return smfFile(
        {hex(reset) + hex(bankSelect) + hex("00 C9 72") + hit + hex("00 C9 10") + hit + hex("00 FF 2F 00")});
  };
  const Bytes gs = song("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7", "", 27);
  const Bytes xg =
      song("00 F0 05 7E 7F 09 01 F7  00 F0 08 43 10 4C 00 00 7E 00 F7", "00 B9 00 7F  00 B9 20 00", 15);
  const Bytes gm = song("00 F0 05 7E 7F 09 01 F7", "", 35);
  const Bytes korg = song("00 F0 05 7E 7F 09 01 F7", "", 36);  // the default drum bank 62
  const Bytes gm2 = song("00 F0 05 7E 7F 09 03 F7", "00 B9 00 78  00 B9 20 00", 27);
  struct Case {
    const char* file;
    const Bytes* song;
    ProgramPick unlisted, listed;  // channel 10 after each program change
    std::vector<int> heard;        // its two note-ons
  };
  // clang-format off
  const Case cases[] = {
    {"gs2xg.cfg",   &gs,   {9, 127, 0, 0}, {9, 127, 0, 16}, {15, 15}},
    {"gs2gm.cfg",   &gs,   {9,   0, 0, 0}, {9,   0, 0,  0}, {37, 37}},
    {"xg2gs.cfg",   &xg,   {9,   0, 0, 0}, {9,   0, 0, 16}, {27, 27}},
    {"xg2gm.cfg",   &xg,   {9,   0, 0, 0}, {9,   0, 0,  0}, {27, 27}},
    {"gm2gs.cfg",   &gm,   {9,   0, 0, 0}, {9,   0, 0,  0}, {35, 35}},
    {"gm2xg.cfg",   &gm,   {9, 127, 0, 0}, {9, 127, 0,  0}, {35, 35}},
    {"korg2gs.cfg", &korg, {9,   0, 0, 0}, {9,   0, 0, 16}, {36, 36}},
    {"korg2xg.cfg", &korg, {9, 127, 0, 0}, {9, 127, 0, 16}, {36, 36}},
    {"korg2gm.cfg", &korg, {9,   0, 0, 0}, {9,   0, 0,  0}, {36, 36}},
    {"gstogm2.cfg", &gs,   {9, 120, 0, 0}, {9, 120, 0, 16}, {27, 27}},
    {"xgtogm2.cfg", &xg,   {9, 120, 0, 0}, {9, 120, 0, 16}, {27, 27}},
    {"gmtogm2.cfg", &gm,   {9, 120, 0, 0}, {9, 120, 0,  0}, {35, 35}},
    {"gm2togs.cfg", &gm2,  {9,   0, 0, 0}, {9,   0, 0, 16}, {27, 27}},
    {"gm2toxg.cfg", &gm2,  {9, 127, 0, 0}, {9, 127, 0, 16}, {15, 15}},
    {"gm2togm.cfg", &gm2,  {9,   0, 0, 0}, {9,   0, 0,  0}, {37, 37}},
  };
  // clang-format on
  for (const LibraryCase& c : library) {
    ConverterState state;
    RecordStorage storage(state.tables);
    loadInto(state, storage, libraryDir + "/" + c.file);
    if (::testing::Test::HasFatalFailure()) return;
    const auto kits = state.tables.drumKits();
    const bool catchAll =
        std::any_of(kits.begin(), kits.end(), [](const ToneEntry& e) { return e.srcProgram == 255; });
    const bool listed = std::any_of(std::begin(cases), std::end(cases),
                                    [&c](const Case& k) { return std::string(k.file) == c.file; });
    EXPECT_EQ(listed, catchAll) << c.file << ": a row here for each file with a catch-all kit line";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ParsedSmf smf = convertWithLibrary(c.file, *c.song);
    if (smf.tracks.empty()) continue;
    const std::vector<ProgramPick> picks = programPicks(smf)[9];
    ASSERT_EQ(picks.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const ProgramPick& want = i == 0 ? c.unlisted : c.listed;
      SCOPED_TRACE(i == 0 ? "program 114" : "program 16");
      EXPECT_EQ(picks[i].msb, want.msb);
      EXPECT_EQ(picks[i].lsb, want.lsb);
      EXPECT_EQ(picks[i].program, want.program);
    }
    EXPECT_EQ(noteOns(smf, 9), c.heard);
  }
}

// An XG SFX voice (bank MSB 64, LSB 0) is a sound effect in every XG-source
// file: each of the 128 programs has a line of its own that gives the
// destination's effect of its block of 16 (0-15 guitar noises to program
// 120, ..., 112-127 weapons to 127), its named counterpart's variation
// where there is one. Without such a line the program would fall back to
// the capital tone of its number: XG SFX 1 would play Bright Acoustic Piano.
TEST(CfgLibrary, EveryXgSfxVoiceIsASoundEffect) {
  struct Case {
    const char* file;
    int bankMsb, bankLsb;  // of the destination; -1: any (a variation)
  };
  for (const Case& c : {Case{"xg2gm.cfg", 0, 0}, Case{"xg2gs.cfg", -1, 0}, Case{"xgtogm2.cfg", 121, -1}}) {
    SCOPED_TRACE(c.file);
    ConverterState state;
    RecordStorage storage(state.tables);
    loadInto(state, storage, libraryDir + "/" + c.file);
    if (::testing::Test::HasFatalFailure()) return;
    for (int program = 0; program < 128; ++program) {
      SCOPED_TRACE("SFX voice " + std::to_string(program));
      const int index = findEntryFor(state.tables, false, {64, 0, static_cast<std::uint8_t>(program)});
      ASSERT_NE(index, noEntry);
      const ToneEntry& entry = state.tables.toneEntries()[static_cast<std::size_t>(index)];
      EXPECT_EQ(entry.srcBankMsb, 64) << "a line of its own";
      EXPECT_EQ(entry.dstProgram, 120 + program / 16);
      if (c.bankMsb >= 0) {
        EXPECT_EQ(entry.dstBankMsb, c.bankMsb);
      }
      if (c.bankLsb >= 0) {
        EXPECT_EQ(entry.dstBankLsb, c.bankLsb);
      }
    }
  }
  // The bytes of one: XG SFX voice 1 (Guitar Cutting Noise's block) on channel 2.
  // clang-format off
  const TrackCase cases[] = {
    {"xgtogm2.cfg", textOf(readFile(libraryDir + "/xgtogm2.cfg")),
     hex("00 B1 00 40  00 B1 20 00  00 C1 01"), hex("00 B1 00 79  00 B1 20 00  00 C1 78")},
    {"xg2gm.cfg", textOf(readFile(libraryDir + "/xg2gm.cfg")),
     hex("00 B1 00 40  00 B1 20 00  00 C1 01"), hex("00 B1 00 00  00 B1 20 00  00 C1 78")},
    {"xg2gs.cfg", textOf(readFile(libraryDir + "/xg2gs.cfg")),
     hex("00 B1 00 40  00 B1 20 00  00 C1 01"), hex("00 B1 00 00  00 B1 20 00  00 C1 78")},
  };
  // clang-format on
  expectTracks(cases);
}

// The GM2 files pair their tones both ways: a GM2 variation that a file to
// GM2 reaches, or that a file from GM2 sends to a voice other than the
// capital, comes back to itself through the other file of the pair (GM2 ->
// GS or XG -> GM2). A line that pairs one way only (a GM2 Acid Bass sent to
// the XG basic voice while XG AcidBass comes to GM2 Acid Bass) fails here.
TEST(CfgLibrary, Gm2TablesPairTheirVariationsBothWays) {
  struct Pair {
    const char* toGm2;
    const char* fromGm2;
  };
  for (const Pair& pair : {Pair{"gstogm2.cfg", "gm2togs.cfg"}, Pair{"xgtogm2.cfg", "gm2toxg.cfg"}}) {
    SCOPED_TRACE(std::string(pair.toGm2) + " and " + pair.fromGm2);
    ConverterState to, from;
    RecordStorage toStorage(to.tables), fromStorage(from.tables);
    loadInto(to, toStorage, libraryDir + "/" + pair.toGm2);
    loadInto(from, fromStorage, libraryDir + "/" + pair.fromGm2);
    if (::testing::Test::HasFatalFailure()) return;
    auto destinationOf = [](const ConversionTables& tables, const ProgramKey& key) {
      const int index = findEntryFor(tables, false, key);
      EXPECT_NE(index, noEntry);
      if (index == noEntry) return key;
      const ToneEntry& e = tables.toneEntries()[static_cast<std::size_t>(index)];
      return ProgramKey{e.dstBankMsb, e.dstBankLsb, e.dstProgram};
    };
    std::vector<ProgramKey> variations;
    for (const ToneEntry& e : to.tables.toneEntries()) {
      if (e.dstBankLsb != 0) variations.push_back({e.dstBankMsb, e.dstBankLsb, e.dstProgram});
    }
    for (const ToneEntry& e : from.tables.toneEntries()) {
      if (e.srcBankLsb != 0 && (e.dstBankMsb != 0 || e.dstBankLsb != 0))
        variations.push_back({e.srcBankMsb, e.srcBankLsb, e.srcProgram});
    }
    ASSERT_GT(variations.size(), 80u);
    for (const ProgramKey& gm2 : variations) {
      const ProgramKey away = destinationOf(from.tables, gm2);
      const ProgramKey back = destinationOf(to.tables, away);
      const auto text = [](const ProgramKey& k) {
        return std::to_string(k.bankMsb) + "/" + std::to_string(k.bankLsb) + "/" + std::to_string(k.program);
      };
      EXPECT_EQ(text(back), text(gm2)) << "by way of " << text(away);
    }
  }
}

// The drum sounds of the standard kits outside the General MIDI notes 35-81,
// one name per sound (module facts: the GS Standard set, which General MIDI 2
// took over, and the XG Standard Kit; XG 20 Click Noise is the nearest to
// Square Click, XG 82-84 are not verified).
const std::map<int, std::string> gsStandardSounds = {
    {27, "High Q"},     {28, "Slap"},         {29, "Scratch Push"},    {30, "Scratch Pull"},
    {31, "Sticks"},     {32, "Square Click"}, {33, "Metronome Click"}, {34, "Metronome Bell"},
    {82, "Shaker"},     {83, "Jingle Bell"},  {84, "Bell Tree"},       {85, "Castanets"},
    {86, "Mute Surdo"}, {87, "Open Surdo"}};
const std::map<int, std::string> xgStandardSounds = {
    {13, "Mute Surdo"},      {14, "Open Surdo"},     {15, "High Q"},      {16, "Slap"},
    {17, "Scratch Push"},    {18, "Scratch Pull"},   {19, "Finger Snap"}, {20, "Square Click"},
    {21, "Metronome Click"}, {22, "Metronome Bell"}, {23, "Seq Click L"}, {24, "Seq Click H"},
    {25, "Brush Tap"},       {26, "Brush Swirl"},    {27, "Brush Slap"},  {28, "Brush Tap Swirl"},
    {29, "Snare Roll"},      {30, "Castanets"},      {31, "Snare Soft"},  {32, "Sticks"},
    {33, "Kick Soft"},       {34, "Open Rim Shot"},  {82, "Shaker"},      {83, "Jingle Bell"},
    {84, "Bell Tree"}};

std::string soundAt(const std::map<int, std::string>& sounds, int note) {
  const auto found = sounds.find(note);
  return found != sounds.end() ? found->second : "note " + std::to_string(note);
}

// The notes 27-34 and 82-87 that General MIDI songs use (the GS and General
// MIDI 2 sounds) name the same sound on XG after gm2xg and are back where
// they were after xg2gm; GS songs take the same way through gs2xg and xg2gs,
// and a maker-42 song's standard kit through korg2xg. One note a beat on
// channel 10, which gets no program change (its standard kit).
TEST(CfgLibrary, DrumNotesOutsideGmRoundTripThroughXg) {
  std::vector<int> notes;
  for (int n = 27; n <= 34; ++n) notes.push_back(n);
  for (int n = 82; n <= 87; ++n) notes.push_back(n);
  Bytes hits;
  for (const int note : notes) hits = hits + drumHits({note});
  struct Case {
    const char* there;
    const char* back;  // empty: one way only
    const char* reset;
  };
  // clang-format off
  const Case cases[] = {
    {"gm2xg.cfg",   "xg2gm.cfg", "00 F0 05 7E 7F 09 01 F7"},
    {"gs2xg.cfg",   "xg2gs.cfg", "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"},
    {"korg2xg.cfg", "",          "00 F0 05 7E 7F 09 01 F7"},
    {"gm2toxg.cfg", "xgtogm2.cfg", "00 F0 05 7E 7F 09 03 F7"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.there);
    const Bytes song = smfFile({hex(c.reset) + hits + hex("00 FF 2F 00")});
    const Converted there = convertBytes(song, withSettings(textOf(readFile(libraryDir + "/" + c.there))));
    ASSERT_EQ(there.result.code, ResultCode::converted);
    const std::vector<int> onXg = noteOns(parseSmf(there.output), 9);
    ASSERT_EQ(onXg.size(), notes.size());
    std::vector<int> backAgain;
    if (*c.back != '\0') {
      const Converted back =
          convertBytes(there.output, withSettings(textOf(readFile(libraryDir + "/" + c.back))));
      ASSERT_EQ(back.result.code, ResultCode::converted);
      backAgain = noteOns(parseSmf(back.output), 9);
      ASSERT_EQ(backAgain.size(), notes.size());
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(notes[i]));
      EXPECT_EQ(soundAt(xgStandardSounds, onXg[i]), soundAt(gsStandardSounds, notes[i]));
      if (!backAgain.empty()) {
        EXPECT_EQ(backAgain[i], notes[i]);
      }
    }
  }
}

// The NRPN LSBs (drum instrument notes) of drum level edits on a channel.
std::vector<int> drumEditNotes(const ParsedSmf& smf, int channel) {
  std::vector<int> notes;
  int msb = -1;
  for (const auto& track : smf.tracks) {
    for (const Event& e : track) {
      if (e.status != (0xB0 | channel)) continue;
      if (e.data[0] == 99) msb = e.data[1];
      if (e.data[0] == 98 && msb == 0x1A) notes.push_back(e.data[1]);
    }
  }
  return notes;
}

// The channels a GS module plays as rhythm parts at the end of the song:
// channel 10, and those a "use for rhythm part" message makes so.
std::vector<bool> gsRhythmChannels(const ParsedSmf& smf) {
  std::vector<bool> rhythm(16, false);
  rhythm[9] = true;
  for (const Bytes& body : exclusiveBodies(smf)) {
    if (body.size() >= 9 && body[0] == 0x41 && body[3] == 0x12 && body[4] == 0x40 && body[6] == 0x15) {
      const int part = body[5];
      const int channel = part == 0x10 ? 9 : (part <= 0x19 ? part - 0x11 : part - 0x10);
      if (channel >= 0 && channel < 16) rhythm[static_cast<std::size_t>(channel)] = body[7] != 0;
    }
  }
  return rhythm;
}

// A GS song with rhythm parts on channels 10, 11 (Electronic set) and 16
// (Room set), every drum note from 27 to 87 on each, a drum level edit on
// each, and a variation tone on channel 1. Through gs2xg and back through
// xg2gs every note keeps its part kind and its drum sound (the XG note
// between names the same sound), and so does every drum edit; through
// gs2gm every drum note ends on channel 10.
TEST(CfgLibrary, GsRhythmPartsRoundTripThroughXg) {
  Bytes body =
      hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"
          " 00 F0 0A 41 10 42 12 40 1A 15 02 0F F7"  // channel 11: rhythm map 2
          " 00 F0 0A 41 10 42 12 40 1F 15 02 0A F7"  // channel 16: rhythm map 2
          " 00 BA 00 00  00 CA 18  00 BF 00 00  00 CF 08"
          " 00 B0 00 08  00 C0 04"  // channel 1: Detuned EP 1
          " 00 B9 63 1A  00 B9 62 1B  00 B9 06 50"
          " 00 BA 63 1A  00 BA 62 55  00 BA 06 50"
          " 00 BF 63 1A  00 BF 62 1E  00 BF 06 50");
  std::vector<int> drumNotes;
  for (int note = 27; note <= 87; ++note) drumNotes.push_back(note);
  for (const int channel : {9, 10, 15}) {
    for (const int note : drumNotes) {
      body = body +
             Bytes{0x00, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note), 0x64};
      body = body +
             Bytes{0x10, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 0x40};
    }
  }
  body = body + hex("00 90 3C 64  60 80 3C 40  00 FF 2F 00");
  const Bytes song = smfFile({body});

  const Converted toXg = convertBytes(song, withSettings(textOf(readFile(libraryDir + "/gs2xg.cfg"))));
  ASSERT_EQ(toXg.result.code, ResultCode::converted);
  const Converted back = convertBytes(toXg.output, withSettings(textOf(readFile(libraryDir + "/xg2gs.cfg"))));
  ASSERT_EQ(back.result.code, ResultCode::converted);
  const ParsedSmf xg = parseSmf(toXg.output);
  const ParsedSmf gs = parseSmf(back.output);

  const std::map<int, ProgramPick> onXg = lastPrograms(xg);
  const std::vector<bool> rhythmOnGs = gsRhythmChannels(gs);
  for (const int channel : {9, 10, 15}) {
    SCOPED_TRACE("channel " + std::to_string(channel + 1));
    // XG plays a part whose bank MSB is 127 as drums; channel 10 has no
    // program change and is a drum part by default.
    if (channel != 9) {
      ASSERT_EQ(onXg.count(channel), 1u);
      EXPECT_EQ(onXg.at(channel).msb, 127);
    }
    EXPECT_TRUE(rhythmOnGs[static_cast<std::size_t>(channel)]);
    const std::vector<int> between = noteOns(xg, channel);
    ASSERT_EQ(between.size(), drumNotes.size());
    EXPECT_EQ(noteOns(gs, channel), drumNotes);
    for (std::size_t i = 0; i < drumNotes.size(); ++i) {
      const int note = drumNotes[i];
      if (note >= 35 && note <= 81) {
        EXPECT_EQ(between[i], note);
      } else {
        EXPECT_EQ(soundAt(xgStandardSounds, between[i]), soundAt(gsStandardSounds, note)) << "note " << note;
      }
    }
  }
  EXPECT_EQ(drumEditNotes(xg, 9), std::vector<int>{15});
  // High Q, Castanets and Scratch Pull, where XG plays them.
  EXPECT_EQ(drumEditNotes(xg, 10), std::vector<int>{30});
  EXPECT_EQ(drumEditNotes(xg, 15), std::vector<int>{18});
  EXPECT_EQ(drumEditNotes(gs, 9), std::vector<int>{27});
  EXPECT_EQ(drumEditNotes(gs, 10), std::vector<int>{85});
  EXPECT_EQ(drumEditNotes(gs, 15), std::vector<int>{30});
  EXPECT_FALSE(rhythmOnGs[0]);
  EXPECT_EQ(noteOns(gs, 0), std::vector<int>{0x3C});
  EXPECT_EQ(lastPrograms(gs).at(0).msb, 8) << "the variation tone comes back";

  const Converted toGm = convertBytes(song, withSettings(textOf(readFile(libraryDir + "/gs2gm.cfg"))));
  ASSERT_EQ(toGm.result.code, ResultCode::converted);
  const ParsedSmf gm = parseSmf(toGm.output);
  EXPECT_EQ(noteOns(gm, 9).size(), 3 * drumNotes.size()) << "every drum note on channel 10";
  EXPECT_TRUE(noteOns(gm, 10).empty());
  EXPECT_TRUE(noteOns(gm, 15).empty());
  EXPECT_EQ(noteOns(gm, 0), std::vector<int>{0x3C});
}

// What a module hears: each note-on with its channel and the bank and program
// in force on the channel (bank select values as of its last program change).
struct HeardNote {
  int channel, note, msb, lsb, program;
  bool operator==(const HeardNote&) const = default;
};

std::vector<HeardNote> heardNotes(const ParsedSmf& smf) {
  std::vector<HeardNote> heard;
  int msb[16], lsb[16], pendingMsb[16], pendingLsb[16], program[16];
  for (int* field : {msb, lsb, pendingMsb, pendingLsb, program}) std::fill(field, field + 16, -1);
  for (const auto& track : smf.tracks) {
    for (const Event& e : track) {
      const int channel = e.status & 0x0F;
      if ((e.status & 0xF0) == 0xB0 && e.data[0] == 0) pendingMsb[channel] = e.data[1];
      if ((e.status & 0xF0) == 0xB0 && e.data[0] == 32) pendingLsb[channel] = e.data[1];
      if ((e.status & 0xF0) == 0xC0) {
        msb[channel] = pendingMsb[channel];
        lsb[channel] = pendingLsb[channel];
        program[channel] = e.data[0];
      }
      if ((e.status & 0xF0) == 0x90 && e.data[1] != 0)
        heard.push_back({channel, e.data[0], msb[channel], lsb[channel], program[channel]});
    }
  }
  return heard;
}

std::string heardText(const std::vector<HeardNote>& notes) {
  std::string text;
  for (const HeardNote& n : notes) {
    text += "ch" + std::to_string(n.channel + 1) + " " + std::to_string(n.note) + " @" +
            std::to_string(n.msb) + "/" + std::to_string(n.lsb) + "/" + std::to_string(n.program) + "\n";
  }
  return text;
}

// A GM2 song through GS and through XG and back: every note plays on the part
// kind, kit or tone (variation included) and drum sound it had; through
// General MIDI and back, as much of it as General MIDI holds. Rhythm parts on
// channels 10, 11 and 16 and parts that change kind; the drum notes that GS
// and GM2 place alike and XG elsewhere. (The GM2 SFX kit is left out: an XG
// source takes its SFX Kit bank, MSB 126, for a normal part.)
TEST(CfgLibrary, Gm2RoundTripKeepsPartKindsKitsAndSounds) {
  Bytes events = hex("00 F0 05 7E 7F 09 03 F7");
  auto select = [&events](int channel, int msb, int lsb, int program) {
    const auto n = static_cast<std::uint8_t>(channel);
    events = events + Bytes{0x00,
                            static_cast<std::uint8_t>(0xB0 | n),
                            0x00,
                            static_cast<std::uint8_t>(msb),
                            0x00,
                            static_cast<std::uint8_t>(0xB0 | n),
                            0x20,
                            static_cast<std::uint8_t>(lsb),
                            0x00,
                            static_cast<std::uint8_t>(0xC0 | n),
                            static_cast<std::uint8_t>(program)};
  };
  auto play = [&events](int channel, std::initializer_list<int> notes) {
    const auto n = static_cast<std::uint8_t>(channel);
    for (const int note : notes) {
      events =
          events + Bytes{0x00, static_cast<std::uint8_t>(0x90 | n), static_cast<std::uint8_t>(note), 0x64,
                         0x30, static_cast<std::uint8_t>(0x80 | n), static_cast<std::uint8_t>(note), 0x40};
    }
  };
  const std::initializer_list<int> drums = {27, 28, 29, 30, 31, 32, 33, 34, 36,
                                            38, 42, 82, 83, 84, 85, 86, 87};
  select(0, 121, 3, 4);  // 60's E.Piano
  select(1, 121, 1, 5);  // Detuned EP2
  select(2, 121, 0, 24);
  select(3, 121, 2, 0);    // Piano 1d
  select(9, 120, 0, 25);   // Analog
  select(10, 120, 0, 0);   // channel 11: Standard
  select(15, 120, 0, 40);  // channel 16: Brush
  play(0, {60, 64});
  play(1, {62});
  play(2, {40});
  play(3, {72});
  play(9, drums);
  play(10, drums);
  play(15, {36, 38, 85});
  for (const int kit : {8, 16, 24, 32, 48}) {
    select(10, 120, 0, kit);
    play(10, {27, 36, 86});
  }
  select(10, 121, 0, 48);  // channel 11 turns melodic, then rhythm again
  play(10, {60});
  select(10, 120, 0, 25);
  play(10, {33, 34});
  select(9, 121, 1, 16);  // channel 10 melodic: Detuned Or1
  play(9, {48});
  const Bytes song = smfFile({events + hex("00 FF 2F 00")});

  const std::vector<HeardNote> original = heardNotes(parseSmf(song));
  for (const auto& [there, back] :
       {std::pair{"gm2togs.cfg", "gstogm2.cfg"}, {"gm2toxg.cfg", "xgtogm2.cfg"}}) {
    SCOPED_TRACE(std::string(there) + " and " + back);
    const ParsedSmf away = convertWithLibrary(there, song);
    if (away.tracks.empty()) continue;
    const Bytes awayBytes =
        convertBytes(song, withSettings(textOf(readFile(libraryDir + "/" + there)))).output;
    const ParsedSmf home = convertWithLibrary(back, awayBytes);
    EXPECT_EQ(heardText(heardNotes(home)), heardText(original));
  }

  // Through General MIDI, which has one kit, no variations and drums on
  // channel 10 only: every rhythm part comes back on channel 10 with the GM2
  // Standard kit, its notes 27-34 and 82-87 at the nearest General MIDI notes
  // (but in the Orchestra kit, whose notes are kept), and every melodic part
  // keeps its channel and program. A melodic channel 10 has no General MIDI
  // counterpart and is left out of the comparison.
  const std::map<int, int> nearestGm = {{27, 37}, {28, 39}, {29, 78}, {30, 79}, {31, 37}, {32, 37}, {33, 37},
                                        {34, 53}, {82, 69}, {83, 54}, {84, 74}, {85, 37}, {86, 62}, {87, 64}};
  std::vector<HeardNote> throughGm;
  for (const HeardNote& n : original) {
    if (n.msb == 121 && n.channel == 9) continue;
    if (n.msb == 120) {
      const auto moved = nearestGm.find(n.note);
      const int note = moved != nearestGm.end() && n.program != 48 ? moved->second : n.note;
      throughGm.push_back({9, note, 120, 0, 0});
    } else {
      throughGm.push_back({n.channel, n.note, 121, 0, n.program});
    }
  }
  const Bytes onGm = convertBytes(song, withSettings(textOf(readFile(libraryDir + "/gm2togm.cfg")))).output;
  std::vector<HeardNote> home = heardNotes(convertWithLibrary("gmtogm2.cfg", onGm));
  std::erase_if(home, [](const HeardNote& n) { return n.channel == 9 && n.note == 48; });
  EXPECT_EQ(heardText(home), heardText(throughGm));
}

// 500001 us is 119.9998 beats per minute and 648648 us 92.5: taken through
// whole beats per minute they would come back as 504201 and 652173 us.
TEST(CfgLibrary, EveryFileKeepsTheTempo) {
  const Bytes song =
      smfFile({hex("00 FF 51 03 07 A1 21  00 90 3C 64  60 FF 51 03 09 E5 C8  00 80 3C 40  00 FF 2F 00")});
  for (const LibraryCase& c : library) {
    SCOPED_TRACE(c.file);
    const ParsedSmf smf = convertWithLibrary(c.file, song);
    EXPECT_EQ(tempoBodies(smf), (std::vector<Bytes>{hex("07 A1 21"), hex("09 E5 C8")}));
  }
}

}  // namespace

}  // namespace tonewarp
