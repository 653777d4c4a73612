// tests/fuzz/make_corpus.cpp
// Writes the seed corpus of the fuzz targets into DIR/convert_file,
// DIR/settings_template, DIR/track_assignments, DIR/module_detection and
// DIR/value_scan:
//   build-fuzz/tests/fuzz/make_fuzz_corpus tests/fuzz/corpus
// The seeds are small and made here: the byte fixtures of the tests, GS- and
// XG-style songs with exclusive messages, settings files with every section,
// track assignment files, songs of each module family for the detection, and
// value texts with the edge cases of number reading.
// Running it again writes the same files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz_support.h"

using namespace tonewarp;

namespace {

using fuzz::Bytes;
namespace flag = fuzz::caseFlag;

// Splits the text at blanks only and reads each piece as a hexadecimal number, so "00 FF" gives
// the two bytes 0 and 255. The closing NUL is handled like a blank, or the last byte would be
// lost. Doubled blanks leave an empty token, which is skipped, so the songs below can use them to
// set events apart. A token that does not start as a hex number makes std::stoul throw, and a
// value above FF is cut to its low byte.
Bytes hex(const char* text) {
  Bytes out;
  std::string token;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!token.empty()) out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
      token.clear();
      if (*p == '\0') break;
    } else {
      token += *p;
    }
  }
  return out;
}

// The left side is taken by value and extended, so named constants such as eot stay unchanged when
// they stand first in a sum.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies by the string's own length, so NUL bytes inside it are kept and no terminator is added.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The numbers are big-endian, as the SMF standard asks: the default division of 96 is written as
// 00 60. The track count is simply written down and not compared with what follows, which lets
// seeds promise tracks that never come.
Bytes header(int format, int tracks, int division = 96) {
  return text("MThd") + Bytes{0,
                              0,
                              0,
                              6,
                              0,
                              static_cast<std::uint8_t>(format),
                              static_cast<std::uint8_t>(tracks >> 8),
                              static_cast<std::uint8_t>(tracks),
                              static_cast<std::uint8_t>(division >> 8),
                              static_cast<std::uint8_t>(division)};
}

// The length is taken from the events and leaves out the eight bytes of chunk name and length. No
// end-of-track event is added, so a caller that wants a complete track appends eot itself. Seeds
// with a wrong length write "MTrk" and the length by hand instead.
Bytes track(const Bytes& events) {
  const auto n = static_cast<std::uint32_t>(events.size());
  return text("MTrk") +
         Bytes{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)} +
         events;
}

// One track gives format 0 and any other number format 1. Seeds that need format 2, another
// division or a false track count call header and track directly.
Bytes smf(std::initializer_list<Bytes> tracks) {
  Bytes out = header(tracks.size() == 1 ? 0 : 1, static_cast<int>(tracks.size()));
  for (const Bytes& t : tracks) out = out + track(t);
  return out;
}

