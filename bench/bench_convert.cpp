// bench/bench_convert.cpp
// Measures the converter against a plain copy of the same bytes, in the same
// run, so that the figures hold on a shared machine whose speed drifts:
//  - one large dense song (20 MB by default) converted with /n, against
//    `cat IN > OUT`;
//  - a folder of small songs converted in place in one run, against copying
//    each file (in this process: read and write, the cheapest copy there is);
//  - peak memory of the converter on each, and on a 200 MB song with --huge.
// It prints figures and never fails on them. Usage:
//   bench_convert [--mb N] [--files N] [--huge] [--settings FILE] [--work DIR] [--keep]
// --keep leaves the generated files in the work folder, for a profiler.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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
      append(t, {static_cast<std::uint8_t>(0xB0 | ch), cc[rng() % 9], static_cast<std::uint8_t>(rng() % 128)});
    } else if (r < 92) {
      append(t, {static_cast<std::uint8_t>(0xE0 | ch), static_cast<std::uint8_t>(rng() % 128),
                         static_cast<std::uint8_t>(rng() % 128)});
    } else if (r < 98) {
      append(t, {static_cast<std::uint8_t>(0xB0 | ch), 0x00, static_cast<std::uint8_t>(rng() % 4), 0x00,
                         0x20, 0x00, 0x00, static_cast<std::uint8_t>(0xC0 | ch),
                         static_cast<std::uint8_t>(rng() % 128)});
    } else {
      append(t, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x00, 0x1A, 0xF7});
    }
  }
  append(t, {0x00, 0xFF, 0x2F, 0x00});
  return t;
}

