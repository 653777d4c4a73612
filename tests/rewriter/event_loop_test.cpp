// tests/rewriter/event_loop_test.cpp
#include "rewriter/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/conversion.h"

namespace tonewarp {

namespace {

// A delta time of 0 followed by the end-of-track meta event. The tables below leave it out of
// their byte strings, and it is appended to input and expected output alike, so a difference can
// only come from the events in front of it.
const Bytes endOfTrack = hex("00 FF 2F 00");

// Both byte strings hold bare events. The test adds the end-of-track event and wraps them with
// smfFile, so headers and chunk lengths need no thought when a case is added.
struct LoopCase {
  const char* name;
  Bytes events;    // one track, without its end-of-track event
  Bytes expected;  // the converted track, without its end-of-track event
};

// Only the status byte is at stake in most cases. In the second case the repeated 90 disappears
// and the track gets one byte shorter, while a repeated B0 is kept. After a meta event the output
// must not rely on running status: the input "10 3C 00" gains the status of the last channel event
// and becomes "10 90 3C 00".
TEST(EventLoop, RunningStatus) {
  // clang-format off
  const LoopCase cases[] = {
    {"running status stays running status",
     hex("00 90 3C 40  00 3E 40"), hex("00 90 3C 40  00 3E 40")},
    {"a repeated note-on status is left out",
     hex("00 90 3C 40  00 90 3E 40"), hex("00 90 3C 40  00 3E 40")},
    {"a repeated control change status stays",
     hex("00 B0 07 64  00 B0 0A 40"), hex("00 B0 07 64  00 B0 0A 40")},
    {"a meta event of length 0 is copied",
     hex("00 FF 21 00"), hex("00 FF 21 00")},
    {"running status across a text event takes the last channel status",
     hex("00 90 3C 40  00 FF 01 01 41  10 3C 00"), hex("00 90 3C 40  00 FF 01 01 41  10 90 3C 00")},
    {"F1..FE lose the byte after them",
     hex("00 F3 01  00 90 3C 40"), hex("00 F3  00 90 3C 40")},
  };
  // clang-format on
  for (const LoopCase& c : cases) {
    // Names the case in failure output. The checks are EXPECT, so one failing case does not stop
    // the ones after it.
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(smfFile({c.events + endOfTrack}));
    EXPECT_EQ(got.result.code, ResultCode::converted);
    // Comparing hex text rather than raw bytes makes a mismatch readable in the test log.
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({c.expected + endOfTrack})));
  }
}

}  // namespace