// Every line gets CR LF, the last one too. Seeds that test other line ends, or a last line without
// one, spell out their text instead.
std::string lines(std::initializer_list<const char*> list) {
  std::string out;
  for (const char* line : list) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// Delta 0 and the end-of-track meta event. It has to stand above the songs: these constants are
// filled at program start in the order of their definition, and a song built before eot would read
// it too early.
const Bytes eot = hex("00 FF 2F 00");

// Settings files.
const std::string workedExample = lines({
    ";  Example",
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,43,0",
    "[CC CHANGE]",
    "CC#  7,  7, 80,  0,0",
    "CC# 11, 11,100, 10,2",
    "[NRPN CHANGE]",
    "NRPN No. 0, 1,  8,100,  0,0",
    "[RPN CHANGE]",
    "RPN No. 0, 0,  0, 50,  0,0",
    "[VOICE RESERVE] parts 1-16",
    "VOICE RESERVE,2,2,2,2,2,2,2,2,2,8",
    "[EXCLUSIVE]",
    "(No.0  ,F0,7D,01,100,F7",
    " No.0  ,F0,7D,02,100,F7",
    "[EXC VALUE]",
    "EXC VALUE,100,50,0,0",
    "[VELOCITY]",
    "VELOCITY,90,5,0",
    "[TEMPO CHANGE]",
    "TEMPO,110",
    "[TITLE]",
    "TITLE,Demo song",
    "[ADJUST]",
    "TONE    ,    0,  0, 24,     0,   0,  0, 25 ,   0,   0,   0,   0",
    "TONE    ,    8,  0, 24,   -10,   0,  0, 25 ,  12,1064,   0,   0",
    "[DRUMS]",
    "(DRUM   ,    0,  0, 16,     0,   0,  0, 16 ,   0,   0,   0,   0",
    "NOTE # 35, 35,  0, 36",
    "NOTE # 40, 40,-10, 38",
    ";",
});

// GS to XG without exclusive rules: the valid-output property applies.
const std::string gsToXg = lines({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,43,0",
    "[CC CHANGE]",
    "CC#  7,  7, 90,  5,1",
    "CC# 91, 91,120,  0,3",
    "CC#  0,  0,100,  0,0",
    "[NRPN CHANGE]",
    "NRPN No. 0, 1, 33,100,  0,0",
    "NRPN No. 1, 1, 32, 80,  4,2",
    "[RPN CHANGE]",
    "RPN No. 0, 0,  0, 50,  0,0",
    "RPN No. 1, 0,  1,100,-10,0",
    "[VELOCITY]",
    "VELOCITY,110,-5,4",
    "[TEMPO CHANGE]",
    "TEMPO,100,10",
    "[TITLE]",
    "TITLE,Fuzz seed",
    "[ADJUST]",
    "TONE    ,    0,  0,  0,     0,   0,  0,  1 ,   0,   0,   0,   0",
    "TONE    ,    8,  0,  4,    -8,   0, 12,  4 , -12,1064,   5,  -5",
    "TONE    ,    0,  0, 16,  1100,   0,  0, 17 ,1012,1000,1127,   0",
    "[DRUMS]",
    "(DRUM   ,    0,  0,  0,     0, 127,  0,  0 ,   0,   0,   0,   0",
    "NOTE # 35, 35,  0, 36",
    "NOTE # 38, 38, 20, 40",
    "(DRUM   ,    0,  0, 25,     5, 127,  0, 25 ,   2,   0,   0,   0",
    "NOTE # 36, 36,-30, 35",
});

// The rows fit xgSong, so a conversion has something to look up: its first channel sends bank 00,
// 20 and program 30 in hex, which is the TONE row 0, 32, 48, and its second channel selects bank
// 7F, the 127 of the DRUM row, and plays note 35.
const std::string xgToGs = lines({
    "[SOURCE]",
    "MIDI,43,0",
    "[DESTINATION]",
    "MIDI,41,0",
    "[VOICE RESERVE]",
    "VOICE RESERVE,2,2,2,2,2,2,2,2,2,8,0,0,0,0,0,0",
    "[ADJUST]",
    "TONE    ,    0,  0,  0,     0,   0,  0,  0 ,   0,   0,   0,   0",
    "TONE    ,    0, 32, 48,     0,   8,  0, 48 ,   0,   0,   0,   0",
    "[DRUMS]",
    "(DRUM   ,  127,  0,  0,     0,   0,  0,  0 ,   0,   0,   0,   0",
    "NOTE # 35, 35,  0, 35",
});

// The programs of shaped_korg are chosen from these rows: 0E is 14, 04 is 4, and program 0 on
// channel 10 is that of the DRUM row.
const std::string gsToKorg = lines({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,42,4",
    "[ADJUST]",
    "TONE    ,    0,  0, 14,     0,  81,  0, 14 ,   0,   0,   0,   0",
    "TONE    ,    0,  0,  4,     0,  82,  0,  4 ,  12,   0,   0,   0",
    "[DRUMS]",
    "(DRUM   ,    0,  0,  0,     0,  62,  0,  0 ,   0,   0,   0,   0",
});

// The TONE and the DRUM row have the same source bank and differ only in the program, 1 against 9.
// One channel can therefore go from melody to rhythm and back by program changes alone, as the
// song of korg_to_gs does.
const std::string korgToGs = lines({
    "[SOURCE]",
    "MIDI,42,0",
    "[DESTINATION]",
    "MIDI,41,1",
    "[CC CHANGE]",
    "CC#  0,  0,  0,  0,0",
    "[ADJUST]",
    "TONE    ,    0,  0,  1,     0,   0,  0,  1 ,   0,   0,   0,   0",
    "[DRUMS]",
    "(DRUM   ,    0,  0,  9,     0,   0,  0,  0 ,   0,   0,   0,   0",
});

// Has no SOURCE section and gives only four reserve values, where the other files give ten or
// sixteen.
const std::string gmToGs = lines({"[DESTINATION]", "MIDI,41,0", "[VOICE RESERVE]", "VOICE RESERVE,4,4,4,4"});

// General MIDI level 2: rhythm parts by bank MSB 120, variations under 121.
const std::string gm2ToXg = lines({
    "[SOURCE]",
    "MIDI,126,2",
    "[DESTINATION]",
    "MIDI,43,0",
    "[ADJUST]",
    "TONE    ,    0,  0,  4,     0,   0,  0,  4 ,   0,   0,   0,   0",
    "TONE    ,  121,  3,  4,     0,   0, 64,  4 ,   0,   0,   0,   0",
    "[DRUMS]",
    "(DRUM   ,  120,  0, 25,     0, 127,  0, 25 ,   0,   0,   0,   0",
    "NOTE # 27, 27,  0, 15",
    "(DRUM   ,  120,  0, -1,     0, 127,  0,  0 ,   0,   0,   0,   0",
});

// The reverse bank pattern of gm2ToXg: here 120 and 121 stand on the destination side of the rows.
const std::string gsToGm2 = lines({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,126,2",
    "[ADJUST]",
    "TONE    ,    0,  0,  4,     0, 121,  0,  4 ,   0,   0,   0,   0",
    "TONE    ,   24,  0,  4,     0, 121,  3,  4 ,   0,   0,   0,   0",
    "[DRUMS]",
    "(DRUM   ,    0,  0, -1,     0, 120,  0,  0 ,   0,   0,   0,   0",
});

// Both rows of No.1 carry the message of gsReset, without its delta and length byte, so gsSong
// contains it. No.2 pairs a row of only F0 and F7 with one that goes on after its F7. Values from
// 100 up do not fit in a byte; 100 and 101 come back in the EXC VALUE rows.
const std::string withRules = lines({
    "[SOURCE]",
    "MIDI,41,0",
    "[DESTINATION]",
    "MIDI,43,0",
    "[EXCLUSIVE]",
    "(No.0,F0,43,10,4C,02,01,0C,100,F7",
    " No.0,F0,41,10,42,12,40,01,33,100,10F,F7",
    "(No.1,F0,41,10,42,12,40,00,7F,00,41,F7",
    " No.1,F0,41,10,42,12,40,00,7F,00,41,F7",
    "(No.2,F0,F7",
    " No.2,F0,7D,101,102,F7,00,90,3C,40",
    "[EXC VALUE]",
    "EXC VALUE,100,200,0,0",
    "EXC VALUE,101,50,10,3",
});

// Songs.
const Bytes gsReset = hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7");
// After the delta and F0 comes the length, which counts the closing F7 but not the F0: here 8
// bytes, 43 to F7. It must be changed along with the message.
const Bytes xgOn = hex("00 F0 08 43 10 4C 00 00 7E 00 F7");
// Differs from gm2On in one byte only, the 01 before F7, which is 03 there.
const Bytes gmOn = hex("00 F0 05 7E 7F 09 01 F7");
const Bytes gm2On = hex("00 F0 05 7E 7F 09 03 F7");
// The byte before F7 is the Roland checksum, which brings address and data to a multiple of 80
// hex: 40+12+15+02 is 69, and 80-69 gives 17. A changed address or value needs a new checksum.
const Bytes gsRhythmCh2 = hex("00 F0 0A 41 10 42 12 40 12 15 02 17 F7");
// Sixteen reserve values follow the address 40 01 10. The length 19 hex is 25: four bytes of head,
// three of address, sixteen values, the checksum and F7.
const Bytes gsVoiceReserve =
    hex("00 F0 19 41 10 42 12 40 01 10 02 02 02 02 02 02 02 02 02 08 00 00 00 00 00 00 15 F7");

// The first track holds reset, name, tempo and metre, the other two the channel events. The second
// track leans on running status: after B0 00 08 the pair 20 00 is another controller, and after C0
// 10 the lone 10 is a second program change. Its NRPN 01 21 hex is the pair 1, 33 that gsToXg has
// a row for. The seed gs_song_per_track counts on there being three tracks.
const Bytes gsSong = smf({
    gsReset + hex("00 FF 03 04 53 6F 6E 67  00 FF 51 03 07 A1 20  00 FF 58 04 04 02 18 08") + eot,
    hex("00 B0 00 08  00 20 00  00 C0 04  00 B0 07 64  00 0A 40  00 5B 28  00 5D 10 "
        "00 90 3C 40  60 3C 00  00 E0 00 40  00 D0 20  00 A0 3C 10 "
        "00 B0 63 01  00 62 21  00 06 50  00 B0 65 00  00 64 00  00 06 0C "
        "00 C0 10  00 10  10 90 40 7F  60 80 40 40") +
        eot,
    gsRhythmCh2 + hex("00 C2 00  00 92 24 64  30 24 00  00 99 26 70  30 26 00") + eot,
});

// The second channel starts on bank 127, plays a note, then returns to bank 0 with program 5, so
// one channel changes from rhythm to melody within the song.
const Bytes xgSong = smf({
    xgOn + hex("00 FF 01 05 58 47 20 6F 6E  00 FF 51 03 06 1A 80") + eot,
    hex("00 B0 00 00  00 B0 20 20  00 C0 30  00 90 3C 50  40 3C 00 "
        "00 B1 00 7F  00 C1 00  00 91 23 64  40 23 00  00 B1 00 00  00 C1 05  00 91 40 40  40 80 40 00") +
        eot,
});

// Channel 11 is rhythm by bank 120 and melodic again after bank 121. Its program 19 hex and note
// 1B hex are 25 and 27, which have a DRUM and a NOTE row in gm2ToXg.
const Bytes gm2Song = smf({
    gm2On +
        hex("00 B0 00 79  00 B0 20 03  00 C0 04  00 90 3C 50  40 3C 00 "
            "00 BA 00 78  00 BA 20 00  00 CA 19  00 9A 1B 64  40 1B 00 "
            "00 C9 19  00 99 24 64  40 80 24 00  00 BA 00 79  00 CA 00  00 9A 3C 40  40 3C 00") +
        eot,
});

// Covers the orders of pedal and key: notes released while the pedal is down, note 3C struck again
// under the pedal, and the pedal lifted while that key is still held. The track ends with the
// pedal down and without a release for the second 3C.
const Bytes pedalSong = smf({hex("00 B0 40 7F  00 90 3C 40  10 3C 00  00 90 3E 40  10 80 3E 00  00 90 3C 40 "
                                 "10 B0 40 00  00 90 40 40  00 B0 40 7F  10 80 40 00") +
                             eot});

// Everything after the first controller uses running status: controllers 71 to 74, then NRPN 1, 33
// with a data value.
const Bytes soundControllers =
    smf({hex("00 B0 47 40  00 48 50  00 49 60  00 4A 70  00 63 01  00 62 21  00 06 10") + eot});

// Goes on with bare data bytes after a meta event and again after an exclusive. The SMF standard
// ends running status at both, so a reader has to decide what 3C 00 and 3E 40 belong to.
const Bytes runningAfterMeta =
    smf({hex("00 90 3C 40  00 FF 01 01 41  10 3C 00  00 F0 03 7E 01 F7  00 3E 40") + eot});

// Builds the 128-byte header with only the name length in byte 1 and the name from byte 2 on; all
// other fields, the data length among them, stay zero. The song follows unpadded.
Bytes macBinary(const Bytes& song) {
  Bytes out(128, 0);
  out[1] = 8;
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<std::uint8_t>("SONG.MID"[i]);
  return out + song;
}

// An existing directory is no error, and mode "wb" empties an old file first. Files of seeds that
// were renamed or dropped here are not deleted.
void writeSeed(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // The close is checked as well, because buffered bytes may reach the disk only then. An empty
  // seed passes, since zero bytes written equals the size asked for.
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    // Ends the whole run at the first failure; seeds written before it remain on disk.
    std::exit(1);
  }
}

