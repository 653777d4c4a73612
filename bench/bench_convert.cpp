// bench/bench_convert.cpp
// Measures the converter against a plain copy of the same bytes, in the same
// run, so that the figures hold on a shared machine whose speed drifts: the
// copy and the conversion run in turn, round after round, and each ratio is
// the median of the rounds' own ratios (times are the medians too):
//  - a realistic GS song (20 MB by default: 17 tracks, notes in running
//    status, controllers, RPN and NRPN data entry, bank select and program
//    changes every few bars, GS exclusive messages, tempo and meta events),
//    converted with /f under a minimal settings file, under the shipped
//    gs2xg.cfg and under one of every table at its capacity, against
//    `cat IN > OUT`; the figure is cat's time over the converter's;
//  - a song where every fifth event is a program change, the same way;
//  - a song of exclusive messages under 128 [EXCLUSIVE] rules;
//  - a folder of 1000 realistic songs of about 30 KB converted in place with
//    gs2xg.cfg in one run, serially and with --jobs 4, against one `cp -r` of
//    the folder (and the cheapest copy there is: read and write in process);
//  - instructions per event on the realistic song, from perf stat where the
//    machine counts them, otherwise from callgrind on a 2 MB song; the fixed
//    cost of a run (a song of no events) is taken off first;
//  - peak memory of the converter on each, and on a 200 MB song with --huge.
// It prints figures and never fails on them. Usage:
//   bench_convert [--mb N] [--files N] [--rounds N] [--huge] [--settings FILE] [--work DIR] [--keep]
// --keep leaves the generated files in the work folder, for a profiler.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// push_back one at a time: GCC 12 warns falsely on vector::insert of a list.
void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) out.push_back(b);
}

void putVarLen(Bytes& out, std::uint32_t v) {
  std::uint8_t tmp[4];
  int n = 0;
  tmp[n++] = v & 0x7F;
  while ((v >>= 7) > 0) tmp[n++] = 0x80 | (v & 0x7F);
  while (n > 0) out.push_back(tmp[--n]);
}

// One track of dense, ordinary music: notes in running status, controllers,
// program changes with bank select, pitch bends and now and then a GS message.
Bytes denseTrack(std::mt19937& rng, int channel, std::size_t targetBytes) {
  Bytes t;
  const std::uint8_t ch = static_cast<std::uint8_t>(channel & 0x0F);
  append(t, {0x00, 0xFF, 0x03, 0x05, 'T', 'r', 'a', 'c', 'k'});
  while (t.size() < targetBytes) {
    const unsigned r = rng() % 100;
    putVarLen(t, rng() % 48);
    if (r < 70) {
      const std::uint8_t note = 36 + rng() % 48;
      append(t, {static_cast<std::uint8_t>(0x90 | ch), note, static_cast<std::uint8_t>(1 + rng() % 127)});
      putVarLen(t, rng() % 96);
      append(t, {note, 0x00});  // running status note-off
    } else if (r < 85) {
      const std::uint8_t cc[] = {7, 10, 11, 1, 64, 91, 93, 71, 74};
      append(t,
             {static_cast<std::uint8_t>(0xB0 | ch), cc[rng() % 9], static_cast<std::uint8_t>(rng() % 128)});
    } else if (r < 92) {
      append(t, {static_cast<std::uint8_t>(0xE0 | ch), static_cast<std::uint8_t>(rng() % 128),
                 static_cast<std::uint8_t>(rng() % 128)});
    } else if (r < 98) {
      append(t, {static_cast<std::uint8_t>(0xB0 | ch), 0x00, static_cast<std::uint8_t>(rng() % 4), 0x00, 0x20,
                 0x00, 0x00, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(rng() % 128)});
    } else {
      append(t, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x00, 0x1A, 0xF7});
    }
  }
  append(t, {0x00, 0xFF, 0x2F, 0x00});
  return t;
}

