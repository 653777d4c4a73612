// tests/rewriter/plain_path_test.cpp
// The event loop's plain path re-implements what readEventHead and the
// handlers do for the common events. Every song here is converted with the
// plain path and without it; the output bytes, the template, the result and
// the progress text must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rewriter/event_loop.h"
#include "support/conversion.h"
#include "support/track_case.h"
#include "support/var_len_bytes.h"

namespace tonewarp {

namespace {

struct Outcome {
  ConvertResult result;
  Bytes output;
  Bytes templateBytes;
  std::string progress;
};

// With `trackSettings`, per-track mode: track i loads trackSettings[i]. All
// in memory: the song, the settings files, the output and the template.
Outcome convertWith(const Bytes& song, const std::string& settings, const ConvertOptions& options,
                    bool progress, bool plainPath, const std::vector<std::string>& trackSettings = {}) {
  Outcome got;
  ConvertSetup setup = withSettings(settings, options);
  setup.writeTemplate = true;
  setup.plainPath = plainPath;
  setup.trackSettings = trackSettings;
  if (progress) {
    setup.progress = [&got](int percent) { got.progress += std::to_string(percent) + " "; };
  }
  const Converted converted = convertBytes(song, setup);
  got.result = converted.result;
  got.output = converted.output;
  got.templateBytes = bytesOf(converted.templateText);
  return got;
}

// Events of every kind the loop meets, in and out of running status, on a few
// channels, with delta times of one to four bytes (overlong ones too).
class SongMaker {
 public:
  explicit SongMaker(std::uint32_t seed) : rng_(seed) {}