namespace {

// Builds a set-tempo event at delta time 0 with the tempo as three bytes, high byte first: 500000
// becomes 07 A1 20. Bits above the lowest 24 are cut off, so t must stay below 16777216.
Bytes tempoEvent(std::uint32_t t) {
  return Bytes{0x00,
               0xFF,
               0x51,
               0x03,
               static_cast<std::uint8_t>(t >> 16),
               static_cast<std::uint8_t>(t >> 8),
               static_cast<std::uint8_t>(t)};
}

TEST(EventLoop, TempoFollowsTempoChange) {
  struct TempoCase {
    const char* name;
    // A line may leave out the offset, as "TEMPO,110" does; the expected 454545 is then plain 132
    // bpm.
    const char* settingsLine;  // under [TEMPO CHANGE]
    std::uint32_t in, out;
  };
  // clang-format off
  const TempoCase cases[] = {
    {"defaults keep 120 bpm",                 "TEMPO,100,0",   500000, 500000},
    {"defaults keep a tempo off whole beats", "TEMPO,100,0",   500001, 500001},
    {"defaults keep 92.5 bpm",                "TEMPO,100,0",   648648, 648648},
    {"rate 110",                              "TEMPO,110",     500000, 454545},
    {"rate 110 and 2 bpm more, unrounded",    "TEMPO,110,2",   648648, 578313},
    {"offset of 10 bpm",                      "TEMPO,100,10",  500000, 461538},
    {"tempo 0 is copied",                     "TEMPO,50,0",    0,      0},
    {"0 bpm or less is copied",               "TEMPO,100,-200", 500000, 500000},
    {"exactly 0 bpm is copied",               "TEMPO,100,-120", 500000, 500000},
    {"a huge rate on a tiny tempo does not overflow", "TEMPO,32767,0", 1, 1},
    {"a result beyond three bytes is copied", "TEMPO,1,0",     500000, 500000},
  };
  // clang-format on
  for (const TempoCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertSetup setup;
    setup.settings = settingsText({"[TEMPO CHANGE]", c.settingsLine});
    const Converted got = convertBytes(smfFile({tempoEvent(c.in) + endOfTrack}), setup);
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(hexOf(got.output), hexOf(smfFile({tempoEvent(c.out) + endOfTrack})));
  }
}

// The first three data bytes would read as 500000, and a rate of 200 would halve that, so treating
// this event as a normal tempo would show. The note-on behind it shows that all four data bytes
// were consumed and reading resumed at the right place.
TEST(EventLoop, TempoOfAnotherLengthIsCopied) {
  ConvertSetup setup;
  setup.settings = settingsText({"[TEMPO CHANGE]", "TEMPO,200,0"});
  const Bytes track = hex("00 FF 51 04 07 A1 20 00  00 90 3C 40") + endOfTrack;
  EXPECT_EQ(hexOf(convertBytes(smfFile({track}), setup).output), hexOf(smfFile({track})));
}

// Track 0 carries two name events, so replacing every name would fail, as would replacing none.
// The title is longer than the old name, which means that the event's length byte (03 to 06) and
// the track chunk's length both have to change.
TEST(EventLoop, TitleReplacesTheFirstNameOfTheFirstTrack) {
  const Bytes name = hex("00 FF 03 03") + bytesOf("Old");
  const Bytes text = hex("00 FF 01 02") + bytesOf("Tx");
  const Bytes song = smfFile({name + name + endOfTrack, text + endOfTrack});
  const Bytes titled = hex("00 FF 03 06") + bytesOf("Song A");
  struct TitleCase {
    const char* name;
    std::string settings;
  };
  // Both line ends must give the same six title bytes; a CR left on the value would make the
  // length 07.
  const TitleCase cases[] = {
      {"CR LF line end", "[TITLE]\r\nTITLE,Song A\r\n"},
      {"LF line end", "[TITLE]\nTITLE,Song A\n"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertSetup setup;
    setup.settings = c.settings;
    // Only the first name event of track 0 takes the title; track 1's text stays.
    EXPECT_EQ(hexOf(convertBytes(song, setup).output),
              hexOf(smfFile({titled + name + endOfTrack, text + endOfTrack})));
  }
}

// Covers what is accepted before the first track. The result depends on how far recognition gets:
// no M where the file should start gives notAMidiFile, an M that does not lead to MThd gives
// noHeaderChunk, and MThd with fewer than the 14 header bytes gives noWholeHeader. A complete
// header with no track after it gives noTrack.
TEST(Framing, StartOfFile) {
  const Bytes header = headerChunk(0, 1, 96);
  const Bytes track = trackChunk(hex("00 90 3C 40") + endOfTrack);
  // A 128-byte prefix, which puts the header chunk's M at byte 128.
  Bytes macBinary(128, 0x00);
  macBinary[1] = 0x05;
  // Four letters and 124 filler bytes make 128 as well, so an SMF appended to this also begins at
  // byte 128. The prefix is missing from the expected output.
  Bytes riff = bytesOf("RIFF") + Bytes(124, 0x11);
  struct FramingCase {
    const char* name;
    Bytes input;
    ConvertOptions options;
    ResultCode result;
    Bytes output;
  };
  // Turns a single option on; the other cases pass {} and so run with the defaults.
  ConvertOptions keep;
  keep.keepMacBinary = true;
  // clang-format off
  const FramingCase cases[] = {
    {"header chunk alone",          header,                     {}, ResultCode::noTrack,       {}},
    {"header chunk and a foreign chunk", header + bytesOf("XFIH") + hex("00 00 00 00"), {}, ResultCode::noTrack, {}},
    {"MacBinary header dropped",    macBinary + header + track, {}, ResultCode::converted,     header + track},
    {"MacBinary header kept",       macBinary + header + track, keep, ResultCode::converted,   macBinary + header + track},
    {"no M at byte 128",            Bytes(200, 0x00),           {}, ResultCode::notAMidiFile,   {}},
    {"RIFF without M at byte 128",  riff + Bytes(10, 0x22),     {}, ResultCode::notAMidiFile,   {}},
    {"RIFF with an SMF at byte 128", riff + header + track,     {}, ResultCode::converted,     header + track},
    {"M followed by Z",             bytesOf("MZ") + Bytes(60, 0x00), {}, ResultCode::noHeaderChunk, {}},
    {"empty file",                  {},                         {}, ResultCode::notAMidiFile,   {}},
    {"MThd alone",                  bytesOf("MThd"),            {}, ResultCode::noWholeHeader, {}},
    {"header cut after 6 bytes",    bytesOf("MThd") + hex("00 00"), {}, ResultCode::noWholeHeader, {}},
    {"header cut after 13 bytes",   Bytes(header.begin(), header.end() - 1), {}, ResultCode::noWholeHeader, {}},
  };
  // clang-format on
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertSetup setup;
    setup.options = c.options;
    const Converted got = convertBytes(c.input, setup);
    EXPECT_EQ(got.result.code, c.result);
    if (c.result == ResultCode::converted) {
      EXPECT_EQ(hexOf(got.output), hexOf(c.output));
    } else {
      // A failed conversion has no output to compare. Instead, the reported name must contain the
      // input's file name.
      EXPECT_NE(got.result.failedName.find("in.mid"), std::string::npos);
    }
  }
}

TEST(Framing, TrackChunks) {
  // A chunk that is no track is copied through wherever it stands, and the
  // conversion goes on after it; the header keeps its track count.
  const Bytes header3 = headerChunk(1, 3, 96);
  // Twelve bytes including the end-of-track event, which is the length a correctly patched chunk
  // must state.
  const Bytes events = hex("00 90 3C 40  10 80 3C 00") + endOfTrack;
  struct TrackCase {
    const char* name;
    Bytes input, output;
  };
  // The stated length of 256 is far more than the 12 bytes present. Where another track follows
  // directly, a reader that trusted the length would swallow it, so the end of a track has to be
  // found from its end-of-track event.
  Bytes wrongLength = bytesOf("MTrk") + hex("00 00 01 00") + events;  // says 256
  // A complete foreign chunk: its length of 2 matches its two data bytes.
  const Bytes xfih = bytesOf("XFIH") + hex("00 00 00 02 01 02");
  // clang-format off
  const TrackCase cases[] = {
    {"lengths are patched whatever the input said",
     header3 + wrongLength + wrongLength,
     header3 + trackChunk(events) + trackChunk(events)},
    {"a chunk after the last track",
     header3 + trackChunk(events) + xfih,
     header3 + trackChunk(events) + xfih},
    {"a chunk beginning with MT",
     header3 + trackChunk(events) + bytesOf("MTxx") + hex("00 00 00 00"),
     header3 + trackChunk(events) + bytesOf("MTxx") + hex("00 00 00 00")},
    {"a chunk before the first track",
     header3 + xfih + wrongLength,
     header3 + xfih + trackChunk(events)},
    {"chunks between tracks",
     header3 + trackChunk(events) + xfih + xfih + wrongLength + xfih + wrongLength,
     header3 + trackChunk(events) + xfih + xfih + trackChunk(events) + xfih + trackChunk(events)},
    {"a chunk the input ends in is dropped",
     header3 + trackChunk(events) + bytesOf("XFIH") + hex("00 00 00 09 01 02"),
     headerChunk(1, 1, 96) + trackChunk(events)},
    {"bytes that are no chunk end the file",
     header3 + trackChunk(events) + hex("00 00 00 00 00 00 00 00") + wrongLength,
     header3 + trackChunk(events)},
    {"a track the input ends in is closed, its length and the track count patched",
     header3 + trackChunk(events) + bytesOf("MTrk") + hex("00 00 00 20 00 90 3C 40"),
     headerChunk(1, 2, 96) + trackChunk(events) + trackChunk(hex("00 90 3C 40") + endOfTrack)},
  };
  // clang-format on
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(c.input);
    // Accepts any code that is not fatal, since some inputs here are cut short. The output bytes
    // carry the real check, including the track count: it drops from 3 to 1 or 2 when the input
    // ends inside a chunk, yet stays 3 when stray bytes end the file.
    EXPECT_FALSE(isFatal(got.result.code));
    EXPECT_EQ(hexOf(got.output), hexOf(c.output));
  }
}