// A file of the given format (1 unless given) at 480 ticks per quarter note:
// the header, then each track in its chunk.
Bytes fileOf(const std::vector<Bytes>& tracks, std::uint8_t format = 1) {
  Bytes s = {'M',
             'T',
             'h',
             'd',
             0,
             0,
             0,
             6,
             0,
             format,
             static_cast<std::uint8_t>(tracks.size() >> 8),
             static_cast<std::uint8_t>(tracks.size()),
             0x01,
             0xE0};
  for (const Bytes& t : tracks) {
    const auto n = static_cast<std::uint32_t>(t.size());
    append(s, {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    s.insert(s.end(), t.begin(), t.end());
  }
  return s;
}

Bytes song(std::mt19937& rng, int tracks, std::size_t totalBytes) {
  std::vector<Bytes> all;
  for (int i = 0; i < tracks; ++i) {
    all.push_back(denseTrack(rng, i, totalBytes / static_cast<std::size_t>(tracks)));
  }
  return fileOf(all);
}

// One timed event of a track being built; sorted by time (stable) before
// the delta times are written.
struct TimedEvent {
  std::uint32_t time;
  Bytes bytes;  // status and data, or a whole meta or exclusive event
};

int gsChecksum(int sum) { return (128 - sum % 128) % 128; }

Bytes gsMessage(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t value) {
  return {0xF0,
          0x0A,
          0x41,
          0x10,
          0x42,
          0x12,
          a1,
          a2,
          a3,
          value,
          static_cast<std::uint8_t>(gsChecksum(a1 + a2 + a3 + value)),
          0xF7};
}

// Writes the events in time order with running status, as a sequencer does:
// a status byte is left out when it repeats the last one (channel messages).
Bytes trackOf(std::vector<TimedEvent>& events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
  Bytes t;
  std::uint32_t now = 0;
  std::uint8_t running = 0;
  for (const TimedEvent& e : events) {
    putVarLen(t, e.time - now);
    now = e.time;
    const std::uint8_t status = e.bytes[0];
    const bool channel = status < 0xF0;
    const std::size_t from = channel && status == running ? 1 : 0;
    t.insert(t.end(), e.bytes.begin() + static_cast<std::ptrdiff_t>(from), e.bytes.end());
    running = channel ? status : 0;
  }
  append(t, {0x00, 0xFF, 0x2F, 0x00});
  return t;
}

constexpr std::uint32_t ticksPerBar = 4 * 480;

// One channel's part of a GS song, about `targetBytes` long: notes (note-offs
// as note-ons of velocity 0, so that they run on), expression and modulation
// sweeps, pitch bends, a bank select and program change every four bars, an
// RPN and NRPN data entry now and then, and GS part messages.
Bytes realisticTrack(std::mt19937& rng, int channel, std::size_t targetBytes) {
  const std::uint8_t ch = static_cast<std::uint8_t>(channel);
  const std::uint8_t noteOn = 0x90 | ch, control = 0xB0 | ch, program = 0xC0 | ch, bend = 0xE0 | ch;
  const bool drums = channel == 9;
  std::vector<TimedEvent> events;
  const char name[] = "Part";
  events.push_back({0,
                    {0xFF, 0x03, 4, static_cast<std::uint8_t>(name[0]), static_cast<std::uint8_t>(name[1]),
                     static_cast<std::uint8_t>(name[2]), static_cast<std::uint8_t>(name[3])}});
  // Pitch bend sensitivity (RPN 0 0) and the volume, pan and sends.
  events.push_back({0, {control, 101, 0}});
  events.push_back({0, {control, 100, 0}});
  events.push_back({0, {control, 6, 12}});
  events.push_back({0, {control, 38, 0}});
  events.push_back({0, {control, 7, static_cast<std::uint8_t>(80 + rng() % 40)}});
  events.push_back({0, {control, 10, static_cast<std::uint8_t>(rng() % 128)}});
  events.push_back({0, {control, 91, 40}});
  events.push_back({0, {control, 93, 10}});
  std::size_t bytes = 40;
  for (std::uint32_t bar = 0; bytes < targetBytes; ++bar) {
    const std::uint32_t start = bar * ticksPerBar;
    if (bar % 4 == 0) {
      events.push_back({start, {control, 0, static_cast<std::uint8_t>(drums ? 0 : rng() % 3 * 8)}});
      events.push_back({start, {control, 32, 0}});
      events.push_back({start, {program, static_cast<std::uint8_t>(drums ? (rng() % 2) * 8 : rng() % 128)}});
      bytes += 10;
    }
    if (bar % 8 == 3) {  // a vibrato NRPN, and a GS part parameter
      events.push_back({start + 10, {control, 99, 1}});
      events.push_back({start + 10, {control, 98, 8}});
      events.push_back({start + 10, {control, 6, static_cast<std::uint8_t>(64 + rng() % 10)}});
      const std::uint8_t part =
          static_cast<std::uint8_t>(channel == 9 ? 0x10 : (channel < 9 ? channel + 0x11 : channel + 0x10));
      events.push_back({start + 20, gsMessage(0x40, part, 0x19, static_cast<std::uint8_t>(rng() % 128))});
      bytes += 25;
    }
    // Expression and modulation sweeps, and a bend that comes back.
    for (int k = 0; k < 8; ++k) {
      events.push_back({start + static_cast<std::uint32_t>(k) * 240,
                        {control, 11, static_cast<std::uint8_t>(90 + rng() % 37)}});
      bytes += 3;
    }
    if (!drums && rng() % 2 == 0) {
      for (int k = 0; k < 12; ++k) {
        events.push_back({start + 960 + static_cast<std::uint32_t>(k) * 20,
                          {bend, static_cast<std::uint8_t>(rng() % 128),
                           static_cast<std::uint8_t>(64 + (k < 6 ? k : 12 - k))}});
        bytes += 3;
      }
      events.push_back({start + 1200, {control, 1, static_cast<std::uint8_t>(rng() % 64)}});
    }
    // Notes: sixteenths on the drum part, chords and runs elsewhere.
    const int notes = drums ? 16 : 4 + static_cast<int>(rng() % 12);
    const std::uint32_t step = ticksPerBar / static_cast<std::uint32_t>(notes);
    for (int n = 0; n < notes; ++n) {
      const int voices = drums ? 1 + static_cast<int>(rng() % 3) : (rng() % 3 == 0 ? 3 : 1);
      for (int v = 0; v < voices; ++v) {
        const std::uint8_t key = static_cast<std::uint8_t>(drums ? 35 + rng() % 25 : 36 + rng() % 48);
        const std::uint32_t on = start + static_cast<std::uint32_t>(n) * step;
        events.push_back({on, {noteOn, key, static_cast<std::uint8_t>(40 + rng() % 87)}});
        events.push_back({on + step - 1 - static_cast<std::uint32_t>(rng() % (step / 2)), {noteOn, key, 0}});
        bytes += 6;
      }
    }
  }
  return trackOf(events);
}

// The conductor track: tempo changes, time signature, markers and the GS reset.
Bytes conductorTrack(std::mt19937& rng, std::uint32_t bars) {
  std::vector<TimedEvent> events;
  events.push_back({0, {0xFF, 0x03, 4, 'S', 'o', 'n', 'g'}});
  events.push_back({0, {0xFF, 0x58, 4, 4, 2, 24, 8}});
  events.push_back({0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}});
  for (std::uint32_t bar = 0; bar < bars; ++bar) {
    const std::uint32_t tempo = 400000 + rng() % 200000;
    events.push_back({bar * ticksPerBar,
                      {0xFF, 0x51, 3, static_cast<std::uint8_t>(tempo >> 16),
                       static_cast<std::uint8_t>(tempo >> 8), static_cast<std::uint8_t>(tempo)}});
    if (bar % 16 == 0) events.push_back({bar * ticksPerBar, {0xFF, 0x06, 5, 'V', 'e', 'r', 's', 'e'}});
  }
  return trackOf(events);
}

// A realistic song of about `totalBytes`: a conductor track and 16 parts.
Bytes realisticSong(std::mt19937& rng, std::size_t totalBytes) {
  std::vector<Bytes> tracks(1);
  // The byte count of a track's plan runs about a sixth short of what it writes.
  for (int ch = 0; ch < 16; ++ch) tracks.push_back(realisticTrack(rng, ch, totalBytes / 16 * 6 / 7));
  tracks[0] = conductorTrack(rng, static_cast<std::uint32_t>(totalBytes / 16 / 150));
  return fileOf(tracks);
}

// A song where every fifth event is a program change: four notes in running
// status, then a program change, on each of 16 tracks.
Bytes programChangeSong(std::mt19937& rng, std::size_t totalBytes) {
  std::vector<Bytes> tracks;
  for (int ch = 0; ch < 16; ++ch) {
    Bytes t;
    const std::uint8_t noteOn = static_cast<std::uint8_t>(0x90 | ch);
    while (t.size() < totalBytes / 16) {
      const std::uint8_t key = static_cast<std::uint8_t>(36 + rng() % 48);
      append(t, {0x00, noteOn, key, 100, 0x60, key, 0x00});
      const std::uint8_t key2 = static_cast<std::uint8_t>(36 + rng() % 48);
      append(t, {0x00, key2, 90, 0x60, key2, 0x00});
      append(t, {0x00, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(rng() % 128)});
    }
    append(t, {0x00, 0xFF, 0x2F, 0x00});
    tracks.push_back(t);
  }
  return fileOf(tracks);
}

// Counts the events of an SMF's tracks (end of track included).
std::size_t eventCount(const Bytes& smf) {
  std::size_t events = 0;
  std::size_t at = 14;
  while (at + 8 <= smf.size()) {
    const std::size_t length = (std::size_t{smf[at + 4]} << 24) | (std::size_t{smf[at + 5]} << 16) |
                               (std::size_t{smf[at + 6]} << 8) | smf[at + 7];
    std::size_t p = at + 8;
    const std::size_t end = p + length;
    std::uint8_t running = 0;
    while (p < end) {
      while (smf[p] & 0x80) ++p;  // the delta time
      ++p;
      std::uint8_t status = smf[p];
      if (status & 0x80) {
        ++p;
      } else {
        status = running;
      }
      if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        if (status == 0xFF) ++p;
        std::size_t n = 0;
        while (smf[p] & 0x80) n = (n << 7) | (smf[p++] & 0x7F);
        n = (n << 7) | smf[p++];
        p += n;
        running = 0;
      } else {
        p += (status & 0xE0) == 0xC0 ? 1 : 2;
        running = status;
      }
      ++events;
    }
    at = end;
  }
  return events;
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A settings file of every kind of table at its capacity: 960 tones, 42 kits
// of 96 notes, 96 CC and NRPN rules, 8 RPN rules, 128 exclusive rules.
std::string fullSettings() {
  std::string s = ";  benchmark settings\r\n[SOURCE]\r\nMIDI,41,0\r\n[DESTINATION]\r\nMIDI,43,0\r\n";
  s += "[ADJUST]\r\n";
  for (int i = 0; i < 960; ++i) {
    // The common tones come last, so that each program change scans far.
    const int msb = i < 832 ? 1 + i / 128 : 0;
    s += "TONE," + std::to_string(msb) + ",0," + std::to_string(i % 128) + ",0,0,0," +
         std::to_string(i % 128) + ",0,0,0,0\r\n";
  }
  s += "[DRUMS]\r\n";
  for (int k = 0; k < 42; ++k) {
    s += "(DRUM,0,0," + std::to_string(k) + ",0,0,0," + std::to_string(k) + ",0,0,0,0\r\n";
    for (int n = 0; n < 96; ++n) s += "NOTE," + std::to_string(n) + ",0," + std::to_string(n) + "\r\n";
  }
  s += "[CC CHANGE]\r\n";
  for (int i = 0; i < 96; ++i) s += "CC," + std::to_string(20 + i) + ",100,0,0\r\n";
  s += "[NRPN CHANGE]\r\n";
  for (int i = 0; i < 96; ++i) s += "NRPN,2," + std::to_string(i) + ",100,0,0\r\n";
  s += "[RPN CHANGE]\r\n";
  for (int i = 0; i < 8; ++i) s += "RPN,0," + std::to_string(i) + ",100,0,0\r\n";
  s += "[EXCLUSIVE]\r\n";
  for (int i = 0; i < 128; ++i) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "(No.%d,F0,41,10,42,12,40,%02X,15,100,101,F7\r\n No.%d,F0,43,10,4C,02,01,%02X,100,F7\r\n",
                  i, 0x20 + (i % 0x50), i, i % 0x60);
    s += line;
  }
  s += "[VELOCITY]\r\nVELOCITY,100,0,1\r\n[TEMPO CHANGE]\r\nTEMPO,100,0\r\n";
  return s;
}