  Bytes track(std::size_t size, bool first) {
    Bytes t;
    std::uint8_t running = 0;
    if (first) add(t, {0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'});
    while (t.size() < size) {
      delta(t);
      const std::uint8_t ch = channel();
      const unsigned r = pick(1000);
      auto status = [&](std::uint8_t s) {
        // Running status is left out now and then even where it may not run on.
        if (s != running || pick(4) == 0) t.push_back(s);
        running = s;
      };
      if (r < 450) {
        const std::uint8_t kind = pick(3) == 0 ? 0x80 : 0x90;
        status(static_cast<std::uint8_t>(kind | ch));
        add(t, {data(), static_cast<std::uint8_t>(pick(5) == 0 ? 0 : data())});
      } else if (r < 650) {
        static const std::uint8_t controllers[] = {7,  10, 91, 93, 0,  32, 1,   11,  64,  71,
                                                   72, 73, 74, 6,  98, 99, 100, 101, 121, 38};
        status(static_cast<std::uint8_t>(0xB0 | ch));
        add(t, {controllers[pick(sizeof controllers)], data()});
      } else if (r < 700) {
        status(static_cast<std::uint8_t>(0xE0 | ch));
        add(t, {data(), data()});
      } else if (r < 730) {
        status(static_cast<std::uint8_t>(0xA0 | ch));
        add(t, {data(), data()});
      } else if (r < 760) {
        status(static_cast<std::uint8_t>(0xD0 | ch));
        t.push_back(data());
      } else if (r < 860) {
        // Bank select and a program change, now and then without one of them.
        const std::uint8_t msb = pickOf({0, 0, 1, 3, 8, 127});
        const std::uint8_t lsb = pickOf({0, 0, 1, 2});
        if (pick(4) != 0) {
          status(static_cast<std::uint8_t>(0xB0 | ch));
          add(t, {0x00, msb});
          delta(t);
        }
        if (pick(4) != 0) {
          status(static_cast<std::uint8_t>(0xB0 | ch));
          add(t, {0x20, lsb});
          delta(t);
        }
        status(static_cast<std::uint8_t>(0xC0 | ch));
        t.push_back(pickOf({0, 5, 7, 16, 25, 40, 1}));
      } else if (r < 900) {
        // A GS rhythm part message, a GS reset, or another exclusive message.
        const unsigned kind = pick(3);
        if (kind == 0) {
          const std::uint8_t part = static_cast<std::uint8_t>(0x10 | pick(16));
          const std::uint8_t on = static_cast<std::uint8_t>(pick(3));
          const int sum = 0x40 + part + 0x15 + on;
          add(t, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, part, 0x15, on,
                  static_cast<std::uint8_t>((128 - sum % 128) % 128), 0xF7});
        } else if (kind == 1) {
          add(t, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
        } else {
          add(t, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
        }
        running = 0xF0;
      } else if (r < 930) {
        const unsigned kind = pick(3);
        if (kind == 0) {
          add(t, {0xFF, 0x51, 0x03, data(), data(), data()});
        } else if (kind == 1) {
          add(t, {0xFF, 0x01, 0x03, 'a', 'b', 'c'});
        } else {
          add(t, {0xFF, 0x7F, 0x02, data(), data()});
        }
        running = 0xFF;
      } else if (r < 935) {
        // A system common status: the loop drops the byte after it.
        add(t, {0xF3, data()});
        running = 0xF3;
      } else {
        // A run of notes in running status, the common case.
        status(static_cast<std::uint8_t>(0x90 | ch));
        const unsigned n = 1 + pick(40);
        for (unsigned i = 0; i < n; ++i) {
          if (i > 0) delta(t);
          add(t, {data(), data()});
        }
      }
    }
    add(t, {0x00, 0xFF, 0x2F, 0x00});
    return t;
  }

  Bytes song(int tracks, std::size_t trackSize) {
    std::vector<Bytes> chunks;
    for (int i = 0; i < tracks; ++i) chunks.push_back(track(trackSize, i == 0));
    return smfFile(chunks);
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

 private:
  void add(Bytes& t, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) t.push_back(b);
  }
  std::uint8_t data() { return static_cast<std::uint8_t>(pick(128)); }
  std::uint8_t channel() { return pickOf({0, 0, 1, 2, 9, 9, 15}); }
  std::uint8_t pickOf(std::initializer_list<std::uint8_t> values) {
    return values.begin()[pick(values.size())];
  }
  void delta(Bytes& t) {
    const unsigned r = pick(100);
    const std::uint32_t v = r < 60 ? 0 : r < 85 ? pick(128) : r < 95 ? pick(1u << 14) : pick(1u << 28);
    const Bytes delta = varLenBytes(v, pick(20) == 0 ? 1 + static_cast<int>(pick(4)) : 1);
    t.insert(t.end(), delta.begin(), delta.end());
  }

  std::mt19937 rng_;
};

// Settings that leave each kind of event to the plain path or take it away:
// none; entries with key shifts, drum note maps and part adjustments; [CC
// CHANGE] on part and bank controllers; [VELOCITY]; destinations of the
// three makers; an exclusive rule.
std::vector<std::string> settingsCases() {
  const std::string entries = settingsText({
      "[ADJUST]",
      "TONE,0,0,5,0,8,0,20,12,0,0,0",
      "TONE,1,0,7,10,8,1,21,1060,1064,-10,1020",
      "TONE,3,2,16,1050,0,0,16,-12,-20,1000,5",
      "TONE,0,0,40,-30,0,0,41,0,10,20,30",
      "[DRUMS]",
      "(DRUM,127,0,0,0,127,0,25,0,0,0,0",
      "NOTE,36,10,35",
      "NOTE,38,-20,40",
      "NOTE,42,200,44",
      "(DRUM,0,0,16,20,0,0,16,3,1030,0,0",
      "NOTE,40,0,50",
      "(DRUM,0,0,25,0,0,0,26,0,0,-5,0",
  });
  const std::string rules = settingsText({
      "[CC CHANGE]",
      "CC,7,50,10,0",
      "CC,10,100,0,7",
      "CC,0,100,1,0",
      "CC,32,200,0,2",
      "CC,11,120,-5,3",
      "CC,64,100,0,7",
      "CC,74,50,0,0",
      "CC,7,10,0,0",
      "[VELOCITY]",
      "VELOCITY,80,10,4",
      "[TEMPO CHANGE]",
      "TEMPO,110,-3",
  });
  auto modules = [](const char* source, const char* destination) {
    return "[SOURCE]\r\nMIDI," + std::string(source) + "\r\n[DESTINATION]\r\nMIDI," + destination + "\r\n";
  };
  return {
      "",
      modules("41,0", "43,0"),
      modules("41,0", "41,0") + entries,
      modules("43,0", "42,0") + entries + rules,
      modules("42,1", "41,1") + rules,
      modules("41,0", "43,0") + entries + rules,
      modules("43,1", "126,0") + entries + rules +
          settingsText({"[EXCLUSIVE]", "(No.1,F0,7E,7F,09,01,F7", " No.1,F0,7E,7F,09,02,F7"}),
  };
}

void expectSame(const Bytes& song, const std::string& settings, const ConvertOptions& options, bool progress,
                const std::vector<std::string>& trackSettings = {}) {
  const Outcome plain = convertWith(song, settings, options, progress, true, trackSettings);
  const Outcome general = convertWith(song, settings, options, progress, false, trackSettings);
  EXPECT_EQ(plain.result.code, general.result.code);
  EXPECT_EQ(plain.result.failedName.empty(), general.result.failedName.empty());
  ASSERT_EQ(plain.output.size(), general.output.size());
  std::size_t firstDifference = 0;
  while (firstDifference < plain.output.size() &&
         plain.output[firstDifference] == general.output[firstDifference]) {
    ++firstDifference;
  }
  EXPECT_EQ(firstDifference, plain.output.size()) << "the outputs differ from byte " << firstDifference;
  EXPECT_TRUE(plain.templateBytes == general.templateBytes) << "the templates differ";
  EXPECT_EQ(plain.progress, general.progress);
}

ConvertOptions optionsOf(unsigned bits) {
  ConvertOptions o;
  o.mergeRhythmToCh10 = (bits & 1) != 0;
  o.bankSelectException = (bits & 2) != 0;
  o.pedalToNotes = (bits & 4) != 0;
  o.keepMacBinary = (bits & 8) != 0;
  return o;
}

TEST(PlainPath, SmallSongsUnderEverySettingsAndOption) {
  const std::vector<std::string> settings = settingsCases();
  SongMaker maker(7);
  for (std::size_t s = 0; s < settings.size(); ++s) {
    for (unsigned bits = 0; bits < 16; ++bits) {
      const Bytes song = maker.song(1 + static_cast<int>(maker.pick(4)), 200 + maker.pick(3000));
      SCOPED_TRACE("settings " + std::to_string(s) + ", options " + std::to_string(bits));
      expectSame(song, settings[s], optionsOf(bits), (bits & 1) != 0);
    }
  }
}

TEST(PlainPath, SongsPastTheStreamBuffers) {
  // Tracks of 40 to 200 KiB: events are cut by the ends of both buffers, at
  // every kind of place, and the progress figure is shown hundreds of times.
  const std::vector<std::string> settings = settingsCases();
  SongMaker maker(11);
  for (std::size_t s = 0; s < settings.size(); ++s) {
    const unsigned bits = maker.pick(16);
    const Bytes song = maker.song(1 + static_cast<int>(maker.pick(3)), 40000 + maker.pick(160000));
    SCOPED_TRACE("settings " + std::to_string(s) + ", options " + std::to_string(bits));
    expectSame(song, settings[s], optionsOf(bits), true);
  }
}

TEST(PlainPath, SettingsPerTrack) {
  // Each track loads other settings: what the plain path derives from the
  // tables must follow every load.
  const std::vector<std::string> settings = settingsCases();
  SongMaker maker(17);
  for (unsigned bits = 0; bits < 16; ++bits) {
    std::vector<std::string> tracks;
    for (int t = 0; t < 4; ++t)
      tracks.push_back(settings[maker.pick(static_cast<unsigned>(settings.size()))]);
    const Bytes song = maker.song(4, 500 + maker.pick(20000));
    SCOPED_TRACE("options " + std::to_string(bits));
    expectSame(song, "", optionsOf(bits), true, tracks);
  }
}

TEST(PlainPath, SongsCutShort) {
  // An input that ends inside an event, near a buffer end or not.
  const std::vector<std::string> settings = settingsCases();
  SongMaker maker(13);
  const Bytes whole = maker.song(2, 70000);
  for (const std::size_t length : {std::size_t{60}, std::size_t{1001}, std::size_t{65533}, std::size_t{65536},
                                   std::size_t{65539}, whole.size() - 3}) {
    const Bytes song(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    SCOPED_TRACE("length " + std::to_string(length));
    expectSame(song, settings[5], optionsOf(static_cast<unsigned>(length) & 15), true);
  }
}

TEST(PlainPath, BytesTheLoopLeavesToTheHandlersAtEveryPlaceOfItsWindow) {
  // The loop finds where events start from bit 7 of the bytes ahead. Events
  // whose bytes do not follow its rules, each after a lead-in of 10 to 80
  // bytes of notes (so that it falls at every place of the loop's window of
  // 64 bytes), and plain events after it; the handlers' output is the
  // reference.
  // clang-format off
  const struct { const char* name; Bytes event; } cases[] = {
      // A note-off is written with velocity 0: where its bytes are read as
      // one shows.
      {"delta time of five bytes",         hex("80 80 80 80 00 83 3C 40")},
      {"delta time of four bytes",         hex("FF FF FF 7F 83 3C 40")},
      {"three delta bytes and a status",   hex("81 80 00 83 3C 40")},
      {"program change after four delta bytes", hex("FF FF FF 7F C3 05 00 83 3C 40")},
      {"program change after five delta bytes", hex("80 80 80 80 00 C3 05 00 83 3C 40")},
      {"data byte of 128",                 hex("00 93 BC 40")},
      {"second data byte of 128",          hex("00 93 3C C0")},
      {"two status bytes",                 hex("00 93 93 3C 40")},
      {"repeated note status",             hex("00 93 3C 40 00 93 3D 40")},
      {"repeated controller status",       hex("00 B3 0B 40 00 B3 0B 41")},
      {"text of high bytes",               hex("00 FF 01 08 82 A0 82 A2 82 A4 82 A6")},
      {"channel pressure",                 hex("00 D3 40 00 93 3C 40")},
  };
  // clang-format on
  Bytes after;
  for (int i = 0; i < 40; ++i) after = after + hex("00 93 3C 40 01 3E 00 81 00 B3 0B 40 00 E3 00 40");
  for (const auto& c : cases) {
    for (int lead = 0; lead <= 70; ++lead) {
      SCOPED_TRACE(std::string(c.name) + ", lead-in " + std::to_string(lead));
      // Program changes (a note on a channel without one is its handler's),
      // a note, then notes in running status of three bytes and of four (a
      // delta time of two bytes): a lead-in of every length from 4 on.
      Bytes track = hex("00 C0 00 00 C3 00 00 90 3C 40");
      int left = lead;
      while (left % 3 != 0 && left >= 4) {
        track = track + hex("81 00 3C 40");
        left -= 4;
      }
      for (; left >= 3; left -= 3) track = track + hex("00 3C 40");
      const Bytes song = smfFile({track + c.event + after + endOfTrack});
      expectSame(song, "", ConvertOptions{}, false);
      expectSame(song, settingsCases()[5], ConvertOptions{}, false);
    }
  }
}

// The loop hands an exclusive message that lies whole in its buffer to the
// handler itself. The event loop's state after it must be the handler's: a
// data byte that follows runs on the track's last channel status, or, where
// the track has none yet, on the message's own status (as an exclusive
// event of length 0). Each case after a lead-in of notes and at the start
// of a track, under no settings and under rules and a reset replacement.
TEST(PlainPath, ExclusiveMessagesTheLoopHandsOver) {
  // clang-format off
  const Bytes cases[] = {
      hex("00 F0 03 7D 01 F7  00 3C 40  00 3E 40"),
      hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 00  00 00  00 00"),
      hex("00 F7 03 7D 01 F7  00 00  00 93 3C 40"),
      hex("00 F0 0A 41 10 42 12 40 1A 15 02 0F F7  00 3C 40  00 F0 00  00 3C 40"),
      hex("00 F0 03 7E 7F 09  00 C3 05  00 3C 40"),
  };
  // clang-format on
  Bytes after;
  for (int i = 0; i < 40; ++i) after = after + hex("00 93 3C 40 01 3E 00 81 00 B3 0B 40 00 E3 00 40");
  for (const Bytes& event : cases) {
    SCOPED_TRACE(hexOf(event));
    for (const Bytes& lead : {Bytes{}, hex("00 93 3C 40 00 3C 00 00 B3 0B 40")}) {
      const Bytes song = smfFile({lead + event + after + endOfTrack, event + after + endOfTrack});
      expectSame(song, "", ConvertOptions{}, false);
      expectSame(song, settingsCases()[5], ConvertOptions{}, false);
      expectSame(song, settingsCases()[1], ConvertOptions{}, true);
    }
  }
}

// The plain path copies an exclusive message itself when no watcher can act
// on it, and takes a lone rhythm-part message itself, by the head of its
// body. Messages on which each watcher acts, and near misses of each (one
// byte off, a mode or map out of range, cut short, longer, another device,
// at a later byte of the body), as F0 and as F7 events, each followed by a
// data byte that runs on the track's last channel status, under settings
// that change what is watched: the handlers' output, and the families of the
// resets they note, are the reference.
TEST(PlainPath, ExclusiveMessagesByTheirHeads) {
  // clang-format off
  const char* const bodies[] = {
      "41 10 42 12 40 00 7F 00 41 F7",        // GS reset
      "41 11 42 12 40 00 7F 00 41 F7",        //   of another device: inexact
      "41 10 42 12 40 00 7F 01 41 F7",        //   another value
      "41 10 42 12 00 00 7F 01 00 F7",        // GS System Mode Set, mode 1
      "41 10 42 12 00 00 7F 02 7F F7",        //   mode 2
      "41 10 16 12 00 01 02 F7",              // maker-41 model-16h data set
      "43 10 4C 00 00 7E 00 F7",              // XG System On
      "43 13 4C 00 00 7E 00 F7",              //   device 3: inexact
      "43 10 4C 00 00 7F 00 F7",              // XG All Parameter Reset
      "43 10 4C 00 00 7D 00 F7",              //   another address
      "7E 7F 09 01 F7",                       // GM System On
      "7E 7F 09 03 F7",                       // GM2 System On
      "7E 7F 09 02 F7",                       // GM System Off
      "7E 7F 09",                             // cut short
      "42 30 00 4E 01 F7",                    // maker-42 mode change
      "42 30 00 41 01 F7",                    //   a parameter change
      "41 10 42 12 40 01 10 02 02 02 02 02 02 02 02 02 08 00 00 00 00 00 00 15 F7",  // voice reserve
      "41 10 42 12 40 01 11 02 02 02 02 02 02 02 02 02 08 00 00 00 00 00 00 15 F7",  //   another address
      "41 10 42 12 40 1A 15 02 0F F7",        // rhythm part
      "41 10 42 12 40 10 15 00 1B F7",        //   part 10, melodic
      "41 10 42 12 40 1A 15 03 0E F7",        //   map 3
      "41 10 42 12 40 2A 15 02 0F F7",        //   part 2A
      "41 10 42 12 40 1A 15 02 0F 00",        //   without its F7
      "41 10 42 12 40 1A 15 02 0F F7 F7",     //   a second F7
      "41 10 42 12 40 1A 15 02 0F F7 00",     //   a byte after it
      "00 41 10 42 12 40 1A 15 02 0F F7",     //   at the second byte
      "41 41 10 42 12 40 1A 15 02 0F F7",     //   after a 41, which breaks it
      "41 10 42 12 40 19 15 01 0F F7 41 10 42 12 40 11 15 00 18 F7",  // two of them
      "41 10 42 12 40 1A 15 02",              //   cut short
      "41 10 42 12 40 11 19 05 0F F7",        // a GS part parameter
      "43 10 4C 08 01 0B 40 F7",              // an XG part parameter
      "7F 7F 04 01 00 40 F7",                 // universal real-time master volume
      "41",
      "7D 01 F7",
  };
  // clang-format on
  const std::string rules = settingsText({"[EXCLUSIVE]", "(No.0,F0,41,10,42,12,40,11,19,100,101,F7",
                                          " No.0,F0,41,10,42,12,40,11,1A,100,101,F7"});
  const std::string anyFirstByte =
      settingsText({"[EXCLUSIVE]", "(No.0,F0,100,7F,04,01,F7", " No.0,F0,7D,100,F7"});
  auto modules = [](const char* source, const char* destination) {
    return "[SOURCE]\r\nMIDI," + std::string(source) + "\r\n[DESTINATION]\r\nMIDI," + destination + "\r\n";
  };
  const std::string settings[] = {
      "",
      modules("41,0", "43,0"),
      modules("43,0", "41,0") + "[VOICE RESERVE]\r\nVOICE RESERVE,2,2,2,2,2,2,2,2,2,8\r\n",
      modules("41,0", "7E,0"),
      modules("41,0", "43,0") + rules,
      modules("43,0", "41,0") + anyFirstByte,
  };
  Bytes after;
  for (int i = 0; i < 40; ++i) after = after + hex("00 93 3C 40 01 3E 00 81 00 B3 0B 40 00 E3 00 40");
  for (const char* body : bodies) {
    const Bytes b = hex(body);
    for (const std::uint8_t status : {std::uint8_t{0xF0}, std::uint8_t{0xF7}}) {
      Bytes message = {0x00, status, static_cast<std::uint8_t>(b.size())};
      message = message + b;
      // Two of the message, a data byte that runs on after each, then notes.
      const Bytes track = hex("00 C1 05 00 91 3C 40 00 B3 0B 40") + message + hex("00 3C 40") + message +
                          hex("00 3D 40") + after;
      const Bytes song = smfFile({track + endOfTrack, message + after + endOfTrack});
      for (std::size_t s = 0; s < std::size(settings); ++s) {
        for (const bool families : {false, true}) {
          SCOPED_TRACE(std::string(body) + ", status " + std::to_string(status) + ", settings " +
                       std::to_string(s) + (families ? ", reset families" : ""));
          ConvertSetup setup = withSettings(settings[s], ConvertOptions{});
          setup.resetFamilies = families;
          const Converted plain = convertBytes(song, setup);
          setup.plainPath = false;
          const Converted general = convertBytes(song, setup);
          EXPECT_EQ(plain.result.code, general.result.code);
          EXPECT_EQ(hexOf(plain.output), hexOf(general.output));
          EXPECT_EQ(plain.result.resetFamilies, general.result.resetFamilies);
        }
      }
    }
  }
}

TEST(PlainPath, ChannelsSharedThroughAnyPlainEvent) {
  // Two tracks that share a channel only through events the plain path
  // writes itself: the shared channel is seen all the same.
  // clang-format off
  const struct { const char* name; Bytes event; } cases[] = {
      {"note",         hex("00 93 3C 40")},
      {"key pressure", hex("00 A3 3C 40")},
      {"controller",   hex("00 B3 0B 40")},
      {"pitch bend",   hex("00 E3 00 40")},
  };
  // clang-format on
  // Events on channels of their own after them, so that the input does not
  // end near the shared ones (the plain path stops short of the input's end).
  Bytes filler;
  for (int i = 0; i < 48; ++i) filler = filler + hex("00 95 3C 40");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes song = smfFile({hex("00 C3 05") + c.event + c.event + endOfTrack,
                                c.event + c.event + endOfTrack, filler + endOfTrack});
    EXPECT_TRUE(sharesAChannel(song));
    expectSame(song, "", ConvertOptions{}, false);
  }
}

}  // namespace

}  // namespace tonewarp