void conversionSeeds(const std::filesystem::path& dir) {
  // The last parameter fills the second byte of the case, which has several uses: a track number
  // with perTrack, the reset options from secondFlag, or repeatShapedEvents.
  auto seed = [&dir](const char* name, std::uint8_t flags, const std::string& settings, const Bytes& song,
                     std::uint8_t tracks = 0) {
    writeSeed(dir, name, fuzz::joinCase(flags, tracks, settings, song));
  };
  seed("gs_song_to_xg", 0, gsToXg, gsSong);
  seed("gs_song_to_xg_template", flag::writeTemplate | flag::progress, gsToXg, gsSong);
  seed("gs_song_worked_example", flag::writeTemplate, workedExample, gsSong);
  seed("gs_song_rules", 0, withRules, gsSong);
  seed("gs_song_to_korg", flag::mergeRhythm, gsToKorg, gsSong);
  // gsSong has three tracks, so this count fits it, while the next seed gives one fewer.
  seed("gs_song_per_track", flag::perTrack, gsToXg, gsSong, 3);
  seed("gs_song_per_track_short", flag::perTrack, gsToXg, gsSong, 2);
  seed("xg_song_to_gs", flag::bankException, xgToGs, xgSong);
  seed("xg_song_jv", flag::mergeRhythm | flag::writeTemplate, xgToGs, xgSong);
  // Program 9 is a DRUM row and program 1 a TONE row of korgToGs. The note starts under program 1
  // and ends only after further program and bank changes.
  seed("korg_to_gs", 0, korgToGs,
       smf({hex("00 C0 09  00 C0 01  00 90 24 40  00 C0 09  00 B0 00 3E  00 C0 00  00 90 24 00") + eot}));
  seed("gm_on_to_gs", 0, gmToGs, smf({gmOn + gsVoiceReserve + gsRhythmCh2 + hex("00 C2 00") + eot}));
  seed("gm2_song_to_xg", 0, gm2ToXg, gm2Song);
  seed("gm2_song_jv", flag::mergeRhythm | flag::writeTemplate, gm2ToXg, gm2Song);
  seed("gs_song_to_gm2", 0, gsToGm2, gsSong);
  seed("pedal", flag::pedalToNotes, gsToXg, pedalSong);
  seed("pedal_jv", flag::pedalToNotes | flag::mergeRhythm, xgToGs, pedalSong);
  seed("sound_controllers", 0, xgToGs, soundControllers);
  seed("running_after_meta", 0, gsToXg, runningAfterMeta);
  seed("mac_binary", 0, gsToXg, macBinary(gsSong));
  seed("mac_binary_kept", flag::keepMacBinary, gsToXg, macBinary(xgSong));
  seed("riff", 0, "", text("RIFF") + hex("20 00 00 00") + text("RMIDdata") + hex("08 00 00 00") + smf({eot}));
  // An RMID file as written: an odd-sized data chunk and its pad byte, then an odd INFO list.
  seed("rmid_with_info", flag::pedalToNotes, gsToXg,
       text("RIFF") + hex("54 00 00 00") + text("RMIDdata") + hex("2F 00 00 00") +
           smf({hex("00 B0 40 7F  00 90 3C 40  10 80 3C 00  10 B0 40 00  00 FF 01 01 41") + eot}) +
           hex("00") + text("LIST") + hex("0F 00 00 00") + text("INFOINAM") + hex("03 00 00 00") +
           text("ab") + hex("00  00"));
  // Promises one track and ends after the header.
  seed("header_only", 0, gsToXg, header(0, 1));
  // The chunk claims 32 bytes but has 7, and the exclusive at its end claims 127 and has none.
  seed("truncated_track", 0, gsToXg, header(0, 1) + text("MTrk") + hex("00 00 00 20 00 90 3C 40 00 F0 7F"));
  // The text event gives the largest length that four variable-length bytes can hold, 0FFFFFFF,
  // with a single byte behind it.
  seed("long_lengths", 0, "", header(0, 1) + text("MTrk") + hex("0F FF FF FF 00 FF 01 FF FF FF 7F 41"));
  // A delta of five bytes, one more than the SMF standard allows.
  seed("five_byte_delta", 0, "", smf({hex("FF FF FF FF 7F 90 3C 40") + eot}));
  seed("status_f1_to_fe", 0, "", smf({hex("00 F1 01 00 F4 00 F8 00 FE 00 00 90 3C 40") + eot}));
  // Exclusives with no bytes at all, with only F7, and with one byte before F7, then an F7 event.
  seed("short_exclusives", 0, gsToXg, smf({hex("00 F0 00  00 F0 01 F7  00 F0 02 41 F7  00 F7 01 F7") + eot}));
  // The header promises three tracks; one comes, followed by a chunk of another type.
  seed("chunks_after_tracks", 0, gsToXg,
       header(1, 3) + track(hex("00 90 3C 40") + eot) + text("XFIH") + hex("00 00 00 02 01 02"));
  // E7 is -25 as a signed byte and 28 hex is 40: 25 frames of 40 ticks, so 1000 ticks a second.
  seed("division_smpte", 0, gsToXg, header(0, 1, 0xE728) + track(hex("00 90 3C 40 00 80 3C 00") + eot));
  Bytes manyTracks = header(1, 60);
  for (int t = 0; t < 60; ++t) manyTracks = manyTracks + track(hex("00 C0 00  00 90 3C 40") + eot);
  seed("sixty_tracks_per_track", flag::perTrack, gsToXg, manyTracks, 48);
  seed("sixty_tracks", 0, gsToXg, manyTracks);
  seed("empty", 0, "", {});
  // --add-reset and --reset-gap (the second byte's flags).
  const std::uint8_t bothResetOptions = fuzz::secondFlag::addReset | fuzz::secondFlag::resetGap;
  seed("gs_song_reset_gap", 0, gsToXg, gsSong, fuzz::secondFlag::resetGap);
  seed("no_reset_add_and_gap", 0, gsToXg,
       smf({hex("00 FF 51 03 0F 42 40") + eot, hex("00 C0 05  00 90 3C 40  10 80 3C 00") + eot}),
       bothResetOptions);
  seed("gm2_reset_gap", 0, gm2ToXg, gm2Song, bothResetOptions);
  // Gives 100 GS and 200 XG messages, all with delta 0 and so at the same tick.
  Bytes manyResets;
  for (int i = 0; i < 300; ++i) manyResets = manyResets + (i % 3 == 0 ? gsReset : xgOn);
  // The tempo halves at tick 5, soon after the resets, and the third track already has a note at
  // tick 0.
  seed("many_resets_gap", 0, gsToXg,
       smf({hex("00 FF 51 03 07 A1 20  05 FF 51 03 0F 42 40") + eot, manyResets + hex("00 90 3C 40") + eot,
            hex("00 FF 03 01 41  00 91 3C 40  60 81 3C 00") + eot}),
       fuzz::secondFlag::resetGap);

  // Shaped: the SMF bytes are a recipe that shapeValidSmf turns into a valid file.
  seed("shaped_gs", flag::shapeSmf, gsToXg,
       hex("01 00 60  00 C0 04  00 B0 00 08  00 20 00  00 C1 19  00 40 7F  00 91 3C 40  10 3C 00 "
           "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 FF 03 03 41 42 43  00 F1 "
           "00 F0 0A 41 10 42 12 40 12 15 02 17 F7  00 C2 00  00 92 24 64  00 FF 51 03 07 A1 20"));
  seed("shaped_gs_repeated", flag::shapeSmf | flag::writeTemplate, gsToXg,
       hex("01 00 60  00 C0 04  00 B0 00 08  00 20 00  00 C1 19  00 91 3C 40  10 3C 00  00 C0 00 "
           "00 F0 0A 41 10 42 12 40 12 15 02 17 F7  00 C2 00  00 92 24 64  00 F4"),
       fuzz::repeatShapedEvents);
  seed("shaped_running_after_meta", flag::shapeSmf, gsToXg,
       hex("81 00 60  00 90 3C 40  00 FF 01 02 41 42  10 3C 00  00 F0 03 7E 01 F7  00 3E 40  00 C0 05 "
           "00 FF 03 01 41  00 06"));
  seed("shaped_pedal", flag::shapeSmf | flag::pedalToNotes, gsToXg,
       hex("00 00 60  00 B0 40 7F  00 90 3C 40  10 3C 00  00 B0 40 00  00 90 3C 40  10 80 3C 00  00 F2"));
  seed("shaped_korg", flag::shapeSmf, gsToKorg,
       hex("01 01 E0  00 C0 0E  00 90 48 40  00 C0 04  00 90 50 40  00 C9 00  00 99 24 40  00 F3  00 C0 00"));
  seed("shaped_gm2", flag::shapeSmf, gm2ToXg,
       hex("01 00 60  00 F0 05 7E 7F 09 03 F7  00 BA 00 78  00 CA 19  00 9A 1B 40  00 1B 00 "
           "00 B0 00 79  00 20 03  00 C0 04  00 C9 00  00 99 24 40"));
  seed("shaped_xg_jv", flag::shapeSmf | flag::mergeRhythm, xgToGs,
       hex("01 00 60  00 F0 08 43 10 4C 00 00 7E 00 F7  00 B1 00 7F  00 C1 00  00 91 24 40  00 24 00"));
}

