// tests/settings/track_assignments_test.cpp
#include "settings/track_assignments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.h"

namespace tonewarp {

namespace {

using namespace std::string_literals;

// The names of the filled slots, "|" between them.
std::string namesOf(const TrackAssignments& a) {
  std::string out;
  // Only the first trackSettingsCount slots are joined. An empty slot among them still gets its
  // separator, so "a.cfg||c.cfg" shows that the second slot was used up without a name.
  for (int i = 0; i < a.trackSettingsCount; ++i)
    out += (i == 0 ? "" : "|") + a.trackSettings[static_cast<std::size_t>(i)];
  return out;
}

// Overwrites the same file on each call but does not clear the table, so a second call with the
// same table shows how loading continues.
LoadResult loadText(TrackAssignments& a, const TempDir& dir, const std::string& text) {
  writeFile(dir.file("tracks.trk"), text);
  return loadTrackAssignments(a, dir.file("tracks.trk"));
}

// Shows the main rules together: a blank before the name is skipped, the name ends at the next
// blank, and the line under [CH] adds no slot.
TEST(TrackAssignments, Example) {
  TempDir dir;
  TrackAssignments a;
  ASSERT_EQ(loadText(a, dir,
                     settingsText({"; one settings file per track", "[TRACK]", "TRACK 1,conduct.cfg",
                                   "TRACK 2,piano.cfg  strings and piano", "TRACK 3, drums.cfg", "[CH]",
                                   "CH 10,drums"})),
            LoadResult::loaded);
  EXPECT_EQ(a.trackSettingsCount, 3);
  EXPECT_EQ(namesOf(a), "conduct.cfg|piano.cfg|drums.cfg");
  EXPECT_EQ(a.nameOf(0), "conduct.cfg");
  // Slot 3 is the first unfilled one, 48 lies just past the last slot and -1 before the first. All
  // three must give an empty name and not read outside the table.
  EXPECT_EQ(a.nameOf(3), "");
  EXPECT_EQ(a.nameOf(48), "");
  EXPECT_EQ(a.nameOf(-1), "");
}

// The cases cover which section is active, how a value is cut into a name and which lines use up a
// slot.
TEST(TrackAssignments, Lines) {
  struct TrackCase {
    const char* name;
    std::string text;
    std::string names;  // the filled slots, "|" between them
  };
  // Builds 49 lines, named 0.cfg to 48.cfg, for a table of 48 slots.
  std::string many = "[TRACK]\r\n";
  std::string expectedMany;
  for (int n = 0; n < 49; ++n) {
    many += "TRACK," + std::to_string(n) + ".cfg\r\n";
    // The last line goes into the file text but not into the expected names, which end with
    // 47.cfg.
    if (n >= 48) continue;
    if (n > 0) expectedMany += '|';
    expectedMany += std::to_string(n);
    expectedMany += ".cfg";
  }
  // A name of 100 characters must survive whole. The limit is that of the value text, where 130
  // characters are cut to 126.
  const std::string longName(100, 'n');
  // clang-format off
  const TrackCase cases[] = {
    {"the key field is only a label",               "[TRACK]\r\nTRACK 7,a.cfg\r\n",             "a.cfg"},
    {"a 49th line is ignored",                      many,                                       expectedMany},
    {"an empty value uses up its slot",             "[TRACK]\r\nT1,a.cfg\r\nT2,\r\nT3,c.cfg\r\n", "a.cfg||c.cfg"},
    {"blanks only use up the slot too",             "[TRACK]\r\nT1, \t \r\nT2,b.cfg\r\n",       "|b.cfg"},
    {"a data line before any header is ignored",    "T,x.cfg\r\n[TRACK]\r\nT,a.cfg\r\n",        "a.cfg"},
    {"[TRACKS] before [TRACK] selects nothing",     "[TRACKS]\r\nT,x.cfg\r\n[TRACK]\r\nT,a.cfg\r\n", "a.cfg"},
    {"[TRACKS] after [TRACK] keeps [TRACK]",        "[TRACK]\r\nT,a.cfg\r\n[TRACKS]\r\nT,b.cfg\r\n", "a.cfg|b.cfg"},
    {"[track] selects nothing",                     "[track]\r\nT,a.cfg\r\n",                   ""},
    {"[CH] lines change nothing",                   "[TRACK]\r\nT,a.cfg\r\n[CH]\r\nCH 1,b.cfg\r\n[TRACK]\r\nT,c.cfg\r\n",
                                                                                                "a.cfg|c.cfg"},
    {"a tab ends the word",                         "[TRACK]\r\nT,a.cfg\tb.cfg\r\n",            "a.cfg"},
    {"a lone LF ends the word",                     "[TRACK]\nT,a.cfg\nT,b.cfg\n",              "a.cfg|b.cfg"},
    {"a NUL byte ends the word",                    "[TRACK]\r\nT,a.c\0fg\r\nT,b.cfg\r\n"s,     "a.c|b.cfg"},
    {"a name longer than 69 characters is kept",    "[TRACK]\r\nT," + longName + "\r\n",         longName},
    {"the value text ends at 126 bytes",            "[TRACK]\r\nT," + std::string(130, 'n') + "\r\n",
                                                                                                std::string(126, 'n')},
    {"a key field reaching the end stores nothing", "[TRACK]\r\nT,a.cfg\r\nT b.cfg",             "a.cfg"},
    {"an empty line swallows the next key field",   "[TRACK]\r\n\r\nT,a.cfg\r\n",               "a.cfg"},
    {"an empty line swallows a header",             "[CH]\r\n\r\n[TRACK]\r\nT,a.cfg\r\n",       ""},
    {"a comment line is passed over",               "[TRACK]\r\n; T,x.cfg\r\nT,a.cfg\r\n",      "a.cfg"},
  };
  // clang-format on
  TempDir dir;
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new table, because loading adds to the slots already filled and the names
    // of earlier cases would come first.
    TrackAssignments a;
    ASSERT_EQ(loadText(a, dir, c.text), LoadResult::loaded);
    EXPECT_EQ(namesOf(a), c.names);
  }
}

// The fill count lives in the table and not in a single load, so c.cfg goes into slot 2 after the
// two names of the first file.
TEST(TrackAssignments, SecondFileContinuesAfterTheFirst) {
  TempDir dir;
  TrackAssignments a;
  ASSERT_EQ(loadText(a, dir, "[TRACK]\r\nT,a.cfg\r\nT,b.cfg\r\n"), LoadResult::loaded);
  ASSERT_EQ(loadText(a, dir, "[TRACK]\r\nT,c.cfg\r\n"), LoadResult::loaded);
  EXPECT_EQ(namesOf(a), "a.cfg|b.cfg|c.cfg");
}

// The table is filled first, so that a failed load which cleared or changed it would be noticed.
TEST(TrackAssignments, FileThatCannotBeOpenedLeavesTableUnchanged) {
  TempDir dir;
  TrackAssignments a;
  ASSERT_EQ(loadText(a, dir, "[TRACK]\r\nT,a.cfg\r\n"), LoadResult::loaded);
  EXPECT_EQ(loadTrackAssignments(a, dir.file("missing.trk")), LoadResult::unreadable);
  // A directory is a case of its own: on Linux fopen can open one for reading, and only the read
  // then fails.
  EXPECT_EQ(loadTrackAssignments(a, dir.path()), LoadResult::unreadable);
  EXPECT_EQ(namesOf(a), "a.cfg");
}

// Feeds the loader ten texts of at least 50000 bytes and checks only the limits of the table,
// since the names themselves can't be foretold.
TEST(TrackAssignments, BinaryJunk) {
  TempDir dir;
  std::uint32_t seed = 777;
  for (int round = 0; round < 10; ++round) {
    std::string text = "[TRACK]\n";
    while (text.size() < 50000) {
      // The unsigned arithmetic wraps by definition and the seed is fixed, so every run gets the
      // same bytes. The seed carries on from round to round, which makes the texts differ.
      seed = seed * 1103515245u + 12345u;
      const char c = static_cast<char>(seed >> 16);
      // The top four bits choose the piece: 0 gives a comma, 1 a section header and the other 14
      // values the byte taken from bits 16 to 23. The extra commas and headers let the junk get as
      // far as storing names.
      text += (seed >> 28) == 0   ? std::string(",")
              : (seed >> 28) == 1 ? std::string("\n[TRACK]\n")
                                  : std::string(1, c);
    }
    TrackAssignments a;
    ASSERT_EQ(loadText(a, dir, text), LoadResult::loaded);
    EXPECT_LE(a.trackSettingsCount, TrackAssignments::capacity);
    // Goes over the whole array, the unfilled slots included.
    for (const std::string& name : a.trackSettings) EXPECT_LE(name.size(), 126u);
  }
}

}  // namespace

}  // namespace tonewarp