// Status 90 is the first channel and 91 the second. In the last case the header comes from a
// one-track file and the second track lacks its end-of-track event, so the sharing is found only
// if that unfinished track is counted too.
TEST(EventLoop, ChannelUsedByTwoTracksIsFound) {
  const Bytes ch0 = hex("00 90 3C 40") + endOfTrack;
  const Bytes ch1 = hex("00 91 3C 40") + endOfTrack;
  const Bytes meta = hex("00 FF 03 01 41") + endOfTrack;
  struct ShareCase {
    const char* name;
    Bytes input;
    bool shared;
  };
  // clang-format off
  const ShareCase cases[] = {
    {"two tracks share channel 1",   smfFile({meta, ch0, ch0}), true},
    {"each channel in one track",    smfFile({meta, ch0, ch1}), false},
    {"format 0",                     smfFile({ch0}),            false},
    {"a track the input ends in is counted",
     smfFile({ch0}) + bytesOf("MTrk") + hex("00 00 00 04 00 90 3C 40"), true},
  };
  // clang-format on
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sharesAChannel(c.input), c.shared);
    // No track changes a selection: nothing warrants the warning.
    EXPECT_EQ(convertBytes(c.input).result.code, ResultCode::converted);
  }
}

// 300 tracks do not fit a count held in one byte. The text events pass unchanged, so the input
// doubles as the expected output.
TEST(EventLoop, ManyTracksAreAllConverted) {
  std::vector<Bytes> tracks(300, hex("00 FF 01 01 41") + endOfTrack);
  const Bytes song = smfFile(tracks);
  const Converted got = convertBytes(song);
  EXPECT_EQ(got.result.code, ResultCode::converted);
  EXPECT_EQ(hexOf(got.output), hexOf(song));
}

