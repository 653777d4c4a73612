// tests/rewriter/truncated_input_test.cpp
// Inputs that end where they should not: inside a track (the unfinished
// event is dropped and the track closed as by an end-of-track event of delta
// time 0), and inside or instead of a track chunk header after the last
// track (nothing of it is written). A cut input's header then declares the
// tracks written. Every output is judged by the strict reading of
// support/smf_reader.h as well as by its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rewriter/event_loop.h"
#include "support/conversion.h"
#include "support/smf_reader.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

constexpr std::int64_t noCut = ConvertResult::noCutTrack;

ConvertOptions pedal() { return withOption(&ConvertOptions::pedalToNotes); }

// A small two-track song: a conductor track (name, tempo, GM System On, a
// two-byte delta before its end) and a track of channel messages with the
// sustain pedal down over two note-offs, running status, a pitch bend, a
// text event and channel pressure.
const Bytes conductor =
    hex("00 FF 03 04 53 6F 6E 67  00 FF 51 03 07 A1 20  00 F0 05 7E 7F 09 01 F7  83 60 FF 2F 00");
const Bytes voices =
    hex("00 C0 05  00 B0 07 64  00 B0 40 7F  00 90 3C 40  60 80 3C 00  00 90 3E 50  10 3E 00 "
        "81 00 B0 40 00  00 E0 00 40  00 FF 01 02 41 42  20 91 40 40  10 D1 30  00 FF 2F 00");
const Bytes song = smfFile({conductor, voices});

// True when `closing` is what closes a cut track: 00, then (with /p) the held
// note-offs "9n h 00" with 00 between them and 00 after them, then FF 2F 00.
bool isClosing(const Bytes& closing, bool heldNotesAllowed) {
  if (closing == endOfTrack) return true;
  if (!heldNotesAllowed || closing.size() < 8 || closing[0] != 0x00) return false;
  std::size_t p = 1;
  for (;;) {
    if (p + 3 > closing.size() || (closing[p] & 0xF0) != 0x90 || closing[p + 1] >= 0x80 ||
        closing[p + 2] != 0x00) {
      return false;
    }
    p += 3;
    if (Bytes(closing.begin() + static_cast<long>(p), closing.end()) == endOfTrack) return true;
    if (p >= closing.size() || closing[p] != 0x00) return false;
    ++p;
  }
}

// The cut track holds a prefix of the whole conversion's track, cut at an
// event boundary of the output, followed by a closing.
bool isClosedPrefix(const Bytes& cut, const Bytes& whole, bool heldNotesAllowed) {
  std::vector<std::size_t> boundaries = eventEnds(whole);
  boundaries.insert(boundaries.begin(), 0);
  for (const std::size_t at : boundaries) {
    if (at > cut.size() || !std::equal(cut.begin(), cut.begin() + static_cast<long>(at), whole.begin()))
      continue;
    if (isClosing(Bytes(cut.begin() + static_cast<long>(at), cut.end()), heldNotesAllowed)) return true;
  }
  return false;
}

TEST(TruncatedInput, CutAtEveryByteOfATwoTrackSong) {
  // Where each input track's chunk begins and ends.
  const std::size_t trackStart[2] = {14, 14 + 8 + conductor.size()};
  const std::size_t trackEnd[2] = {trackStart[0] + 8 + conductor.size(), trackStart[1] + 8 + voices.size()};
  for (const bool withPedal : {false, true}) {
    for (const bool plainPath : {true, false}) {
      SCOPED_TRACE(std::string(withPedal ? "/p" : "no /p") +
                   (plainPath ? ", plain path" : ", handlers only"));
      ConvertSetup setup = withSettings("", withPedal ? pedal() : ConvertOptions{});
      setup.plainPath = plainPath;
      const Converted whole = convertBytes(song, setup);
      ASSERT_EQ(whole.result.code, ResultCode::converted);
      ASSERT_EQ(whole.result.cutTrack, noCut);
      const SmfReading wholeReading = readSmf(whole.output);
      ASSERT_TRUE(wholeReading.valid) << wholeReading.fault;
      ASSERT_EQ(wholeReading.tracks.size(), 2u);

      // Up to the first track's header there is nothing to convert.
      for (std::size_t n = 4; n < trackStart[0] + 8; ++n) {
        const Converted got = convertBytes(Bytes(song.begin(), song.begin() + static_cast<long>(n)), setup);
        ASSERT_EQ(got.result.code, n < 14 ? ResultCode::noWholeHeader : ResultCode::noTrack) << n;
      }
      for (std::size_t n = trackStart[0] + 8; n < song.size(); ++n) {
        SCOPED_TRACE("cut after byte " + std::to_string(n));
        const Bytes input(song.begin(), song.begin() + static_cast<long>(n));
        const Converted got = convertBytes(input, setup);
        ASSERT_EQ(got.result.code, ResultCode::converted);
        const SmfReading reading = readSmf(got.output);
        ASSERT_TRUE(reading.valid) << reading.fault << "\n" << hexOf(got.output);

        std::size_t tracks = 0;
        std::optional<int> cutTrack;
        for (int t = 0; t < 2; ++t) {
          if (n >= trackEnd[t]) {
            ++tracks;  // whole in the input: whole in the output
          } else if (n >= trackStart[t] + 8) {
            cutTrack = t;  // begun: closed
            ++tracks;
          } else if (n > trackStart[t]) {
            cutTrack = t;  // cut in its header: nothing of it is written
          }
        }
        ASSERT_EQ(reading.tracks.size(), tracks) << hexOf(got.output);
        // A cut input's header declares the tracks written; one cut between
        // two chunks keeps its header as it was.
        EXPECT_EQ(reading.declaredTracks, cutTrack ? static_cast<int>(tracks) : 2);
        EXPECT_TRUE(
            std::equal(reading.header.begin(), reading.header.begin() + 10, wholeReading.header.begin()));
        for (std::size_t t = 0; t < tracks; ++t) {
          if (cutTrack && static_cast<int>(t) == *cutTrack) {
            EXPECT_TRUE(isClosedPrefix(reading.tracks[t], wholeReading.tracks[t], withPedal))
                << hexOf(reading.tracks[t]) << "\nof " << hexOf(wholeReading.tracks[t]);
          } else {
            EXPECT_EQ(hexOf(reading.tracks[t]), hexOf(wholeReading.tracks[t]));
          }
        }
        EXPECT_EQ(got.result.cutTrack, cutTrack ? *cutTrack : noCut);
      }
    }
  }
}

