// examples/make_demo_song.cpp
// Writes demo.mid, the demo song of the examples: a short format 1 song made
// for a GS-style module. Track 0 holds the song name, the tempo, the time
// signature and a GS reset; track 1 a piano part on channel 1 with bank select
// (variation 8, Piano 1w); track 2 strings on channel 2; track 3 drums on
// channel 10 (the Power kit). Build and run:
//   cmake --build build --target tonewarp_demo_song && build/tonewarp_demo_song examples/demo.mid
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int ticksPerQuarter = 480;

class Track {
 public:
  // An event `delta` ticks after the previous one.
  void event(std::uint32_t delta, std::initializer_list<int> bytes) {
    writeVarLen(delta);
    for (const int b : bytes) data_.push_back(static_cast<std::uint8_t>(b));
  }
  void text(std::uint32_t delta, int type, const std::string& text) {
    event(delta, {0xFF, type});
    writeVarLen(static_cast<std::uint32_t>(text.size()));
    data_.insert(data_.end(), text.begin(), text.end());
  }
  void note(std::uint32_t delta, int channel, int key, int velocity, std::uint32_t length) {
    event(delta, {0x90 | channel, key, velocity});
    event(length, {0x80 | channel, key, 0x40});
  }
  void end(std::uint32_t delta) { event(delta, {0xFF, 0x2F, 0x00}); }
  const Bytes& data() const { return data_; }

 private:
  void writeVarLen(std::uint32_t value) {
    std::uint8_t groups[4];
    int count = 0;
    do {
      groups[count++] = value & 0x7F;
      value >>= 7;
    } while (value != 0 && count < 4);
    while (count > 1) data_.push_back(groups[--count] | 0x80);
    data_.push_back(groups[0]);
  }
  Bytes data_;
};

void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes song() {
  Track conductor;
  conductor.text(0, 0x03, "TONEWARP demo");
  conductor.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});        // 500000 us: 120 per minute
  conductor.event(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});  // 4/4
  conductor.event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});  // GS reset
  conductor.end(8 * ticksPerQuarter);

  Track piano;
  piano.text(0, 0x03, "Piano");
  piano.event(0, {0xB0, 0x00, 0x08});  // bank select MSB 8: variation tone Piano 1w
  piano.event(0, {0xB0, 0x20, 0x00});
  piano.event(0, {0xC0, 0x00});
  piano.event(0, {0xB0, 0x07, 0x64});
  piano.event(0, {0xB0, 0x0A, 0x40});
  const int melody[] = {60, 62, 64, 65, 67, 65, 64, 62};
  std::uint32_t delta = ticksPerQuarter;  // after a quarter of silence
  for (const int key : melody) {
    piano.note(delta, 0, key, 0x60, ticksPerQuarter * 3 / 4);
    delta = ticksPerQuarter / 4;
  }
  piano.end(0);

  Track strings;
  strings.text(0, 0x03, "Strings");
  strings.event(0, {0xB1, 0x00, 0x00});
  strings.event(0, {0xB1, 0x20, 0x00});
  strings.event(0, {0xC1, 0x30});  // String Ensemble 1
  strings.event(0, {0xB1, 0x07, 0x50});
  strings.event(ticksPerQuarter, {0x91, 48, 0x50});
  strings.event(0, {55, 0x50});  // running status
  strings.event(ticksPerQuarter * 4, {0x81, 48, 0x40});
  strings.event(0, {0x81, 55, 0x40});
  strings.end(0);

  Track drums;
  drums.text(0, 0x03, "Drums");
  drums.event(0, {0xB9, 0x00, 0x00});
  drums.event(0, {0xB9, 0x20, 0x00});
  drums.event(0, {0xC9, 0x10});  // drum set 16: Power
  std::uint32_t drumDelta = ticksPerQuarter;
  for (int beat = 0; beat < 4; ++beat) {
    drums.note(drumDelta, 9, (beat % 2 == 0) ? 36 : 38, 0x64, ticksPerQuarter / 8);  // kick, snare
    drums.note(0, 9, 42, 0x50, ticksPerQuarter / 8);                                 // closed hi-hat
    drumDelta = ticksPerQuarter - 2 * (ticksPerQuarter / 8);
  }
  drums.note(0, 9, 49, 0x70, ticksPerQuarter);  // crash cymbal
  drums.end(0);

  Bytes out = {'M',
               'T',
               'h',
               'd',
               0,
               0,
               0,
               6,
               0,
               1,
               0,
               4,
               static_cast<std::uint8_t>(ticksPerQuarter >> 8),
               static_cast<std::uint8_t>(ticksPerQuarter & 0xFF)};
  for (const Track* track : {&conductor, &piano, &strings, &drums}) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put32(out, static_cast<std::uint32_t>(track->data().size()));
    out.insert(out.end(), track->data().begin(), track->data().end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.MID\n", argv[0]);
    return 1;
  }
  const Bytes bytes = song();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