// A long track (several input and output buffers) of events that convert to
// themselves under empty settings: running status wherever it may be used,
// delta times of one to four bytes, now and then a text event. The events are
// cut at every place by the buffer ends.
TEST(EventLoop, LongTrackOfPassingEventsConvertsToItself) {
  // The fixed seed gives the same track on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Returns 0 to n - 1. With n at most 128 the high bit stays clear, which makes the result valid
  // as a data byte or as the last byte of a delta time.
  const auto pick = [&random](unsigned n) { return static_cast<std::uint8_t>(random() % n); };
  Bytes events;
  // The status in force for running status; -1 means none, and equals no real status, so the next
  // channel event writes its status out.
  int status = -1;
  while (events.size() < 300 * 1024) {
    const int deltaLength = 1 + pick(4);
    // Every delta byte but the last has its high bit set. The first may be 0x80, a longer form
    // than needed, and it too must come through unchanged.
    for (int i = 1; i < deltaLength; ++i) events.push_back(static_cast<std::uint8_t>(0x80 | pick(128)));
    events.push_back(pick(128));
    if (pick(50) == 0) {
      events.insert(events.end(), {0xFF, 0x01, 0x02, 0x41, 0x42});
      // After a meta event the converter writes the next channel status in full. The input has to
      // do the same or it would not convert to itself.
      status = -1;
      continue;
    }
    // Note-on is listed three times to make it more frequent, and program change (0xC0) does not
    // occur. The entry count must match pick(8); pick(3) then adds one of three channels.
    constexpr std::uint8_t kinds[] = {0x80, 0x90, 0x90, 0x90, 0xA0, 0xB0, 0xD0, 0xE0};
    const int next = kinds[pick(8)] | pick(3);
    // A controller status may be repeated; a repeated status of another kind is left out.
    if (next != status || ((next & 0xF0) == 0xB0 && pick(2) == 0))
      events.push_back(static_cast<std::uint8_t>(next));
    status = next;
    events.push_back(pick(128));
    // Adds the second data byte. Channel pressure (0xD0) is the one kind here that has none.
    switch (next & 0xF0) {
      case 0x80:
        events.push_back(0x00);
        break;  // a note-off's velocity is written as 0
      case 0x90:
        events.push_back(pick(128));
        break;
      case 0xD0:
        break;
      default:
        events.push_back(pick(128));
        break;
    }
  }
  const Bytes song = smfFile({events + endOfTrack});
  const Converted got = convertBytes(song);
  EXPECT_EQ(got.result.code, ResultCode::converted);
  // ASSERT, because std::mismatch below walks the whole length of song and would read past the end
  // of a shorter output.
  ASSERT_EQ(got.output.size(), song.size());
  // Reports only the offset of the first difference; printing both files as hex would run to
  // hundreds of kilobytes.
  const auto differs = std::mismatch(song.begin(), song.end(), got.output.begin());
  EXPECT_TRUE(differs.first == song.end()) << "first difference at byte " << (differs.first - song.begin());
}