struct CutCase {
  const char* name;
  Bytes events;  // one track, ending where the input ends
  ConvertOptions options;
  Bytes expected;  // the converted track, end of track included
};

TEST(TruncatedInput, TheUnfinishedEventGoesAndTheTrackIsClosed) {
  const Bytes note = hex("00 90 3C 40");
  const Bytes heldOne = hex("00 B0 40 7F  00 90 3C 40  10 80 3C 00");
  const Bytes heldTwo = heldOne + hex("00 91 40 40  00 B1 40 7F  00 81 40 00");
  const Bytes heldOneOut = hex("00 B0 40 00  00 90 3C 40");
  const Bytes heldTwoOut = heldOneOut + hex("10 91 40 40  00 B1 40 00");  // the held note-off's time carried
  // clang-format off
  const CutCase cases[] = {
    {"no event at all",                     {},                            {},      endOfTrack},
    {"in a delta time",                     note + hex("81"),              {},      note + endOfTrack},
    {"after a delta time",                  note + hex("10"),              {},      note + endOfTrack},
    {"after a status byte",                 note + hex("10 91"),           {},      note + endOfTrack},
    {"in a note's velocity",                note + hex("10 90 3E"),        {},      note + endOfTrack},
    {"in running status",                   note + hex("10 3E"),           {},      note + endOfTrack},
    {"in a pitch bend",                     note + hex("10 E0 00"),        {},      note + endOfTrack},
    {"in a meta event's length",            note + hex("10 FF 01"),        {},      note + endOfTrack},
    {"in a meta event's data",              note + hex("10 FF 01 05 41 42"), {},    note + endOfTrack},
    {"in a tempo",                          note + hex("10 FF 51 03 07 A1"), {},    note + endOfTrack},
    {"in an exclusive message",             note + hex("10 F0 05 7E 7F 09"), {},    note + endOfTrack},
    {"in an exclusive length",              note + hex("10 F0 81"),        {},      note + endOfTrack},
    {"before the end of track's length",    note + hex("10 FF 2F"),        {},      note + endOfTrack},
    {"a held note-off is written at the close",
     heldOne,                                                              pedal(), heldOneOut + hex("00 90 3C 00  00 FF 2F 00")},
    {"... after the event that carried its time is dropped",
     heldOne + hex("05 90 3E"),                                            pedal(), heldOneOut + hex("00 90 3C 00  00 FF 2F 00")},
    {"held note-offs of two channels, in channel order",
     heldTwo + hex("05"),                                                  pedal(),
     heldTwoOut + hex("00 90 3C 00  00 91 40 00  00 FF 2F 00")},
    {"a cut pedal message reads as pedal down: the notes stay held",
     heldOne + hex("00 B0 40"),                                            pedal(), heldOneOut + hex("00 90 3C 00  00 FF 2F 00")},
    {"an end of track without its length byte, notes held",
     heldOne + hex("20 FF 2F"),                                            pedal(), heldOneOut + hex("00 90 3C 00  00 FF 2F 00")},
  };
  // clang-format on
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(headerChunk() + bytesOf("MTrk") + hex("00 00 01 00") + c.events,
                                       withSettings("", c.options));
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(got.result.cutTrack, 0);
    EXPECT_EQ(hexOf(got.output), hexOf(headerChunk() + trackChunk(c.expected)));
  }
}

