// bench/bench_detect.cpp
// Measures the detection of a song's module family (and the survey of the
// song) in files per second, on songs held in memory so that only the
// reading is timed: a generated collection of songs of about 30 KB each, made
// for each family in turn (GS with its reset and variations, XG after GM
// System On with kits by bank MSB 127, plain GM, GM2 with a second rhythm
// part, maker 42, and a GS song with XG part messages), then, when folders
// are named, every .mid, .midi, .kar, .rmi and .smf file found under them.
// For the generated songs it prints the family found against the family each
// was built as. With --write OUT the generated songs are also written to the
// folder OUT, each named after the family it was built as (gs-0001.mid,
// mixed-0006.mid), so that the program itself can be timed over them
// (tonewarp --identify 'OUT/*.mid'). It prints figures and never fails on
// them. Usage:
//   bench_detect [--files N] [--kb N] [--rounds N] [--write OUT] [DIR ...]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "rewriter/module_detection.h"
#include "rewriter/song_survey.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using tonewarp::ModuleFamily;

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

void put32(Bytes& out, std::uint32_t v) {
  append(out, {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

Bytes chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes exclusive(std::initializer_list<std::uint8_t> body) {
  Bytes out = {0x00, 0xF0};
  putVarLen(out, static_cast<std::uint32_t>(body.size()));
  append(out, body);
  return out;
}

// The messages each kind of song starts with, and the bank MSBs it uses.
struct Flavour {
  const char* name;
  ModuleFamily builtAs;
  std::vector<Bytes> head;
  std::vector<std::uint8_t> banks;  // MSBs for program changes on melodic channels
  std::uint8_t rhythmBank;          // the MSB before a kit on channel 11, or 0 for none
};

std::vector<Flavour> flavours() {
  const Bytes gmOn = exclusive({0x7E, 0x7F, 0x09, 0x01, 0xF7});
  const Bytes gm2On = exclusive({0x7E, 0x7F, 0x09, 0x03, 0xF7});
  const Bytes gsReset = exclusive({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  const Bytes gsRhythm11 = exclusive({0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x02, 0x0F, 0xF7});
  const Bytes xgOn = exclusive({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
  const Bytes xgDrumPart = exclusive({0x43, 0x10, 0x4C, 0x08, 0x0A, 0x07, 0x01, 0xF7});
  const Bytes korgMode = exclusive({0x42, 0x30, 0x36, 0x4E, 0x04, 0x00, 0xF7});
  return {
      {"GS", ModuleFamily::gs, {gsReset, gsRhythm11}, {0, 8, 16, 24}, 0},
      {"XG", ModuleFamily::xg, {gmOn, xgOn}, {0, 0, 64}, 127},
      {"GM", ModuleFamily::gm, {gmOn}, {0}, 0},
      {"GM2", ModuleFamily::gm2, {gm2On}, {121}, 120},
      {"maker 42", ModuleFamily::korg, {korgMode}, {56}, 62},
      {"GS with XG parts", ModuleFamily::mixed, {gsReset, xgDrumPart, xgDrumPart}, {0}, 0},
  };
}

// A format-1 song of about `bytes`: a tempo track, then one track per
// channel with program changes and notes in running status.
Bytes makeSong(std::mt19937& rng, const Flavour& flavour, std::size_t bytes) {
  Bytes tempo;
  append(tempo, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  for (const Bytes& message : flavour.head) tempo.insert(tempo.end(), message.begin(), message.end());
  append(tempo, {0x00, 0xFF, 0x2F, 0x00});
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 9, 0x01, 0xE0};
  const Bytes first = chunk("MTrk", tempo);
  file.insert(file.end(), first.begin(), first.end());
  const std::size_t perTrack = bytes / 8;
  for (int channel : {0, 1, 2, 3, 4, 5, 9, 10}) {
    Bytes t;
    const auto ch = static_cast<std::uint8_t>(channel);
    while (t.size() < perTrack) {
      putVarLen(t, rng() % 48);
      if (rng() % 40 == 0) {
        std::uint8_t msb = flavour.banks[rng() % flavour.banks.size()];
        if (channel == 10 && flavour.rhythmBank != 0) msb = flavour.rhythmBank;
        if (channel == 9) msb = 0;
        append(t, {std::uint8_t(0xB0 | ch), 0x00, msb, 0x00, 0x20, 0x00, 0x00, std::uint8_t(0xC0 | ch),
                   std::uint8_t(rng() % 128)});
        continue;
      }
      const auto note = static_cast<std::uint8_t>(36 + rng() % 48);
      append(t, {std::uint8_t(0x90 | ch), note, std::uint8_t(1 + rng() % 127)});
      putVarLen(t, rng() % 96);
      append(t, {note, 0x00});
    }
    append(t, {0x00, 0xFF, 0x2F, 0x00});
    const Bytes track = chunk("MTrk", t);
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

bool isSongName(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".rmi" || ext == ".smf";
}

Bytes readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The median over `rounds` of the time one pass over all songs takes, in seconds.
template <typename Pass>
double medianSeconds(int rounds, Pass pass) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    pass();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void measure(const char* what, const std::vector<Bytes>& songs, int rounds) {
  std::size_t total = 0;
  for (const Bytes& s : songs) total += s.size();
  volatile std::size_t sink = 0;
  const double detect = medianSeconds(rounds, [&] {
    for (const Bytes& s : songs) sink = sink + tonewarp::detectModule(s).evidence.size();
  });
  const double survey = medianSeconds(rounds, [&] {
    for (const Bytes& s : songs) {
      const tonewarp::ModuleDetection d = tonewarp::detectModule(s);
      sink = sink + tonewarp::surveySong(s, tonewarp::surveyRulesOf(d)).resetCount;
    }
  });
  const double n = static_cast<double>(songs.size());
  const double mb = static_cast<double>(total) / 1e6;
  std::printf("%s: %zu files, %.1f MB\n", what, songs.size(), mb);
  std::printf("  detection:          %10.0f files/s  %8.1f MB/s\n", n / detect, mb / detect);
  std::printf("  detection + survey: %10.0f files/s  %8.1f MB/s\n", n / survey, mb / survey);
}

}  // namespace

int main(int argc, char** argv) {
  int files = 1200, kb = 30, rounds = 5;
  std::vector<fs::path> dirs;
  fs::path writeTo;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::atoi(argv[++i]);
    } else if (arg == "--kb" && i + 1 < argc) {
      kb = std::atoi(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--write" && i + 1 < argc) {
      writeTo = argv[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      dirs.emplace_back(arg);
    } else {
      std::fprintf(stderr, "usage: %s [--files N] [--kb N] [--rounds N] [--write OUT] [DIR ...]\n", argv[0]);
      return 2;
    }
  }

  std::mt19937 rng(21);
  const std::vector<Flavour> kinds = flavours();
  std::vector<Bytes> songs;
  std::vector<std::size_t> kindOf;
  for (int i = 0; i < files; ++i) {
    kindOf.push_back(static_cast<std::size_t>(i) % kinds.size());
    songs.push_back(makeSong(rng, kinds[kindOf.back()], static_cast<std::size_t>(kb) * 1024));
  }
  std::printf("family found for each generated kind:\n");
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    std::map<std::string, int> found;
    for (std::size_t i = 0; i < songs.size(); ++i) {
      if (kindOf[i] == k) ++found[std::string(tonewarp::familyCode(tonewarp::detectModule(songs[i]).family))];
    }
    std::printf("  %-18s built as %-6s:", kinds[k].name, std::string(familyCode(kinds[k].builtAs)).c_str());
    for (const auto& [family, count] : found) std::printf(" %s %d", family.c_str(), count);
    std::printf("\n");
  }
  measure("generated songs", songs, rounds);
  if (!writeTo.empty()) {
    std::error_code error;
    fs::create_directories(writeTo, error);
    for (std::size_t i = 0; i < songs.size(); ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s-%04zu.mid",
                    std::string(familyCode(kinds[kindOf[i]].builtAs)).c_str(), i + 1);
      std::ofstream out(writeTo / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(songs[i].data()),
                static_cast<std::streamsize>(songs[i].size()));
    }
    std::printf("%zu songs written to %s\n", songs.size(), writeTo.string().c_str());
  }

  if (dirs.empty()) return 0;
  std::vector<Bytes> found;
  for (const fs::path& dir : dirs) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; it != end; it.increment(error)) {
      if (error) break;
      if (it->is_regular_file() && isSongName(it->path())) found.push_back(readWhole(it->path()));
    }
  }
  if (found.empty()) {
    std::printf("no songs under the folders given\n");
    return 0;
  }
  std::map<std::string, int> families;
  for (const Bytes& s : found)
    ++families[std::string(tonewarp::familyCode(tonewarp::detectModule(s).family))];
  std::printf("families of the songs found:");
  for (const auto& [family, count] : families) std::printf(" %s %d", family.c_str(), count);
  std::printf("\n");
  measure("songs found", found, rounds);
  return 0;
}