void settingsSeeds(const std::filesystem::path& dir) {
  // Two control bytes come before the settings text, so these files are not plain settings files.
  auto seed = [&dir](const char* name, std::uint8_t flags, std::uint8_t pick, const std::string& settings) {
    writeSeed(dir, name, Bytes{flags, pick} + text(settings));
  };
  seed("worked_example", 0, 0, workedExample);
  seed("worked_example_reversed", 0x02, 0, workedExample);
  seed("worked_example_straddling", 0x01, 40, workedExample);
  seed("gs_to_xg", 0x04, 1, gsToXg);
  seed("xg_to_gs", 0, 0, xgToGs);
  seed("with_rules", 0, 0, withRules);
  // Two whole files joined, so that section names such as [SOURCE] come twice in one text.
  seed("korg", 0x02, 0, gsToKorg + korgToGs);
  seed("gm2", 0x04, 1, gm2ToXg + gsToGm2);
  std::string wide = "[EXCLUSIVE]\r\n(No.0  ";
  // Puts 32 values in one row, each of them above a byte.
  for (int i = 0; i < 32; ++i) wide += ",10E";
  wide += "\r\n No.0  ,F0,F7\r\n[VELOCITY]\r\nVELOCITY,1,2,3\r\n";
  seed("wide_exclusive_row", 0, 0, wide);
  std::string full = "[CC CHANGE]\r\n";
  // Numbers 0 to 96 make 97 rows, and the loop for RPN below makes 9. The counts are the point of
  // this seed.
  for (int i = 0; i < 97; ++i) full += "CC#" + std::to_string(i) + "," + std::to_string(i) + ",100,0,0\r\n";
  full += "[RPN CHANGE]\r\n";
  for (int i = 0; i < 9; ++i) full += "RPN," + std::to_string(i) + ",0,50,0,0\r\n";
  seed("capacities", 0, 0, full);
  seed("cr_only", 0, 0, "[SOURCE]\rMIDI,41,0\r[ADJUST]\rTONE,0,0,1,0,0,0,2,0,0,0,0\r");
  seed("lf_only_no_final_end", 0, 0, "[DESTINATION]\nMIDI,43,1\n[TEMPO CHANGE]\nTEMPO,-5,300");
  // The length is passed because a string made from the bare literal would end at the first NUL.
  seed("nul_bytes", 0, 0, std::string("[ADJUST]\r\nTONE,1,2\0,3,4\r\n[TITLE]\r\nT,ab\0cd\r\n", 36));
  // Mixes signs, prefixes and letter case in the hex rows with decimals around the 16-bit limits
  // and one beyond a signed 64-bit number.
  seed("signs_and_hex", 0, 0,
       lines({"[EXCLUSIVE]", "(No.0,0xF0,-1,+7D,FFFF,fff", " No.0,f0,0X41,100,10f,F7", "[VOICE RESERVE]",
              "VOICE RESERVE,-1,300,65535,70000,99999999999999999999", "[VELOCITY]",
              "VELOCITY,32767,-32768,65535"}));
  seed("empty_lines_and_commas", 0, 0,
       lines({"[ADJUST]", "TONE,0,0,1,0,0,0,2,0,0,0,0", "", "[DRUMS]", "(DRUM,0,0,1,0,0,0,1,0,0,0,0",
              ",5,6,7", "[ adjust]", "NOTE,1,2,3", "[DRUMS]", "NOTE,4,5,6"}));
}

