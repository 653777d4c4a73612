// tests/rewriter/riff_envelope_test.cpp
// RMID files: the SMF in the data chunk converts to the same bytes as the
// plain SMF would, and the envelope comes back around it with its sizes
// patched, its other chunks byte for byte and its pad bytes right.
#include "rewriter/riff_envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewriter/event_loop.h"
#include "support/conversion.h"
#include "support/smf_reader.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// The chunk's data is 17 bytes: 8 for INFOINAM, 4 for the size, then four letters and a zero,
// which the size 5 counts. An odd length brings a pad byte that has to survive the conversion.
const Bytes info =
    riffChunk("LIST", bytesOf("INFOINAM") + littleEndian32(5) + bytesOf("Song") + hex("00"));  // odd
const Bytes junk = riffChunk("JUNK", hex("01 02 03"));                                         // odd

// The first track's name "AB" takes the title: "Song" (+2 bytes) or "Odd" (+1).
Bytes namedSong(const Bytes& events = hex("00 90 3C 40  60 80 3C 00")) {
  // Only the first track's events vary. The second track is fixed, so a few bytes taken off the
  // end always fall in the track with index 1.
  return smfFile(
      {hex("00 FF 03 02 41 42") + events + endOfTrack, hex("00 91 40 40  30 81 40 00") + endOfTrack});
}
// The joined string is a temporary that lives until the end of the return expression, so the
// pointer from c_str() stays valid through both calls.
ConvertSetup titled(const char* title) {
  return withSettings(settingsText({"[TITLE]", (std::string("TITLE,") + title).c_str()}));
}

Bytes longEvents() {
  Bytes events;
  // Each round adds 8 bytes, so the loop stops at exactly 153600 bytes after 19200 rounds. That is
  // even, and the 5 bytes of the closing text event make it odd.
  for (int i = 0; events.size() < 150 * 1024; ++i) {
    events = events + Bytes{0x10, 0x90, static_cast<std::uint8_t>(36 + i % 48), 0x40,
                            0x10, 0x80, static_cast<std::uint8_t>(36 + i % 48), 0x00};
  }
  return events + hex("00 FF 01 01 41");  // odd in all
}

TEST(Rmid, ConvertsAsTheSmfInsideAndWrapsItAgain) {
  struct RmidCase {
    const char* name;
    Bytes smf;
    ConvertSetup setup;
    Bytes before, after;  // chunks before and after the data chunk, as written
  };
  const Bytes shortSong = namedSong();
  const Bytes longSong = namedSong(longEvents());
  // The case names rely on these parities. An even song grows by 2 with "Song" and stays even, or
  // by 1 with "Odd" and needs a pad byte; an odd song loses its pad byte with "Odd" and keeps it
  // with "Song".
  ASSERT_EQ(shortSong.size() % 2, 0u);
  ASSERT_EQ(longSong.size() % 2, 1u);
  // clang-format off
  const RmidCase cases[] = {
    {"data, then an odd LIST chunk",         shortSong, titled("Song"), {},   info},
    {"an odd chunk before the data",         shortSong, titled("Song"), junk, info},
    {"even data that becomes odd",           shortSong, titled("Odd"),  junk, info},
    {"odd data that becomes even",           longSong,  titled("Odd"),  {},   info},
    {"odd data that stays odd, past the buffers", longSong, titled("Song"), junk, info + junk},
    {"data alone",                           shortSong, titled("Odd"),  {},   {}},
  };
  // clang-format on
  for (const RmidCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The bare SMF's conversion is the reference, so the comparison below tests the envelope
    // alone, whatever the settings do to the song.
    const Converted plain = convertBytes(c.smf, c.setup);
    ASSERT_EQ(plain.result.code, ResultCode::converted);
    // If the length stayed the same, RIFF and data sizes copied unpatched from the input would
    // pass too.
    ASSERT_NE(plain.output.size(), c.smf.size());
    const Converted got = convertBytes(riff("RMID", c.before + riffChunk("data", c.smf) + c.after), c.setup);
    EXPECT_EQ(got.result.code, ResultCode::converted);
    EXPECT_EQ(got.result.cutTrack, ConvertResult::noCutTrack);
    const Bytes expected = riff("RMID", c.before + riffChunk("data", plain.output) + c.after);
    EXPECT_EQ(got.output.size(), expected.size());
    // Compared as a bool so that a failure prints the first 64 bytes, not the whole long song in
    // hex.
    EXPECT_TRUE(got.output == expected) << hexOf(Bytes(got.output.begin(), got.output.begin() + 64));
  }
}