TEST(TruncatedInput, TheCutTrackCountsInTheChannelCheck) {
  const Bytes first = hex("00 90 3C 40  10 80 3C 00") + endOfTrack;
  const Bytes second = bytesOf("MTrk") + hex("00 00 00 20");
  struct ShareCase {
    const char* name;
    Bytes cutEvents;
    bool shared;
  };
  // clang-format off
  const ShareCase cases[] = {
    {"a whole event on the first track's channel", hex("00 90 3E 40  00"), true},
    {"an unfinished event on that channel",        hex("00 90"),           true},
    {"... in running status after a meta event",   hex("00 91 3E 40  00 FF 01 00  00 3E"), false},
    {"an unfinished event on another channel",     hex("00 91 3E"),        false},
    {"no status byte before the end",              hex("00"),              false},
  };
  // clang-format on
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes song = headerChunk(1, 2) + trackChunk(first) + second + c.cutEvents;
    EXPECT_EQ(sharesAChannel(song), c.shared);
    EXPECT_EQ(convertBytes(song).result.cutTrack, 1);
  }
}

TEST(TruncatedInput, NothingOfAChunkHeaderThatIsNoWholeTrackHeader) {
  const Bytes track = trackChunk(hex("00 90 3C 40  10 80 3C 00") + endOfTrack);
  struct HeaderCase {
    const char* name;
    int declared;  // tracks the header declares
    Bytes after;   // what follows the one whole track
    Bytes output;
    std::int64_t cutTrack;
  };
  // clang-format off
  const HeaderCase cases[] = {
    // After every declared track: stray bytes, and the output ends after the last track.
    {"M",                         1, bytesOf("M"),                         headerChunk(1, 1) + track, noCut},
    {"MT",                        1, bytesOf("MT"),                        headerChunk(1, 1) + track, noCut},
    {"MTr",                       1, bytesOf("MTr"),                       headerChunk(1, 1) + track, noCut},
    {"seven bytes of a chunk",    1, bytesOf("MTxx") + Bytes{0x00, 0x00, 0x00},  headerChunk(1, 1) + track, noCut},
    {"a second header chunk",     1, headerChunk(0, 1) + track,            headerChunk(1, 1) + track, noCut},
    // Before a declared track: the file was cut in its header, and the
    // header declares the tracks there are.
    {"MT of a second track",      2, bytesOf("MT"),                        headerChunk(1, 1) + track, 1},
    {"MTrk and half a length",    2, bytesOf("MTrk") + hex("00 00"),       headerChunk(1, 1) + track, 1},
    {"a foreign chunk is no cut", 2, bytesOf("MTxx") + hex("00 00 00 00"),
     headerChunk(1, 2) + track + bytesOf("MTxx") + hex("00 00 00 00"), noCut},
    {"nor is the end between two chunks", 2, {},                           headerChunk(1, 2) + track, noCut},
    {"MTrk and a length, no events", 1, bytesOf("MTrk") + hex("00 00 00 08"),
     headerChunk(1, 1) + track + trackChunk(endOfTrack), 1},
    {"... of a declared track",   2, bytesOf("MTrk") + hex("00 00 00 08"),
     headerChunk(1, 2) + track + trackChunk(endOfTrack), 1},
  };
  // clang-format on
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(headerChunk(1, c.declared) + track + c.after);
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(hexOf(got.output), hexOf(c.output));
    EXPECT_EQ(got.result.cutTrack, c.cutTrack);
    const bool foreignChunk = hexOf(c.output).find("4D 54 78 78") != std::string::npos;
    EXPECT_EQ(readSmf(got.output).valid, !foreignChunk);  // the strict reader reads tracks alone
  }
}

TEST(TruncatedInput, ACutInputDeclaresTheTracksWritten) {
  const Bytes track = trackChunk(hex("00 90 3C 40  10 80 3C 00") + endOfTrack);
  const Bytes cut = bytesOf("MTrk") + hex("00 00 00 10  00 90 3C 40  10");
  const Bytes closed = trackChunk(hex("00 90 3C 40") + endOfTrack);
  const ConvertOptions keep = withOption(&ConvertOptions::keepMacBinary);
  Bytes macBinary(128, 0x00);
  struct CountCase {
    const char* name;
    Bytes input;
    ConvertOptions options;
    Bytes output;
  };
  // clang-format off
  const CountCase cases[] = {
    {"cut in the first of three",    headerChunk(1, 3) + cut,                  {},   headerChunk(1, 1) + closed},
    {"cut in the second of three",   headerChunk(1, 3) + track + cut,          {},   headerChunk(1, 2) + track + closed},
    {"cut in the last: as declared", headerChunk(1, 2) + track + cut,          {},   headerChunk(1, 2) + track + closed},
    {"cut in a track beyond them",   headerChunk(1, 1) + track + cut,          {},   headerChunk(1, 1) + track + closed},
    {"behind a MacBinary header",    macBinary + headerChunk(1, 3) + cut,      keep, macBinary + headerChunk(1, 1) + closed},
  };
  // clang-format on
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(c.input, withSettings("", c.options));
    EXPECT_FALSE(isFatal(got.result.code));  // -2 where two tracks play on one channel
    EXPECT_NE(got.result.cutTrack, noCut);
    EXPECT_EQ(hexOf(got.output), hexOf(c.output));
  }
}

}  // namespace

}  // namespace tonewarp
