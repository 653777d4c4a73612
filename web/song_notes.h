// web/song_notes.h
// The notes of a song for the page's piano rolls, each with the part kind its
// channel has where the note starts, as the converter takes it. The song is
// read with SongReader (the converter's reading: envelope, chunks, running
// status, a track that breaks off) in file order, track after track, and the
// 16 part kinds carry from one track into the next, as they do through one
// conversion. A part's kind is switched where the converter switches it for
// the source module of `NoteRules`:
//  - at the start channel 10 is a rhythm part when the rules say so (every
//    source of a settings file but maker 7F);
//  - a program change switches it by partSwitchOf (mapping/module_rules.h:
//    XG MSB 127 rhythm, any other MSB melodic; GM2 120 and 121; maker 42 by
//    model), with the bank MSB as the channel's bank select left it through
//    the [CC CHANGE] rule of controller 0, or, where no bank select came, the
//    source's default bank for the part's kind;
//  - the GS message "use for rhythm part" (41 10 42 12 40 p 15 v s F7, v 0..2,
//    the checksum not compared) switches part p, for any source, wherever it
//    stands in an exclusive message (F0 or F7) that no reset begins; for a
//    destination other than GS only the first one in a message counts, for a
//    GS destination every one. A reset changes no part's kind.
// Not followed: [EXCLUSIVE] rules of a settings file that replace such a
// message, and a default bank taken from an entry selected before any
// program change on the channel; the shipped tables have neither.
//
// A note sounds from its note-on to the first note-off of its channel and
// key in the same track (a note-on of velocity 0 included), first in first
// out; a note still sounding when its track ends ends at the track's last
// event. Memory is three arrays of the song's notes and one table of the
// sounding notes, made once per song; nothing is allocated per track.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "settings/conversion_tables.h"

namespace tonewarp {

// What a part's kind follows while a song is read.
struct NoteRules {
  ModuleId source;       // the module whose rules switch the parts
  ModuleId destination;  // GS: every rhythm-part message in an exclusive message counts
  bool channel10IsRhythm = true;
  // The settings whose [CC CHANGE] rules and [VOICE RESERVE] the conversion
  // followed; none: controllers as they are, no voice reserve replaced.
  const ConversionTables* tables = nullptr;
};

// In the order of their note-ons, in file order. A key is channel << 7 |
// pitch, with `rhythmNote` added for a note of a rhythm part; the ticks are
// those of the note's track from its start.
struct SongNotes {
  static constexpr std::uint16_t rhythmNote = 0x800;
  std::vector<double> starts, ends;
  std::vector<std::uint16_t> keys;
};

// The rules of a settings file as loaded (tables.source and the rest).
NoteRules noteRulesOf(const ConversionTables& tables);
// The rules of a song read as made for `module`, converted by a table to its
// own family: no [CC CHANGE] rule, channel 10 a rhythm part.
NoteRules noteRulesFor(const ModuleId& module);

SongNotes readSongNotes(std::span<const std::uint8_t> song, const NoteRules& rules);

}  // namespace tonewarp