void trackSeeds(const std::filesystem::path& dir) {
  // Here too two bytes precede the text, the second of them always zero.
  auto seed = [&dir](const char* name, std::uint8_t flags, const std::string& file) {
    writeSeed(dir, name, Bytes{flags, 0} + text(file));
  };
  seed("example", 0,
       lines({"; one settings file per track", "[TRACK]", "TRACK 1,conduct.cfg",
              "TRACK 2,piano.cfg  strings and piano", "TRACK 3, drums.cfg", "[CH]", "CH 10,drums"}));
  seed("twice", 0x02, lines({"[TRACK]", "T,a.cfg", "T,", "T,\tb.cfg\t"}));
  // [TRACKS] begins like [TRACK], so a comparison of too few characters would take one for the
  // other.
  seed("straddling", 0x01, lines({"[TRACKS]", "T,x.cfg", "[TRACK]", "T,y.cfg", "[TRACKS]", "T,z.cfg"}));
  std::string many = "[TRACK]\n";
  for (int i = 0; i < 50; ++i) many += "TRACK " + std::to_string(i) + ",t" + std::to_string(i) + ".cfg\n";
  seed("fifty", 0, many);
  // A name of 204 characters, with a short one after it to show whether reading goes on properly.
  seed("long_name", 0, "[TRACK]\r\nT," + std::string(200, 'n') + ".cfg\r\nT,short.cfg");
  seed("no_comma_at_end", 0, "[TRACK]\rT,a.cfg\rTRACK 2");
  seed("nul", 0, std::string("[TRACK]\nT,ab\0cd\nT,\0x\n", 20));
}