// The data bytes "0A 40" after the exclusive event have no status of their own. They take B0 from
// before it, and the output writes that status out, so the track grows by one byte.
TEST(EventLoop, RunningStatusAfterExclusiveTakesTheChannelStatus) {
  const Bytes track = hex("00 B0 07 64  00 F0 03 7E 01 F7  00 0A 40") + endOfTrack;
  const Bytes expected = hex("00 B0 07 64  00 F0 03 7E 01 F7  00 B0 0A 40") + endOfTrack;
  EXPECT_EQ(hexOf(convertBytes(smfFile({track})).output), hexOf(smfFile({expected})));
}

// Calls convertFile directly, because the case needs several settings files on disk next to the
// input.
TEST(EventLoop, PerTrackSettings) {
  TempDir dir;
  writeFile(dir.file("a.cfg"), settingsText({"[TEMPO CHANGE]", "TEMPO,200,0"}));
  writeFile(dir.file("b.cfg"), settingsText({"[TEMPO CHANGE]", "TEMPO,50,0"}));
  const Bytes tempo = tempoEvent(500000) + endOfTrack;
  writeFile(dir.file("in.mid"), smfFile({tempo, tempo, tempo}));
  ConverterState state;
  TrackAssignments tracks;
  tracks.trackSettings[0] = dir.file("a.cfg");
  tracks.trackSettings[1] = dir.file("b.cfg");
  // Two files for three tracks: the third track is the one without an assignment.
  tracks.trackSettingsCount = 2;
  ConvertRequest request;
  request.inputName = dir.file("in.mid");
  request.tempOutputName = dir.file("out.tmp");
  request.settings.perTrack = &tracks;
  const ConvertResult result = convertFile(state, request);
  // The third track has no settings file: the conversion stops at its start.
  EXPECT_EQ(result.code, ResultCode::settingsUnreadable);
  // There is no settings file to name for the third track, so the name is empty.
  EXPECT_EQ(result.failedName, "");
}

// In per-track mode every track loads its own settings file, and the template
// describes the last load: the last track's tables and the entries selected
// since that track began.
TEST(EventLoop, PerTrackTemplateDescribesTheLastTrack) {
  TempDir dir;
  writeFile(dir.file("a.cfg"),
            settingsText({"[VELOCITY]", "VELOCITY,90,0,0", "[ADJUST]", "TONE,0,0,5,0,0,0,20,0,0,0,0"}));
  writeFile(dir.file("b.cfg"), settingsText({"[VELOCITY]", "VELOCITY,80,1,0", "[ADJUST]",
                                             "TONE,0,0,7,0,0,0,30,0,0,0,0", "TONE,0,0,5,0,0,0,21,0,0,0,0"}));
  // Hides the constant of the same name at the top; the bytes are equal.
  const Bytes endOfTrack = hex("00 FF 2F 00");
  writeFile(dir.file("in.mid"), smfFile({hex("00 C0 05") + endOfTrack, hex("00 C1 07") + endOfTrack}));
  ConverterState state;
  TrackAssignments tracks;
  tracks.trackSettings[0] = dir.file("a.cfg");
  tracks.trackSettings[1] = dir.file("b.cfg");
  tracks.trackSettingsCount = 2;
  ConvertRequest request;
  request.inputName = dir.file("in.mid");
  request.tempOutputName = dir.file("out.tmp");
  request.settings.perTrack = &tracks;
  request.templateName = dir.file("in.GFC");
  // ASSERT, since the template is read next and means nothing if the conversion failed.
  ASSERT_EQ(convertFile(state, request).code, ResultCode::converted);
  const std::string text = textOf(readFile(request.templateName));
  EXPECT_NE(text.find("VELOCITY,80,1,0\r\n"), std::string::npos);
  // The template pads its columns, so this text must match to the space, and the absence checks
  // below search for a padded number with its commas.
  EXPECT_NE(text.find("TONE    ,    0,  0,  7,     0,   0,  0, 30 ,   0,   0,   0,   0\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("VELOCITY,90"), std::string::npos) << "track 0's settings are not in force any more";
  EXPECT_EQ(text.find(", 20 ,"), std::string::npos) << "track 0's selection was made before the last load";
  EXPECT_EQ(text.find(", 21 ,"), std::string::npos) << "an entry never selected is left out";
}

}  // namespace

}  // namespace tonewarp
