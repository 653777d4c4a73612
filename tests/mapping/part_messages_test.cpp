// tests/mapping/part_messages_test.cpp
#include "mapping/part_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/conversion.h"
#include "support/track_case.h"

namespace tonewarp {

namespace {

// Checks the bytes written for part kind changes, module resets and voice reserves against hex
// strings worked out by hand. The PartMode cases run a short track through a whole conversion:
// bank select and program decide the part's kind, and a change of kind shows as messages before
// the program byte. The ResetMessages cases call the emit functions directly on an open output,
// with tables set by the test. In the maker 41 messages the byte before F7 brings address and data
// to a multiple of 128, so a changed data byte needs a new checksum as well.
std::string sourceAndDestination(const char* source, const char* destination) {
  return settingsText({"[SOURCE]", source, "[DESTINATION]", destination});
}

// The part set-up messages come between the delta time of the program change
// and its program byte, after the bank select messages written for it.
TEST(PartMode, GsDestination) {
  // The address byte after 40 holds the part in its low digit, not the zero-based channel: channel
  // 10 is 10, channel 2 is 12, channel 11 is 1A. A switch to rhythm writes the 15 message with the
  // map and then 14 01; a switch back writes 15 00 alone. The first checksum: 64+26+21+2 is 113,
  // and 128-113 is 0F. Channel 11 gets map 2 in the first case but map 1 in the fourth, where
  // channel 10 has already selected the same program 5.
  const std::string xgToGs = sourceAndDestination("MIDI,43,0", "MIDI,41,0");
  // clang-format off
  const TrackCase cases[] = {
    {"channel 11 becomes a rhythm part with map 2",
     xgToGs,
     hex("00 BA 00 7F  00 CA 05"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00"
         "  00 F0 0A 41 10 42 12 40 1A 15 02 0F F7"
         "  00 F0 0A 41 10 42 12 40 1A 14 01 11 F7  00 CA 05")},
    {"channel 2 becomes a rhythm part and then normal again",
     xgToGs,
     hex("00 B1 00 7F  00 C1 05  00 B1 00 00  00 C1 05"),
     hex("00 B1 00 7F  00 B1 00 7F 00 20 00"
         "  00 F0 0A 41 10 42 12 40 12 15 02 17 F7"
         "  00 F0 0A 41 10 42 12 40 12 14 01 19 F7  00 C1 05"
         "  00 B1 00 00  00 B1 00 00 00 20 00"
         "  00 F0 0A 41 10 42 12 40 12 15 00 19 F7  00 C1 05")},
    {"channel 10 itself always gets map 1",
     xgToGs,
     hex("00 B9 00 00  00 C9 00  00 B9 00 7F  00 C9 10"),
     hex("00 B9 00 00  00 B9 00 00 00 20 00"
         "  00 F0 0A 41 10 42 12 40 10 15 00 1B F7  00 C9 00"
         "  00 B9 00 7F  00 B9 00 7F 00 20 00"
         "  00 F0 0A 41 10 42 12 40 10 15 01 1A F7"
         "  00 F0 0A 41 10 42 12 40 10 14 01 1B F7  00 C9 10")},
    {"the program of channel 10 gives map 1 to another channel",
     xgToGs,
     hex("00 C9 05  00 BA 00 7F  00 CA 05"),
     hex("00 B9 00 7F 00 20 00 00 C9 05"
         "  00 BA 00 7F  00 BA 00 7F 00 20 00"
         "  00 F0 0A 41 10 42 12 40 1A 15 01 10 F7"
         "  00 F0 0A 41 10 42 12 40 1A 14 01 11 F7  00 CA 05")},
    {"source and destination of one maker: nothing",
     sourceAndDestination("MIDI,43,0", "MIDI,43,0"),
     hex("00 BA 00 7F  00 CA 05"),
     hex("00 BA 00 7F  00 BA 00 7F 00 20 00 00 CA 05")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

// MSB 3E is 62, which makes channel 3 a rhythm part for a source of maker 42; MSB 0 with program 0
// makes it normal again. The message names the part by its zero-based channel, 02 here, and
// carries no checksum.
TEST(PartMode, XgDestination) {
  expectTrack({"a drum part message on the way in, nothing on the way out",
               sourceAndDestination("MIDI,42,0", "MIDI,43,0"),
               hex("00 B2 00 3E  00 C2 00  00 B2 00 00  00 C2 00"),
               hex("00 B2 00 3E  00 B2 00 3E 00 20 00"
                   "  00 F0 08 43 10 4C 08 02 07 01 F7  00 C2 00"
                   "  00 B2 00 00  00 B2 00 00 00 20 00 00 C2 00")});
}

// A General MIDI level 2 destination takes the part kind from the bank select
// MSB 120 or 121 of the entry: no message, whichever way the part changes,
// whatever the source. A GM2 source takes the destination's messages like any.
TEST(PartMode, Gm2DestinationAndSource) {
  // Both lines take source program 5, one from bank 0 and one from drum bank 127, and lead to MSB
  // 121 (79) and 120 (78). Without a matching entry the bank would be written as it came, and the
  // destination would get 7F instead of an MSB that tells the part's kind.
  const std::string toGm2 =
      settingsText({"[SOURCE]", "MIDI,43,0", "[DESTINATION]", "MIDI,126,2", "[ADJUST]",
                    "TONE,0,0,5,0,121,0,5,0,0,0,0", "[DRUMS]", "(DRUM,127,0,5,0,120,0,5,0,0,0,0"});
  // clang-format off
  const TrackCase cases[] = {
    {"XG to GM2: channel 11 becomes a rhythm part by MSB 120 alone, and normal by MSB 121",
     toGm2,
     hex("00 BA 00 7F  00 CA 05  00 BA 00 00  00 CA 05"),
     hex("00 BA 00 7F  00 BA 00 78 00 20 00 00 CA 05"
         "  00 BA 00 00  00 BA 00 79 00 20 00 00 CA 05")},
    {"GM2 to GS: channel 11 becomes a rhythm part with map 2, then normal",
     sourceAndDestination("MIDI,126,2", "MIDI,41,0"),
     hex("00 BA 00 78  00 CA 05  00 BA 00 79  00 CA 05"),
     hex("00 BA 00 78  00 BA 00 78 00 20 00"
         "  00 F0 0A 41 10 42 12 40 1A 15 02 0F F7"
         "  00 F0 0A 41 10 42 12 40 1A 14 01 11 F7  00 CA 05"
         "  00 BA 00 79  00 BA 00 79 00 20 00"
         "  00 F0 0A 41 10 42 12 40 1A 15 00 11 F7  00 CA 05")},
    {"GM2 to XG: channel 11 gets the XG drum part message",
     sourceAndDestination("MIDI,126,2", "MIDI,43,0"),
     hex("00 BA 00 78  00 CA 05"),
     hex("00 BA 00 78  00 BA 00 78 00 20 00  00 F0 08 43 10 4C 08 0A 07 01 F7  00 CA 05")},
    {"GM2 to GM: nothing (one maker)",
     sourceAndDestination("MIDI,126,2", "MIDI,126,0"),
     hex("00 BA 00 78  00 CA 05"),
     hex("00 BA 00 78  00 BA 00 78 00 20 00 00 CA 05")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

// The low digit of 23 and 33 is the zero-based channel, 3 for channel 4. The last case sets an
// absolute reverb of 1048, which is 48 or 30 in hex, the value the part mode has just sent. An
// adjustment equal to the last value written is dropped, so the second 5B 30 shows that the first
// was not recorded.
TEST(PartMode, Maker42Destination) {
  const std::string xgToKorg = sourceAndDestination("MIDI,43,0", "MIDI,42,0");
  // clang-format off
  const TrackCase cases[] = {
    {"a rhythm part and back: 1F 1F, then 0F 30",
     xgToKorg,
     hex("00 B3 00 7F  00 C3 05  00 B3 00 00  00 C3 05"),
     hex("00 B3 00 7F  00 B3 00 7F 00 20 00"
         "  00 F0 07 42 30 36 4E 04 00 F7"
         "  00 F0 09 42 30 36 41 23 00 1F 00 F7"
         "  00 F0 09 42 30 36 41 33 00 1F 00 F7"
         "  00 B3 5B 30  00 C3 05"
         "  00 B3 00 00  00 B3 00 00 00 20 00"
         "  00 F0 07 42 30 36 4E 04 00 F7"
         "  00 F0 09 42 30 36 41 23 00 0F 00 F7"
         "  00 F0 09 42 30 36 41 33 00 30 00 F7"
         "  00 B3 5B 30  00 C3 05")},
    {"a rhythm part with program 69: nothing",
     xgToKorg,
     hex("00 B3 00 7F  00 C3 45"),
     hex("00 B3 00 7F  00 B3 00 7F 00 20 00 00 C3 45")},
    {"the reverb of the part mode is not taken as the last reverb written",
     xgToKorg + settingsText({"[DRUMS]", "(DRUM,127,0,5,0,127,0,5,0,0,1048,0"}),
     hex("00 B3 00 7F  00 C3 05"),
     hex("00 B3 00 7F  00 B3 00 7F 00 20 00"
         "  00 F0 07 42 30 36 4E 04 00 F7"
         "  00 F0 09 42 30 36 41 23 00 1F 00 F7"
         "  00 F0 09 42 30 36 41 33 00 1F 00 F7"
         "  00 B3 5B 30  00 C3 05  00 B3 5B 30")},
  };
  // clang-format on
  for (const TrackCase& c : cases) expectTrack(c);
}

// emitModuleReset and emitVoiceReserve run on their own: their output is what
// follows the F0 of an exclusive event (the caller has stepped back to it).
class ResetMessages : public ::testing::Test {
 protected:
  ResetMessages() { resetTables(tables); }

  template <typename Emit>
  Bytes written(Emit emit) {
    // Declared outside the inner block so that the directory outlives the run: the file is read
    // back after the output is closed and the run has ended.
    TempDir dir;
    {
      ConversionRun run(tables, ConvertOptions{});
      resetChannels(run.channels, tables);
      // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
      // in a function that returns Bytes.
      EXPECT_TRUE(run.output.create(dir.file("out.mid")));
      run.output.putByte(0xF0);
      emit(run);
      EXPECT_TRUE(run.output.close());
    }
    return readFile(dir.file("out.mid"));
  }

  ConversionTables tables;
};

// The sum is 26. With the address 40 01 10, which is 81, that makes 107, and 128-107 is 21, the 15
// before F7 in the message below.
constexpr std::array<std::uint8_t, 16> someReserve = {2, 2, 2, 2, 2, 2, 2, 2, 2, 8, 0, 0, 0, 0, 0, 0};
const char* const someReserveMessage =
    "00 F0 19 41 10 42 12 40 01 10 02 02 02 02 02 02 02 02 02 08 00 00 00 00 00 00 15 F7";

struct ResetCase {
  const char* name;
  ModuleId destination;
  bool withReserve;
  std::string expected;  // after the F0
};

TEST_F(ResetMessages, ModuleResetByDestination) {
  // The first message lacks its F0, which written() has already put out; the second is a whole
  // event with delta time, F0 and length.
  const std::string gsReset = "0A 41 10 42 12 40 00 7F 00 41 F7  00 F0 0A 41 10 42 12 40 00 14 01 2B F7";
  const std::string gmSystemOn = "05 7E 7F 09 01 F7";
  // clang-format off
  const ResetCase cases[] = {
    {"maker 43: XG System On",                 {43, 0},   true,  "08 43 10 4C 00 00 7E 00 F7"},
    {"maker 43, any model",                    {43, 9},   false, "08 43 10 4C 00 00 7E 00 F7"},
    {"maker 41 model 0 without voice reserve", {41, 0},   false, gsReset},
    {"maker 41 model 0 with voice reserve",    {41, 0},   true,  gsReset + "  " + someReserveMessage},
    {"maker 41 model 1",                       {41, 1},   true,  "0A 41 10 42 12 00 00 7F 00 01 F7"},
    {"maker 41 model 2: GM System On",         {41, 2},   true,  gmSystemOn},
    {"maker 42: GM System On",                 {42, 0},   true,  gmSystemOn},
    {"maker 126: GM System On",                {126, 0},  true,  gmSystemOn},
    {"maker 126 model 2: GM2 System On",       {126, 2},  true,  "05 7E 7F 09 03 F7"},
    {"maker 126 model 3: GM System On",        {126, 3},  true,  gmSystemOn},
  };
  // clang-format on
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    tables.destination = c.destination;
    // The tables are shared by all cases of the loop, so a case without a reserve has to clear
    // what an earlier one left behind.
    if (c.withReserve) {
      tables.voiceReserve = someReserve;
    } else {
      tables.voiceReserve.fill(unset);
    }
    EXPECT_EQ(hexOf(written([](ConversionRun& run) { emitModuleReset(run); })),
              "F0 " + hexOf(hex(c.expected)));
  }
}

struct ReserveCase {
  const char* name;
  std::array<std::uint8_t, 16> values;
  std::string expected;  // after the F0 already written
};

TEST_F(ResetMessages, VoiceReserve) {
  // Unlike emitModuleReset, emitVoiceReserve starts with its own delta time and F0, since its
  // message follows the reset as a separate event. The address adds up to 81, so a sum of 47 gives
  // 128 and checksum 0, and 48 gives 129 and checksum 127. In the first case the leading 255 alone
  // keeps the message from being written, although the values after it are set.
  const std::string head = "00 F0 19 41 10 42 12 40 01 10 ";
  // clang-format off
  const ReserveCase cases[] = {
    {"no [VOICE RESERVE]: nothing",
     {255, 2, 2}, ""},
    {"values in settings order, GS checksum",
     someReserve, someReserveMessage},
    {"a sum of 47: checksum 0, not 128",
     {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2},
     head + "03 03 03 03 03 03 03 03 03 03 03 03 03 03 03 02 00 F7"},
    {"a sum of 48 wraps to 7F",
     {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
     head + "03 03 03 03 03 03 03 03 03 03 03 03 03 03 03 03 7F F7"},
  };
  // clang-format on
  for (const ReserveCase& c : cases) {
    SCOPED_TRACE(c.name);
    tables.voiceReserve = c.values;
    // An empty expectation must not leave a space after F0, or the comparison with the single byte
    // would fail.
    const std::string expected = c.expected.empty() ? "F0" : "F0 " + hexOf(hex(c.expected));
    EXPECT_EQ(hexOf(written([](ConversionRun& run) { emitVoiceReserve(run); })), expected);
  }
}

}  // namespace

namespace {

// A [VOICE RESERVE] value of 128 or more would be a status byte inside the
// message: it is written as 127, and the checksum covers what is written.
TEST(PartMessages, VoiceReserveValuesStayDataBytes) {
  const TrackCase c = {
      "value 200 is written as 127",
      settingsText({"[DESTINATION]", "MIDI,41,0", "[VOICE RESERVE]", "VOICE RESERVE,200,2"}),
      hex("00 F0 05 7E 7F 09 01 F7"),
      hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 F0 0A 41 10 42 12 40 00 14 01 2B F7"
          "  00 F0 19 41 10 42 12 40 01 10  7F 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00  2E F7")};
  // The GM System On in the input is replaced by the two reset messages and the reserve. The
  // checksum uses the limited value: 81+127+2 is 210, 82 above 128, and 128-82 is 2E. Parts not
  // listed in the settings are written as 0.
  expectTrack(c);
}

}  // namespace

}  // namespace tonewarp