// The seeds are whole files without control bytes, as the detection target takes its input as a
// song from the first byte on.
void detectionSeeds(const std::filesystem::path& dir) {
  const Bytes gm2On = hex("00 F0 05 7E 7F 09 03 F7");
  // Bank selects, notes and two exclusives that begin with 43 10 4C like xgOn but go to other
  // addresses, so there is no reset among them. That lets banks_only test a song without one.
  const Bytes parts =
      hex("00 B2 00 7F  00 C2 00  00 B0 00 08  00 20 02  00 C0 04  00 B1 00 78  00 C1 00 "
          "00 F0 08 43 10 4C 08 0A 07 01 F7  00 F0 08 43 10 4C 30 24 0C 40 F7  00 90 3C 40  60 80 3C 00");
  writeSeed(dir, "gs_song", gsSong);
  writeSeed(dir, "xg_song", xgSong);
  writeSeed(dir, "gm_then_xg", smf({gmOn + xgOn + parts + eot}));
  writeSeed(dir, "gs_after_xg", smf({gmOn + xgOn + gsReset + gsRhythmCh2 + eot}));
  writeSeed(dir, "gm2", smf({gm2On + hex("00 BA 00 78  00 CA 19  00 9A 24 40  30 24 00") + eot}));
  writeSeed(dir, "korg_mode",
            smf({hex("00 F0 07 42 30 36 4E 04 00 F7  00 F0 09 42 30 36 41 20 00 1F 00 F7 "
                     "00 B9 00 3E  00 C9 00") +
                 eot}));
  // The same maker byte 41 as gsReset, but model 16 in place of 42.
  writeSeed(dir, "model_16h", smf({hex("00 F0 0A 41 10 16 12 7F 00 00 01 00 F7  00 C0 05") + eot}));
  writeSeed(dir, "banks_only", smf({parts + eot}));
  // An RMID file: 4 + 8 + 34 bytes of RIFF, the 34-byte SMF in its data chunk.
  const Bytes inner = smf({gm2On + eot});
  // Both sizes are written by hand and must follow any change to the inner song. Its size is even,
  // so no pad byte is needed.
  writeSeed(dir, "rmid", text("RIFF") + hex("2E 00 00 00") + text("RMIDdata") + hex("22 00 00 00") + inner);
  writeSeed(dir, "mac_binary", macBinary(xgSong));
  // The track claims 64 bytes and has 18; the last exclusive claims 8 and has 2.
  writeSeed(dir, "cut_in_exclusive",
            header(0, 1) + text("MTrk") + hex("00 00 00 40") + gsReset + hex("00 F0 08 43 10"));
  // Format 2: each track its own tempo; and an SMPTE division.
  writeSeed(dir, "format_2",
            header(2, 2) + track(hex("00 FF 51 03 03 D0 90  60 F0 05 7E 7F 09 01 F7") + eot) +
                track(hex("81 00 F0 08 43 10 4C 00 00 7E 00 F7") + eot));
  // The delta 87 68 is 7*128+104, or 1000 ticks, which at 1000 ticks a second puts the reset at
  // one second.
  writeSeed(dir, "smpte",
            header(0, 1, 0xE728) + track(hex("87 68 F0 0A 41 10 42 12 40 00 7F 00 41 F7") + eot));
}

void valueSeeds(const std::filesystem::path& dir) {
  auto seed = [&dir](const char* name, const std::string& values) { writeSeed(dir, name, text(values)); };
  seed("tone_line", "8, 0, 24, -10, 0, 0, 25, 12, 1064, 0, 0\r\n");
  seed("exclusive_row", "F0,41,10,42,12,40,00,7F,00,41,F7\n");
  // Includes prefixes with no digit after them, with and without a sign.
  seed("hex_prefixes", "0x7F , 0X, 0x,-0x5 , +0xg");
  // The second value is the lowest signed 64-bit number, the third is 2 to the 64th, one more than
  // an unsigned one can hold.
  seed("overflow", "99999999999999999999999,-9223372036854775808, 18446744073709551616");
  seed("signs_and_blanks", " -5 ,\t+7\v,\f- 3, +, --1");
}

}  // namespace

// A wrong argument count returns 2, while a failed write ends with 1 from writeSeed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  conversionSeeds(root / "convert_file");
  settingsSeeds(root / "settings_template");
  trackSeeds(root / "track_assignments");
  detectionSeeds(root / "module_detection");
  valueSeeds(root / "value_scan");
  return 0;
}
