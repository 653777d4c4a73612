// bench/bench_convert.cpp
// Measures the converter against a plain copy of the same bytes in the same
// run, so that the figures hold on a shared machine whose speed drifts: in
// paired rounds the copy and the conversion run in turn, and each figure is
// a median over the rounds, a ratio the median of the rounds' own ratios
// (conversion time over copy time, "x cat"). In the folder it is given
// (tmpfs or disk) it measures:
//  - a realistic GS song (20 MB by default: 17 tracks, notes in running
//    status, controllers, RPN and NRPN data entry, bank select and program
//    changes every few bars, GS exclusive messages, tempo and meta events),
//    converted with /f under a minimal settings file, under the shipped
//    gs2xg.cfg and under one of every table at its capacity, against
//    `cat IN > OUT`;
//  - a song where every fifth event is a program change, the same way;
//  - a song of a quarter of that size where 60 % of the events are GS
//    rhythm-part messages, under gs2xg.cfg and under 128 [EXCLUSIVE] rules;
//  - a folder of 1000 realistic songs of about 30 KB converted in place with
//    gs2xg.cfg at 1, 4, 8 and 14 jobs and into another folder (-d) at 4,
//    against `cp -r` of the folder, beside `perl -pi.bak -e ''` and
//    `sed -i.bak ''` over the same files (and the cheapest copy there is:
//    read and write in process), and the floor of the placement: the
//    system calls of an in-place run at each job count, in its order, with
//    no conversion ("calls only": bench_convert --placement-floor JOBS
//    FOLDER);
//  - instructions per event of the realistic song, per program change and
//    per exclusive message, from perf stat where the machine counts them,
//    otherwise from callgrind on 2 MB songs: each the difference between a
//    song and the same song without what is counted (a song of no events);
//  - peak memory and speed over song sizes (1 and 20 MB, 200 MB with --huge).
// Every conversion's output is printed as a checksum ("out"), so that two
// builds can be shown to write the same bytes. It prints figures and never
// fails on them. Usage:
//   bench_convert [--mb N] [--files N] [--rounds N] [--huge] [--settings FILE]... [--work DIR]
//                 [--program PATH] [--jobs N,N,...] [--only songs|batch|count|memory]... [--keep]
// --work DIR measures in DIR (default: tonewarp-bench in the temporary
// folder), which must be empty, missing or the bench's own from an earlier
// run (it holds the bench's mark): it is emptied first and removed after;
// --program times another build of the converter; --keep leaves the
// generated files in the work folder, for a profiler.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <thread>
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
// status, then a program change, on each of 16 tracks. Without `programs`
// the same song less its program changes (the same notes and deltas), so
// that the difference of the two is what the program changes cost.
Bytes programChangeSong(std::mt19937& rng, std::size_t totalBytes, bool programs = true) {
  std::vector<Bytes> tracks;
  for (int ch = 0; ch < 16; ++ch) {
    Bytes t;
    const std::uint8_t noteOn = static_cast<std::uint8_t>(0x90 | ch);
    std::size_t planned = 0;
    while (planned < totalBytes / 16) {
      const std::uint8_t key = static_cast<std::uint8_t>(36 + rng() % 48);
      append(t, {0x00, noteOn, key, 100, 0x60, key, 0x00});
      const std::uint8_t key2 = static_cast<std::uint8_t>(36 + rng() % 48);
      append(t, {0x00, key2, 90, 0x60, key2, 0x00});
      const std::uint8_t program = static_cast<std::uint8_t>(rng() % 128);
      if (programs) append(t, {0x00, static_cast<std::uint8_t>(0xC0 | ch), program});
      planned += 16;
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

// A song rich in exclusive messages: 60 % of the events are GS rhythm-part
// messages (40 p 15 v) of every part, or with `copied` messages that no rule
// or recogniser of the shipped settings acts on (GS part levels, XG part
// volumes, GM master volumes). Without `messages` the same song less its
// exclusive messages (the same notes and deltas).
Bytes exclusiveSong(std::mt19937& rng, std::size_t totalBytes, bool messages = true, bool copied = false) {
  Bytes t;
  std::size_t planned = 0;
  while (planned < totalBytes) {
    if (rng() % 10 < 6) {
      const std::uint8_t part = 0x10 + rng() % 16;
      const std::uint8_t value = static_cast<std::uint8_t>(rng() % 3);
      if (!messages) {
      } else if (!copied) {
        append(t, {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, part, 0x15, value, 0x00, 0xF7});
      } else if (part % 3 == 0) {
        append(t, {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, part, 0x19, value, 0x00, 0xF7});
      } else if (part % 3 == 1) {
        append(t, {0x00, 0xF0, 0x08, 0x43, 0x10, 0x4C, 0x08, static_cast<std::uint8_t>(part & 0x0F), 0x0B,
                   value, 0xF7});
      } else {
        append(t, {0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, value, 0xF7});
      }
      planned += 13;
    } else {
      append(t, {0x00, 0x90, static_cast<std::uint8_t>(40 + rng() % 40), 0x40, 0x10, 0x80, 0x40, 0x00});
      planned += 8;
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

RunFigures shell(const std::string& command, const fs::path& cwd) {
  return runCommand({"/bin/sh", "-c", command}, cwd);
}

// The system calls of an in-place run of the converter over the `.mid`
// files of `folder` at `jobs` jobs, in its order, with no conversion (each
// file written back as it is): the listing (every name stat'ed), then for
// each file on any of the threads its hidden temporary output made and
// stat'ed, a second descriptor of it, the input opened, stat'ed and read to
// its end, the bytes written, the write-out started, the backup linked and
// the temporary renamed over the input. What the converter takes beyond
// this is its own work. 0, or 1 when a call fails.
int placementFloor(unsigned jobs, const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mid") != 0) continue;
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0) return 1;
    names.push_back(entry.path().string());
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::vector<char> buffer(256 * 1024);
    for (std::size_t i; (i = next++) < names.size();) {
      const std::string& input = names[i];
      const std::string backup = input.substr(0, input.size() - 1) + "_";
      const std::string temp = (folder / (".tonewarp-floor" + std::to_string(i))).string();
      struct stat st {};
      const int out = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      fstat(out, &st);
      const int second = fcntl(out, F_DUPFD_CLOEXEC, 0);
      const int in = open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      fstat(in, &st);
      ssize_t size = 0;
      for (ssize_t n; (n = read(in, buffer.data() + size, buffer.size() - size)) > 0;) size += n;
      close(in);
      const bool written = pwrite(out, buffer.data(), size, 0) == size;
      close(out);
      sync_file_range(second, 0, 0, SYNC_FILE_RANGE_WRITE);
      close(second);
      if (!written || link(input.c_str(), backup.c_str()) != 0 || rename(temp.c_str(), input.c_str()) != 0)
        failed = true;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return failed ? 1 : 0;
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

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FNV-1a over a file's bytes, folded into `h`: the figure that says two runs
// wrote the same bytes.
std::uint64_t hashFile(const fs::path& path, std::uint64_t h = 14695981039346656037ull) {
  for (const char c : readText(path)) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The files of a folder whose names end in `suffix`, by name, hashed in turn.
std::uint64_t hashFolder(const fs::path& folder, const std::string& suffix) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(e.path());
    }
  }
  std::sort(names.begin(), names.end());
  std::uint64_t h = 14695981039346656037ull;
  for (const fs::path& p : names) h = hashFile(p, h);
  return h;
}

// The load average of the last minute, as the kernel gives it: how busy the
// shared machine was around a figure.
std::string loadAverage() {
  const std::string text = readText("/proc/loadavg");
  return text.substr(0, text.find(' '));
}

// A command measured against a yardstick in paired rounds: in each round
// the yardstick runs, then the command, each after its untimed `before`
// (fresh copies of a folder, say); the figures are the medians over the
// rounds, the ratio the median of each round's command time over its
// yardstick time, so that it holds while the machine's speed drifts.
struct Step {
  std::function<void()> before;
  std::function<RunFigures()> run;
};

struct Paired {
  double yardstickSeconds = 0;
  double seconds = 0;
  double ratio = 0;  // command time / yardstick time, the median of the rounds'
  double lowRatio = 0, highRatio = 0;
  long peakKiB = 0;  // the command's largest
  int status = -1;   // the command's last
};

// Each command's rounds are interleaved with the others', so that a slow
// moment of the machine falls on all of them alike.
std::vector<Paired> pairedRounds(int rounds, const Step& yardstick, const std::vector<Step>& commands) {
  std::vector<std::vector<double>> ys(commands.size()), cs(commands.size()), rs(commands.size());
  std::vector<Paired> out(commands.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (yardstick.before) yardstick.before();
      const double y = yardstick.run().seconds;
      if (commands[i].before) commands[i].before();
      const RunFigures f = commands[i].run();
      ys[i].push_back(y);
      cs[i].push_back(f.seconds);
      rs[i].push_back(f.seconds / y);
      out[i].peakKiB = std::max(out[i].peakKiB, f.peakKiB);
      out[i].status = f.status;
    }
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    out[i].yardstickSeconds = median(ys[i]);
    out[i].seconds = median(cs[i]);
    out[i].ratio = median(rs[i]);
    out[i].lowRatio = *std::min_element(rs[i].begin(), rs[i].end());
    out[i].highRatio = *std::max_element(rs[i].begin(), rs[i].end());
  }
  return out;
}

// Instructions of one run of `args` in `cwd`: counted by perf stat, or by
// callgrind when `callgrind`; -1 when the count cannot be had.
long long instructionsOf(const std::vector<std::string>& args, const fs::path& cwd, bool callgrind) {
  const fs::path report = cwd / "count.txt";
  std::string command = callgrind ? "valgrind --tool=callgrind --callgrind-out-file=/dev/null"
                                  : "perf stat -x, -e instructions:u --";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >/dev/null 2>'" + report.string() + "'";
  shell(command, cwd);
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

std::string nameOf(const std::string& path) { return fs::path(path).filename().string(); }

struct Bench {
  std::string program;
  std::string self;  // this program, for --placement-floor
  fs::path work;
  int rounds = 11;
  std::vector<std::string> extraSettings;
  fs::path plain, gs2xg, full;

  // One song of `mb` megabytes converted with /f under each settings file,
  // against `cat IN > OUT`, in paired rounds.
  void songFigures(const char* title, const fs::path& song, std::size_t events,
                   const std::vector<std::string>& settingsList, int songRounds) const {
    const double mb = static_cast<double>(fs::file_size(song)) / 1e6;
    std::printf("\n%s: %.1f MB, %zu events (medians of %d paired rounds; load %s)\n", title, mb, events,
                songRounds, loadAverage().c_str());
    const std::string name = song.filename().string();
    const Step cat{{}, [this, name] { return shell("cat " + name + " > copy.mid", work); }};
    std::vector<Step> steps;
    for (std::size_t i = 0; i < settingsList.size(); ++i) {
      const std::string out = "/fout" + std::to_string(i) + ".mid";
      const std::string s = settingsList[i];
      steps.push_back({{}, [this, name, s, out] { return runCommand({program, name, s, out}, work); }});
    }
    const std::vector<Paired> figures = pairedRounds(songRounds, cat, steps);
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const Paired& p = figures[i];
      // The last round's output: every round writes the same bytes.
      const fs::path out = work / ("out" + std::to_string(i) + ".mid");
      std::printf(
          "  %-12s %7.3f s  %7.1f MB/s  %5.2f x cat (%.2f-%.2f; cat %.3f s)  peak %ld KiB  status %d"
          "  out %016llx\n",
          nameOf(settingsList[i]).c_str(), p.seconds, mb / p.seconds, p.ratio, p.lowRatio, p.highRatio,
          p.yardstickSeconds, p.peakKiB, p.status, static_cast<unsigned long long>(hashFile(out)));
      fs::remove(out);
    }
  }

  // A folder of songs converted in place with gs2xg.cfg at each job count,
  // against `cp -r` of the folder in the same rounds, beside the same
  // folder's in-place rewrite by perl and sed with backups, and the
  // conversion into another folder (-d).
  void batchFigures(std::mt19937& rng, int fileCount, const std::vector<int>& jobCounts) const {
    const fs::path pristine = work / "batch-pristine";
    const fs::path batch = work / "batch";
    const fs::path copy = work / "batch-copy";
    const fs::path outDir = work / "batch-out";
    fs::create_directories(pristine);
    std::vector<fs::path> files;
    std::size_t bytes = 0;
    std::string list;  // the files as perl and sed are given them
    for (int i = 0; i < fileCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "song%04d.mid", i);
      const Bytes s = realisticSong(rng, 30000);
      bytes += s.size();
      files.push_back(pristine / name);
      writeBytes(files.back(), s);
      list += std::string(" batch/") + name;
    }
    fs::create_directories(copy);
    const double inProcess = copyFilesInProcess(files, copy);
    const int batchRounds = std::max(3, rounds / 2);
    std::printf(
        "\n%d songs of about 30 KB (%.1f MB) in %s, gs2xg.cfg (medians of %d paired rounds; load %s)\n",
        fileCount, static_cast<double>(bytes) / 1e6, work.c_str(), batchRounds, loadAverage().c_str());
    std::printf("  read and write in process: %.3f s\n", inProcess);

    auto freshBatch = [&] {
      fs::remove_all(batch);
      fs::copy(pristine, batch);
      fs::remove_all(outDir);
    };
    const Step cp{[&] { fs::remove_all(copy); },
                  [&] {
                    return runCommand({"/bin/cp", "-r", pristine.string(), copy.string()}, work);
                  }};
    struct Row {
      std::string label;
      Step step;
      std::string checked;  // folder whose .mid files are the result
    };
    std::vector<Row> rows;
    for (const int jobs : jobCounts) {
      rows.push_back({"in place, --jobs " + std::to_string(jobs),
                      {freshBatch,
                       [this, jobs] {
                         return runCommand(
                             {program, "batch/*.mid", gs2xg.string(), "-q", "--jobs", std::to_string(jobs)},
                             work);
                       }},
                      "batch"});
    }
    for (const int jobs : jobCounts) {
      rows.push_back({"calls only, --jobs " + std::to_string(jobs),
                      {freshBatch,
                       [this, jobs] {
                         return runCommand({self, "--placement-floor", std::to_string(jobs), "batch"}, work);
                       }},
                      ""});
    }
    rows.push_back({"-d DIR, --jobs 4",
                    {[&] {
                       freshBatch();
                       fs::create_directories(outDir);
                     },
                     [this] {
                       return runCommand(
                           {program, "batch/*.mid", gs2xg.string(), "-q", "--jobs", "4", "-d", "batch-out"},
                           work);
                     }},
                    "batch-out"});
    rows.push_back({"perl -pi.bak -e ''",
                    {freshBatch, [this, list] { return shell("perl -pi.bak -e ''" + list, work); }},
                    ""});
    rows.push_back(
        {"sed -i.bak ''", {freshBatch, [this, list] { return shell("sed -i.bak ''" + list, work); }}, ""});

    std::vector<Step> steps;
    for (const Row& r : rows) steps.push_back(r.step);
    // The checksum of each row's result comes from one more run of it.
    const std::vector<Paired> figures = pairedRounds(batchRounds, cp, steps);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Paired& p = figures[i];
      std::printf(
          "  %-22s %7.3f s  %6.0f files/s  %5.2f x cp -r (%.2f-%.2f; cp -r %.3f s)  peak %ld KiB  status %d",
          rows[i].label.c_str(), p.seconds, fileCount / p.seconds, p.ratio, p.lowRatio, p.highRatio,
          p.yardstickSeconds, p.peakKiB, p.status);
      if (!rows[i].checked.empty()) {
        rows[i].step.before();
        rows[i].step.run();
        std::printf("  out %016llx",
                    static_cast<unsigned long long>(hashFolder(work / rows[i].checked, ".mid")));
      }
      std::printf("\n");
    }
  }

  // Instructions per event of the realistic song, per program change and
  // per exclusive message: each the difference of two runs divided by the
  // events that make the difference (a song of no events, or the same song
  // without its program changes or exclusive messages).
  void instructionFigures(std::mt19937& rng) const {
    const bool perf = perfCounts(work);
    const bool callgrind = !perf;
    // callgrind runs some fifty times slower: songs of 2 MB and 1 MB there.
    const std::size_t songBytes = perf ? 20'000'000 : 2'000'000;
    std::printf("\ninstructions (%s; load %s)\n", perf ? "perf stat" : "callgrind", loadAverage().c_str());
    auto count = [&](const fs::path& song, const std::string& settings) {
      return instructionsOf({program, song.string(), settings, "/fout.mid"}, work, callgrind);
    };
    auto per = [&](const char* label, const std::string& settings, const fs::path& with,
                   const fs::path& without, std::size_t units, const char* unit) {
      const long long a = count(with, settings);
      const long long b = count(without, settings);
      if (a < 0 || b < 0) {
        std::printf("  %-40s %-12s not measured\n", label, nameOf(settings).c_str());
        return;
      }
      std::printf("  %-40s %-12s %7.1f per %s (%lld in all, %lld without them, %zu of them)\n", label,
                  nameOf(settings).c_str(), static_cast<double>(a - b) / static_cast<double>(units), unit, a,
                  b, units);
    };

    const fs::path empty = work / "empty.mid";
    writeBytes(empty, fileOf({Bytes{0x00, 0xFF, 0x2F, 0x00}}));
    const fs::path realistic = work / "counted.mid";
    const Bytes realisticBytes = realisticSong(rng, songBytes);
    writeBytes(realistic, realisticBytes);
    const std::size_t events = eventCount(realisticBytes);
    for (const fs::path& s : {plain, gs2xg}) {
      per("realistic song, per event", s.string(), realistic, empty, events, "event");
    }

    const fs::path programs = work / "counted-programs.mid";
    const fs::path noPrograms = work / "counted-no-programs.mid";
    std::mt19937 pcRng = rng;
    const Bytes pc = programChangeSong(pcRng, songBytes, true);
    pcRng = rng;
    const Bytes noPc = programChangeSong(pcRng, songBytes, false);
    rng = pcRng;
    writeBytes(programs, pc);
    writeBytes(noPrograms, noPc);
    for (const fs::path& s : {plain, gs2xg}) {
      per("every fifth event a program change", s.string(), programs, noPrograms,
          eventCount(pc) - eventCount(noPc), "program change");
    }

    for (const bool copied : {false, true}) {
      const fs::path exclusive = work / "counted-exclusive.mid";
      const fs::path noExclusive = work / "counted-no-exclusive.mid";
      std::mt19937 exRng = rng;
      const Bytes ex = exclusiveSong(exRng, songBytes / 2, true, copied);
      exRng = rng;
      const Bytes noEx = exclusiveSong(exRng, songBytes / 2, false, copied);
      rng = exRng;
      writeBytes(exclusive, ex);
      writeBytes(noExclusive, noEx);
      for (const fs::path& s : {plain, gs2xg, full}) {
        per(copied ? "exclusive messages copied, per message" : "rhythm-part messages, per message",
            s.string(), exclusive, noExclusive, eventCount(ex) - eventCount(noEx), "message");
      }
    }
  }

  // Peak memory and speed over song sizes: flat and linear.
  void memoryFigures(std::mt19937& rng, bool huge) const {
    std::printf("\npeak memory by song size, minimal settings (load %s)\n", loadAverage().c_str());
    std::vector<std::size_t> sizes = {1, 20};
    if (huge) sizes.push_back(200);
    for (const std::size_t mb : sizes) {
      const fs::path path = work / "sized.mid";
      writeBytes(path, song(rng, 16, mb * 1000 * 1000));
      const RunFigures f = runCommand({program, "sized.mid", plain.string(), "/fout.mid"}, work);
      std::printf("  %3zu MB: %7.3f s  %7.1f MB/s  peak %ld KiB  status %d\n", mb, f.seconds,
                  static_cast<double>(fs::file_size(path)) / 1e6 / f.seconds, f.peakKiB, f.status);
      fs::remove(path);
    }
  }
};

bool wanted(const std::vector<std::string>& only, const char* section) {
  return only.empty() || std::find(only.begin(), only.end(), section) != only.end();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mb = 20;
  int fileCount = 1000;
  bool huge = false;
  bool keep = false;
  Bench bench;
  bench.program = TONEWARP_PROGRAM;
  bench.work = fs::temp_directory_path() / "tonewarp-bench";
  std::vector<std::string> only;
  std::vector<int> jobCounts = {1, 4, 8, 14};
  if (argc == 4 && std::string(argv[1]) == "--placement-floor")
    return placementFloor(static_cast<unsigned>(std::max(1, std::atoi(argv[2]))), argv[3]);
  bench.self = fs::canonical("/proc/self/exe").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--mb" && value)
      mb = std::stoul(argv[++i]);
    else if (a == "--files" && value)
      fileCount = std::stoi(argv[++i]);
    else if (a == "--rounds" && value)
      bench.rounds = std::max(1, std::stoi(argv[++i]));
    else if (a == "--huge")
      huge = true;
    else if (a == "--keep")
      keep = true;
    else if (a == "--settings" && value)
      bench.extraSettings.push_back(argv[++i]);
    else if (a == "--work" && value)
      bench.work = argv[++i];
    else if (a == "--program" && value)
      bench.program = argv[++i];
    else if (a == "--only" && value)
      only.push_back(argv[++i]);
    else if (a == "--jobs" && value) {
      jobCounts.clear();
      for (std::string list = argv[++i]; !list.empty();) {
        const std::size_t comma = list.find(',');
        jobCounts.push_back(std::stoi(list.substr(0, comma)));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
      }
    } else {
      std::fprintf(
          stderr,
          "usage: bench_convert [--mb N] [--files N] [--rounds N] [--huge] [--settings FILE]...\n"
          "       [--work DIR] [--program PATH] [--jobs N,N,...] [--only songs|batch|count|memory]... "
          "[--keep]\n");
      return 2;
    }
  }
  bench.program = fs::absolute(bench.program).string();
  const fs::path work = bench.work;
  // Only a folder of the bench's own is emptied: never one that holds
  // anything else (a tmpfs mount point, say).
  const fs::path mark = work / ".tonewarp-bench";
  if (fs::exists(work) && !fs::is_empty(work) && !fs::exists(mark)) {
    std::fprintf(stderr, "bench_convert: %s holds files that are not the bench's; give an empty folder\n",
                 work.c_str());
    return 2;
  }
  fs::remove_all(work);
  fs::create_directories(work);
  std::ofstream(mark, std::ios::binary) << "a work folder of bench_convert\n";
  std::mt19937 rng(20261220);

  bench.plain = work / "plain.cfg";
  std::ofstream(bench.plain, std::ios::binary) << "[SOURCE]\r\nMIDI,41,0\r\n[DESTINATION]\r\nMIDI,43,0\r\n";
  bench.full = work / "full.cfg";
  std::ofstream(bench.full, std::ios::binary) << fullSettings();
  bench.gs2xg = fs::path(TONEWARP_SOURCE_DIR) / "cfg" / "gs2xg.cfg";

  std::printf("tonewarp benchmark (%s)\nwork folder %s, %u processors, load %s\n", bench.program.c_str(),
              work.c_str(), std::thread::hardware_concurrency(), loadAverage().c_str());

  if (wanted(only, "songs")) {
    const std::size_t bytes = mb * 1000 * 1000;
    // Each song is written and its events counted before any run, so that
    // its bytes are freed and no child starts with them in its peak.
    auto written = [&work](const char* name, const Bytes& s) {
      writeBytes(work / name, s);
      return eventCount(s);
    };
    std::vector<std::string> list = {bench.plain.string(), bench.gs2xg.string(), bench.full.string()};
    list.insert(list.end(), bench.extraSettings.begin(), bench.extraSettings.end());
    std::size_t events = written("big.mid", realisticSong(rng, bytes));
    bench.songFigures("realistic GS song", work / "big.mid", events, list, bench.rounds);
    events = written("programs.mid", programChangeSong(rng, bytes));
    bench.songFigures("every fifth event a program change", work / "programs.mid", events,
                      {bench.plain.string(), bench.gs2xg.string()}, bench.rounds);
    events = written("exclusive.mid", exclusiveSong(rng, bytes / 4));
    bench.songFigures("exclusive-heavy song (60 % rhythm-part messages)", work / "exclusive.mid", events,
                      {bench.gs2xg.string(), bench.full.string()}, bench.rounds);
  }
  if (wanted(only, "batch")) bench.batchFigures(rng, fileCount, jobCounts);
  if (wanted(only, "count")) bench.instructionFigures(rng);
  if (wanted(only, "memory")) bench.memoryFigures(rng, huge);
  std::printf("\nload at the end %s\n", loadAverage().c_str());
  if (!keep) fs::remove_all(work);
  return 0;
}