// A song rich in exclusive messages: 60 % of the events are GS messages.
Bytes exclusiveSong(std::mt19937& rng, std::size_t totalBytes) {
  Bytes t;
  while (t.size() < totalBytes) {
    t.push_back(0x00);
    if (rng() % 10 < 6) {
      const std::uint8_t part = 0x10 + rng() % 16;
      append(t, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, part, 0x15, static_cast<std::uint8_t>(rng() % 3),
                 0x00, 0xF7});
    } else {
      append(t, {0x90, static_cast<std::uint8_t>(40 + rng() % 40), 0x40, 0x10, 0x80, 0x40, 0x00});
    }
  }
  append(t, {0x00, 0xFF, 0x2F, 0x00});
  return fileOf({t}, 0);
}

struct RunFigures {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// Runs a command in `cwd` with its output to /dev/null. fork, not posix_spawn:
// a vfork-style child shares this process's memory until it execs, and the
// kernel would then report this process's peak as the child's.
RunFigures runCommand(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  RunFigures f;
  // The child's figure starts from this process's size at the fork: give the
  // freed song buffers back first.
  malloc_trim(0);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return f;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.peakKiB = usage.ru_maxrss;
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

double copyFilesInProcess(const std::vector<fs::path>& files, const fs::path& outDir) {
  std::vector<char> buffer(1 << 16);
  const auto start = Clock::now();
  for (const fs::path& f : files) {
    const int in = open(f.c_str(), O_RDONLY);
    const int out = open((outDir / f.filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0) {
      if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) break;
    }
    close(in);
    close(out);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A copy and a conversion run in turn, `rounds` times: the median times, the
// conversion's largest peak and last status, and the median of the rounds'
// ratios of the copy's time to the conversion's. `before` runs ahead of each
// conversion, untimed (fresh copies of a folder, say).
struct Paired {
  double copySeconds = 0;
  RunFigures conv;
  double ratio = 0;  // copy time / conversion time
};

template <typename C, typename V, typename B>
Paired paired(int rounds, C copy, V convert, B before) {
  std::vector<double> copies, conversions, ratios;
  Paired p;
  for (int i = 0; i < rounds; ++i) {
    const double c = copy();
    before();
    const RunFigures r = convert();
    copies.push_back(c);
    conversions.push_back(r.seconds);
    ratios.push_back(c / r.seconds);
    p.conv.peakKiB = std::max(p.conv.peakKiB, r.peakKiB);
    p.conv.status = r.status;
  }
  p.copySeconds = median(copies);
  p.conv.seconds = median(conversions);
  p.ratio = median(ratios);
  return p;
}

template <typename C, typename V>
Paired paired(int rounds, C copy, V convert) {
  return paired(rounds, copy, convert, [] {});
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Instructions of one run of `args` in `cwd`: counted by perf stat, or by
// callgrind when `callgrind`; -1 when the count cannot be had.
long long instructionsOf(const std::vector<std::string>& args, const fs::path& cwd, bool callgrind) {
  const fs::path report = cwd / "count.txt";
  std::string command = callgrind ? "valgrind --tool=callgrind --callgrind-out-file=/dev/null"
                                  : "perf stat -x, -e instructions:u --";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >/dev/null 2>'" + report.string() + "'";
  runCommand({"/bin/sh", "-c", command}, cwd);
  const std::string text = readText(report);
  if (callgrind) {
    const std::size_t at = text.find("Collected : ");
    if (at == std::string::npos) return -1;
    return std::atoll(text.c_str() + at + 12);
  }
  const std::size_t comma = text.find(",instructions");
  if (comma == std::string::npos) return -1;
  std::size_t start = text.rfind('\n', comma);
  start = start == std::string::npos ? 0 : start + 1;
  const std::string number = text.substr(start, comma - start);
  if (number.empty() || number[0] < '0' || number[0] > '9') return -1;
  return std::atoll(number.c_str());
}

// How the machine counts instructions: perf stat where it can, else callgrind.
bool perfCounts(const fs::path& cwd) { return instructionsOf({"/bin/true"}, cwd, false) > 0; }

void printRatio(const char* what, const Paired& p, double mb) {
  std::printf("  convert (%s): %7.3f s  %8.1f MB/s  %.2f of cat (cat %.3f s)  peak %ld KiB  status %d\n",
              what, p.conv.seconds, mb / p.conv.seconds, p.ratio, p.copySeconds, p.conv.peakKiB,
              p.conv.status);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mb = 20;
  int fileCount = 1000;
  int rounds = 11;
  bool huge = false;
  bool keep = false;
  fs::path work = fs::temp_directory_path() / "tonewarp-bench";
  std::string settingsArg;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mb" && i + 1 < argc)
      mb = std::stoul(argv[++i]);
    else if (a == "--files" && i + 1 < argc)
      fileCount = std::stoi(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::stoi(argv[++i]));
    else if (a == "--huge")
      huge = true;
    else if (a == "--keep")
      keep = true;
    else if (a == "--settings" && i + 1 < argc)
      settingsArg = argv[++i];
    else if (a == "--work" && i + 1 < argc)
      work = argv[++i];
  }
  const std::string program = fs::absolute(TONEWARP_PROGRAM).string();
  fs::remove_all(work);
  fs::create_directories(work);
  std::mt19937 rng(20261220);

  const fs::path plainSettings = work / "plain.cfg";
  std::ofstream(plainSettings, std::ios::binary) << "[SOURCE]\r\nMIDI,41,0\r\n[DESTINATION]\r\nMIDI,43,0\r\n";
  const fs::path fullSettingsPath = work / "full.cfg";
  std::ofstream(fullSettingsPath, std::ios::binary) << fullSettings();

  const fs::path gs2xg = fs::path(TONEWARP_SOURCE_DIR) / "cfg" / "gs2xg.cfg";

  std::printf("tonewarp benchmark (%s)\n", program.c_str());
  const fs::path big = work / "big.mid";
  std::size_t bigEvents = 0;
  {
    const Bytes bigSong = realisticSong(rng, mb * 1000 * 1000);
    writeBytes(big, bigSong);
    bigEvents = eventCount(bigSong);
  }
  const double bigMB = static_cast<double>(fs::file_size(big)) / 1e6;

  auto catOf = [&](const char* name) {
    return [&work, name] {
      return runCommand({"/bin/sh", "-c", std::string("cat ") + name + " > copy.mid"}, work).seconds;
    };
  };
  std::printf("\n%.1f MB realistic GS song, %zu events (medians of %d rounds)\n", bigMB, bigEvents, rounds);
  std::vector<std::string> settingsList = {plainSettings.string(), gs2xg.string(), fullSettingsPath.string()};
  if (!settingsArg.empty()) settingsList.push_back(settingsArg);
  for (const std::string& settings : settingsList) {
    const Paired p = paired(rounds, catOf("big.mid"), [&] {
      return runCommand({program, "big.mid", settings, "/fout.mid"}, work);
    });
    printRatio(fs::path(settings).filename().c_str(), p, bigMB);
  }

  const fs::path programs = work / "programs.mid";
  writeBytes(programs, programChangeSong(rng, mb * 1000 * 1000));
  const double programsMB = static_cast<double>(fs::file_size(programs)) / 1e6;
  std::printf("\n%.1f MB song, every fifth event a program change\n", programsMB);
  for (const std::string& settings : {plainSettings.string(), gs2xg.string()}) {
    const Paired p = paired(rounds, catOf("programs.mid"), [&] {
      return runCommand({program, "programs.mid", settings, "/fout.mid"}, work);
    });
    printRatio(fs::path(settings).filename().c_str(), p, programsMB);
  }

  const fs::path exclusive = work / "exclusive.mid";
  writeBytes(exclusive, exclusiveSong(rng, mb * 1000 * 1000 / 4));
  const double exMB = static_cast<double>(fs::file_size(exclusive)) / 1e6;
  const Paired ex = paired(std::max(3, rounds / 2), catOf("exclusive.mid"), [&] {
    return runCommand({program, "exclusive.mid", fullSettingsPath.string(), "/fout.mid"}, work);
  });
  std::printf("\n%.1f MB song of exclusive messages, 128 [EXCLUSIVE] rules\n", exMB);
  std::printf("  cat copy: %7.3f s   convert: %7.3f s  %8.1f MB/s  %5.1f %% of copy  peak %ld KiB\n",
              ex.copySeconds, ex.conv.seconds, exMB / ex.conv.seconds, 100.0 * ex.ratio, ex.conv.peakKiB);

  // A batch of realistic songs of about 30 KB, converted in place with
  // gs2xg.cfg, serially and with --jobs 4, each run on fresh copies, against
  // one `cp -r` of the folder into a new one; and the cheapest copy there is,
  // read and write in this process.
  const fs::path pristine = work / "batch-pristine";
  const fs::path batch = work / "batch";
  const fs::path batchCopy = work / "batch-copy";
  fs::create_directories(pristine);
  std::vector<fs::path> files;
  std::size_t batchBytes = 0;
  for (int i = 0; i < fileCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "song%04d.mid", i);
    const Bytes s = realisticSong(rng, 30000);
    batchBytes += s.size();
    files.push_back(pristine / name);
    writeBytes(files.back(), s);
  }
  fs::create_directories(batchCopy);
  const double copySeconds = copyFilesInProcess(files, batchCopy);
  auto freshBatch = [&] {
    fs::remove_all(batch);
    fs::copy(pristine, batch);
  };
  auto cpFolder = [&] {
    fs::remove_all(batchCopy);
    return runCommand({"/bin/cp", "-r", pristine.string(), batchCopy.string()}, work).seconds;
  };
  const int batchRounds = std::max(3, rounds / 2);
  std::printf(
      "\n%d songs of about 30 KB (%.1f MB), converted in place with gs2xg.cfg (medians of %d rounds)\n",
      fileCount, static_cast<double>(batchBytes) / 1e6, batchRounds);
  std::printf("  copy in process: %7.3f s\n", copySeconds);
  for (const int jobs : {1, 4}) {
    const Paired p = paired(
        batchRounds, cpFolder,
        [&] {
          return runCommand({program, "batch/*.mid", gs2xg.string(), "-q", "--jobs", std::to_string(jobs)},
                            work);
        },
        freshBatch);
    std::printf(
        "  --jobs %d:         %7.3f s  %8.0f files/s  %.2f x cp -r (cp -r %.3f s)  %.2f x the in-process copy"
        "  peak %ld KiB  status %d\n",
        jobs, p.conv.seconds, fileCount / p.conv.seconds, 1.0 / p.ratio, p.copySeconds,
        p.conv.seconds / copySeconds, p.conv.peakKiB, p.conv.status);
  }

  {
    // Instructions per event: a 2 MB song of the same kind under callgrind
    // (perf stat where it counts), less a run on a song of no events.
    const bool perf = perfCounts(work);
    fs::path counted = big;
    std::size_t events = bigEvents;
    if (!perf) {
      counted = work / "counted.mid";
      const Bytes countedSong = realisticSong(rng, 2 * 1000 * 1000);
      writeBytes(counted, countedSong);
      events = eventCount(countedSong);
    }
    writeBytes(work / "empty.mid", fileOf({Bytes{0x00, 0xFF, 0x2F, 0x00}}));
    std::printf("\ninstructions per event (%s, %zu events)\n", perf ? "perf stat" : "callgrind", events);
    for (const std::string& settings : {plainSettings.string(), gs2xg.string()}) {
      const long long total = instructionsOf({program, counted.string(), settings, "/fout.mid"}, work, !perf);
      const long long fixed = instructionsOf({program, "empty.mid", settings, "/fout.mid"}, work, !perf);
      if (total < 0 || fixed < 0) {
        std::printf("  %s: not measured\n", fs::path(settings).filename().c_str());
        continue;
      }
      std::printf("  %s: %.1f per event (%lld in all, %lld for a song of no events)\n",
                  fs::path(settings).filename().c_str(),
                  static_cast<double>(total - fixed) / static_cast<double>(events), total, fixed);
    }
  }

  if (huge) {
    const fs::path hugeSong = work / "huge.mid";
    writeBytes(hugeSong, song(rng, 16, 200 * 1000 * 1000));
    const RunFigures conv = runCommand({program, "huge.mid", plainSettings.string(), "/fout.mid"}, work);
    std::printf("\n200 MB song: %7.3f s  %8.1f MB/s  peak %ld KiB  status %d\n", conv.seconds,
                static_cast<double>(fs::file_size(hugeSong)) / 1e6 / conv.seconds, conv.peakKiB, conv.status);
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