Bytes song(std::mt19937& rng, int tracks, std::size_t totalBytes) {
  Bytes s = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, static_cast<std::uint8_t>(tracks >> 8),
             static_cast<std::uint8_t>(tracks), 0x01, 0xE0};
  for (int i = 0; i < tracks; ++i) {
    const Bytes t = denseTrack(rng, i, totalBytes / static_cast<std::size_t>(tracks));
    const auto n = static_cast<std::uint32_t>(t.size());
    append(s, {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                       static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    s.insert(s.end(), t.begin(), t.end());
  }
  return s;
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
    s += "TONE," + std::to_string(msb) + ",0," + std::to_string(i % 128) + ",0,0,0," + std::to_string(i % 128) +
         ",0,0,0,0\r\n";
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
    std::snprintf(line, sizeof line, "(No.%d,F0,41,10,42,12,40,%02X,15,100,101,F7\r\n No.%d,F0,43,10,4C,02,01,%02X,100,F7\r\n",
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
  const auto n = static_cast<std::uint32_t>(t.size());
  Bytes s = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k',
             static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  s.insert(s.end(), t.begin(), t.end());
  return s;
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

template <typename F>
RunFigures best(int repeats, F f) {
  RunFigures b;
  for (int i = 0; i < repeats; ++i) {
    const RunFigures r = f();
    if (i == 0 || r.seconds < b.seconds) b = r;
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mb = 20;
  int fileCount = 1000;
  bool huge = false;
  bool keep = false;
  fs::path work = fs::temp_directory_path() / "tonewarp-bench";
  std::string settingsArg;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mb" && i + 1 < argc) mb = std::stoul(argv[++i]);
    else if (a == "--files" && i + 1 < argc) fileCount = std::stoi(argv[++i]);
    else if (a == "--huge") huge = true;
    else if (a == "--keep") keep = true;
    else if (a == "--settings" && i + 1 < argc) settingsArg = argv[++i];
    else if (a == "--work" && i + 1 < argc) work = argv[++i];
  }
  const std::string program = fs::absolute(TONEWARP_PROGRAM).string();
  fs::remove_all(work);
  fs::create_directories(work);
  std::mt19937 rng(20261220);

  const fs::path plainSettings = work / "plain.cfg";
  std::ofstream(plainSettings, std::ios::binary) << "[SOURCE]\r\nMIDI,41,0\r\n[DESTINATION]\r\nMIDI,43,0\r\n";
  const fs::path fullSettingsPath = work / "full.cfg";
  std::ofstream(fullSettingsPath, std::ios::binary) << fullSettings();

  std::printf("tonewarp benchmark (%s)\n", program.c_str());
  const fs::path big = work / "big.mid";
  writeBytes(big, song(rng, 16, mb * 1000 * 1000));
  const double bigMB = static_cast<double>(fs::file_size(big)) / 1e6;

  const RunFigures copy = best(3, [&] { return runCommand({"/bin/sh", "-c", "cat big.mid > copy.mid"}, work); });
  std::printf("\n%.1f MB dense song\n  cat copy:            %7.3f s  %8.1f MB/s\n", bigMB, copy.seconds,
              bigMB / copy.seconds);
  std::vector<std::string> settingsList = {plainSettings.string(), fullSettingsPath.string()};
  if (!settingsArg.empty()) settingsList.push_back(settingsArg);
  for (const std::string& settings : settingsList) {
    const RunFigures conv = best(3, [&] { return runCommand({program, "big.mid", settings, "/fout.mid"}, work); });
    std::printf("  convert (%s): %7.3f s  %8.1f MB/s  %5.1f %% of copy  peak %ld KiB  status %d\n",
                fs::path(settings).filename().c_str(), conv.seconds, bigMB / conv.seconds,
                100.0 * copy.seconds / conv.seconds, conv.peakKiB, conv.status);
  }

  const fs::path exclusive = work / "exclusive.mid";
  writeBytes(exclusive, exclusiveSong(rng, mb * 1000 * 1000 / 4));
  const double exMB = static_cast<double>(fs::file_size(exclusive)) / 1e6;
  const RunFigures exCopy = best(3, [&] { return runCommand({"/bin/sh", "-c", "cat exclusive.mid > copy.mid"}, work); });
  const RunFigures exConv =
      best(3, [&] { return runCommand({program, "exclusive.mid", fullSettingsPath.string(), "/fout.mid"}, work); });
  std::printf("\n%.1f MB song of exclusive messages, 128 [EXCLUSIVE] rules\n", exMB);
  std::printf("  cat copy: %7.3f s   convert: %7.3f s  %8.1f MB/s  %5.1f %% of copy  peak %ld KiB\n",
              exCopy.seconds, exConv.seconds, exMB / exConv.seconds, 100.0 * exCopy.seconds / exConv.seconds,
              exConv.peakKiB);

  const fs::path batch = work / "batch";
  const fs::path batchCopy = work / "batch-copy";
  fs::create_directories(batch);
  fs::create_directories(batchCopy);
  std::vector<fs::path> files;
  std::size_t batchBytes = 0;
  for (int i = 0; i < fileCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "song%04d.mid", i);
    const Bytes s = song(rng, 4, 6000);
    batchBytes += s.size();
    files.push_back(batch / name);
    writeBytes(files.back(), s);
  }
  const double copySeconds = copyFilesInProcess(files, batchCopy);
  const RunFigures catLoop =
      runCommand({"/bin/sh", "-c", "for f in batch/*.mid; do cat \"$f\" > \"batch-copy/${f#batch/}\"; done"}, work);
  const RunFigures batchConv = runCommand({program, "batch/*.mid", plainSettings.string()}, work);
  std::printf("\n%d small songs (%.1f MB), converted in place in one run\n", fileCount,
              static_cast<double>(batchBytes) / 1e6);
  std::printf("  copy in process: %7.3f s   cat per file: %7.3f s\n", copySeconds, catLoop.seconds);
  std::printf("  convert:         %7.3f s  %8.0f files/s  %.2f x the in-process copy  %.2f x cat  peak %ld KiB  status %d\n",
              batchConv.seconds, fileCount / batchConv.seconds, batchConv.seconds / copySeconds,
              batchConv.seconds / catLoop.seconds, batchConv.peakKiB, batchConv.status);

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
