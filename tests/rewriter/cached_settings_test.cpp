// tests/rewriter/cached_settings_test.cpp
// A settings file read once for a batch and copied into each conversion:
// song after song converted with the same tables gives what a fresh copy of
// the load gives, whatever the songs before it used up or recorded.
#include <gtest/gtest.h>

#include "rewriter/event_loop.h"
#include "settings/settings_cache.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

// Tones, a kit, a title (used up by the first song that has a title), and a
// value captured by one rule and written by another.
const std::string settings = settingsText({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,43,0",
    "[ADJUST]",
    "TONE,0,0,5,0,8,0,20,0,0,0,0",
    "TONE,0,0,6,0,8,0,21,0,0,0,0",
    "[DRUMS]",
    "(DRUM,0,0,0,0,127,0,0,0,0,0,0",
    "NOTE,27,0,40",
    "[EXCLUSIVE]",
    "(No.0,F0,7D,100,F7",
    " No.0,F0,7D,01,F7",
    "(No.1,F0,7E,F7",
    " No.1,F0,7E,100,F7",
    "[TITLE]",
    "TITLE,New",
});

struct Outcome {
  ConvertResult result;
  Bytes output;
  std::string templateText;
  ConversionReport report;  // the settings lines of the entries used are the records'
};

Outcome convertCached(ConverterState& state, const SettingsCache& cache, const std::string& name,
                      const Bytes& song) {
  ConvertRequest request;
  request.inputName = "in.mid";
  request.inputBytes = &song;
  request.settings.oneFile = name;
  request.settings.cache = &cache;
  Outcome got;
  request.outputBytes = &got.output;
  request.templateName = "in.GFC";
  request.templateText = &got.templateText;
  request.report = &got.report;
  got.result = convertFile(state, request);
  return got;
}

TEST(CachedSettings, SongAfterSongConvertsAsFromAFreshCopy) {
  TempDir dir;
  const std::string name = dir.file("set.cfg");
  writeFile(name, settings);
  // The first song names a title, selects a tone and a kit and captures a
  // value; the second selects the other tone and writes the captured value.
  const Bytes titled = smfFile({hex("00 FF 03 03") + bytesOf("Old") +
                                hex("00 F0 03 7D 33 F7  00 C0 05  00 99 1B 40  00 89 1B 00  00 FF 2F 00")});
  const Bytes other = smfFile({hex("00 FF 03 03") + bytesOf("Two") +
                               hex("00 F0 02 7E F7  00 C1 06  00 91 3C 40  00 81 3C 00  00 FF 2F 00")});
  SettingsCache once;
  ASSERT_TRUE(once.add(name));
  ConverterState reused, fresh;
  for (const Bytes* song : {&titled, &other, &titled, &other}) {
    // A cache of its own each time: a copy made afresh from a load of its own.
    SettingsCache anew;
    ASSERT_TRUE(anew.add(name));
    const Outcome got = convertCached(reused, once, name, *song);
    const Outcome want = convertCached(fresh, anew, name, *song);
    EXPECT_EQ(got.result.code, want.result.code);
    EXPECT_EQ(got.output, want.output);
    EXPECT_EQ(got.templateText, want.templateText);
    EXPECT_EQ(got.report.usedToneLines, want.report.usedToneLines);
    EXPECT_EQ(got.report.usedKitLines, want.report.usedKitLines);
    EXPECT_FALSE(want.report.usedToneLines.empty());
  }
  // The second song wrote the value the first captured: the songs did
  // carry state from one to the next.
  const Outcome last = convertCached(reused, once, name, other);
  const Bytes written = hex("F0 03 7E 33 F7");
  EXPECT_NE(std::search(last.output.begin(), last.output.end(), written.begin(), written.end()),
            last.output.end());
}

}  // namespace

}  // namespace tonewarp