TEST(Rmid, EnvelopesThatAreNotAsTheyShouldBe) {
  const Bytes song = namedSong();
  const ConvertSetup settings = titled("Odd");
  const Bytes converted = convertBytes(song, settings).output;
  const Bytes cutSong(song.begin(), song.end() - 9);  // in the second track's note-off
  const Bytes cutConverted = convertBytes(cutSong, settings).output;
  // The expected output for a cut song must itself be a well-formed SMF, or the cut cases would
  // only compare one broken file with another.
  ASSERT_TRUE(readSmf(cutConverted).valid);
  const Bytes odd = hex("00 90 3C 40 60 80 3C 00 00 FF 01 01 41");
  // Thirteen event bytes instead of eight make the length odd. Only odd data has a pad byte to
  // leave out; the title "Odd" then adds one byte, so the converted data is even and needs none.
  const Bytes oddSong = namedSong(odd);
  ASSERT_EQ(oddSong.size() % 2, 1u);
  // The two cut cases differ in their sizes. In one, the RIFF and data sizes still promise the
  // whole song but the bytes run out; in the other, the data size matches the cut song and a LIST
  // chunk follows, which must not be read as track data.
  struct EnvelopeCase {
    const char* name;
    Bytes input;
    Bytes output;
    std::int64_t cutTrack;
  };
  // clang-format off
  const EnvelopeCase cases[] = {
    {"the pad byte left out by its writer",
     riff("RMID", riffChunk("data", oddSong, false) + info),
     riff("RMID", riffChunk("data", convertBytes(oddSong, settings).output) + info),
     ConvertResult::noCutTrack},
    {"bytes after the RIFF chunk are dropped",
     riff("RMID", riffChunk("data", song) + info) + bytesOf("trailing"),
     riff("RMID", riffChunk("data", converted) + info), ConvertResult::noCutTrack},
    {"bytes after the SMF inside the data chunk are dropped",
     riff("RMID", riffChunk("data", song + bytesOf("xyz")) + info),
     riff("RMID", riffChunk("data", converted) + info), ConvertResult::noCutTrack},
    {"a file cut short in its data chunk",
     Bytes(bytesOf("RIFF") + littleEndian32(4 + 8 + song.size()) + bytesOf("RMID") + bytesOf("data") +
           littleEndian32(song.size()) + cutSong),
     riff("RMID", riffChunk("data", cutConverted)), 1},
    {"a data chunk shorter than its SMF: the SMF ends with it",
     riff("RMID", riffChunk("data", cutSong) + info),
     riff("RMID", riffChunk("data", cutConverted) + info), 1},
  };
  // clang-format on
  for (const EnvelopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(c.input, settings);
    EXPECT_EQ(got.result.code, ResultCode::converted);
    // Tracks count from 0, so 1 is the second track. A cut song still returns converted, and this
    // field alone tells it from a whole one.
    EXPECT_EQ(got.result.cutTrack, c.cutTrack);
    EXPECT_EQ(hexOf(got.output), hexOf(c.output));
  }
}

// The WAVE case holds a complete song in its data chunk, so the form type alone must turn it down.
// The last data chunk case starts with M, as MThd does, and gets noHeaderChunk where other text
// gets notAMidiFile.
TEST(Rmid, OtherRiffFilesAreNoMidiFiles) {
  const Bytes song = namedSong();
  struct FailCase {
    const char* name;
    Bytes input;
    ResultCode result;
  };
  // clang-format off
  const FailCase cases[] = {
    {"a RIFF file of another form type",
     riff("WAVE", riffChunk("fmt ", Bytes(16, 0x01)) + riffChunk("data", song)), ResultCode::notAMidiFile},
    {"an RMID file without a data chunk",  riff("RMID", info + junk),           ResultCode::notAMidiFile},
    {"a data chunk that holds no SMF",     riff("RMID", riffChunk("data", bytesOf("not a song"))),
     ResultCode::notAMidiFile},
    {"a data chunk that holds M and Z",    riff("RMID", riffChunk("data", bytesOf("MZ") + Bytes(20, 0))),
     ResultCode::noHeaderChunk},
    {"a RIFF header cut short",            bytesOf("RIFF") + hex("10 00"),      ResultCode::notAMidiFile},
  };
  // clang-format on
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convertBytes(c.input);
    EXPECT_EQ(got.result.code, c.result);
    // The failure has to name the input file, not the output.
    EXPECT_NE(got.result.failedName.find("in.mid"), std::string::npos);
  }
}

}  // namespace

}  // namespace tonewarp
