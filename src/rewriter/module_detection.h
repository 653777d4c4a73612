// src/rewriter/module_detection.h
// detectModule: which module family a song was made for, from its content,
// with the evidence. It reads a whole file (SMF, RMID or MacBinary-wrapped,
// as the converter accepts them) once, event by event as a conversion would
// (song_reader.h), and looks at its exclusive messages and bank select MSBs
// (module_messages.h has the kinds and their bytes). Each kind of message
// keeps its first occurrence and a count, and the evidence list is made at
// the end; only the tempo map, which gives the evidence its seconds, keeps
// one entry per tempo event. A file cut short or broken gives what its
// whole events show; a file that is no SMF gives `unknown`.
//
// How the family is decided, in this order:
//  1. Resets. A family's own reset or mode message (GS reset or System Mode
//     Set, XG System On or All Parameter Reset, the maker-42 mode change, a
//     model-16h data set) is the most specific; GM2 System On comes next, GM
//     System On last. Resets stack: the most specific kind present decides,
//     wherever it stands (GM System On then XG System On is XG; GM2 System On
//     with a GS reset is GS). Family resets of two families (a GS reset after
//     XG System On) make the song mixed: it names both, and no table fits it.
//  2. A reset against part messages. With a reset of one family (GM2 System
//     On included, GM System On not), that family holds unless another
//     family's part messages outnumber all that supports it below its reset:
//     its own part messages and bank numbers together. Then the song is mixed
//     and names the reset's family and the other. So an XG song that also
//     sends one GS "use for rhythm part" for a part it gives bank MSB 127 stays
//     XG (a song made to play on both), while a GS reset followed by XG part
//     messages and nothing of GS is mixed.
//  3. Part messages. Without a family reset (GM System On alone, or nothing),
//     part, set-up, system, effect and display messages decide: those of one
//     family make it that family (GM System On then GS "use for rhythm part"
//     is GS), those of two or more make it mixed.
//  4. GM System On alone, with no part messages: General MIDI. Bank numbers
//     are not looked at once any reset came.
//  5. Bank numbers, when no reset and no part message came: MSB 1-47 GS, 56
//     or 62 maker 42, 64 or 127 XG, 120 or 121 GM2; two families' banks make
//     it mixed.
//  6. Nothing of the above: General MIDI.
// "Same strength" conflicts thus always give mixed; a stronger kind settles
// a weaker one, except part messages that outnumber a reset's support (2).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "io/whole_file.h"
#include "rewriter/module_family.h"
#include "rewriter/module_messages.h"
#include "rewriter/song_reader.h"

namespace tonewarp {

// One kind of message found in the song: where it first came and how often.
struct Evidence {
  MessageKind kind = MessageKind::otherExclusive;
  std::int32_t track = 0;            // of the first occurrence, from 0
  std::int64_t tick = 0;             // from the start of that track
  double seconds = 0.0;              // from the start of the song, by its tempo map
  std::uint8_t channel = noChannel;  // the channel 0..15 of a bank number or of a part message that names one
  std::uint8_t value = 0;            // the MSB of a bank number; 0 otherwise
  std::uint32_t count = 0;           // occurrences in the whole song, the first included

  const MessageInfo& info() const { return messageInfo(kind); }
  ModuleFamily family() const { return info().family; }
  EvidenceStrength strength() const { return info().strength; }
};

// A family the decision names, with the evidence that speaks for it at the
// strength that decided: the first of that family's kinds at that strength.
struct FamilyFinding {
  static constexpr int noEvidence = -1;
  ModuleFamily family = ModuleFamily::gm;
  int evidence = noEvidence;  // index into ModuleDetection::evidence; none for General MIDI by default
};

struct ModuleDetection {
  ModuleFamily family = ModuleFamily::gm;
  // The decided family (one finding), or for `mixed` the families in
  // conflict: the reset's family first when part messages outnumbered its
  // support (rule 2), else in the order of their evidence; empty for
  // `unknown`.
  std::vector<FamilyFinding> findings;
  // Every kind of evidence found (kinds that speak for no family are left
  // out), each once, in the order of its first occurrence: by tick, then
  // track (formats 0 and 1), or by track, then tick (format 2).
  std::vector<Evidence> evidence;

  SongShape shape = SongShape::notMidi;
  int format = 0;
  std::int32_t tracks = 0;                         // track chunks read
  std::int32_t cutTrack = SongReader::noCutTrack;  // the track the input ended in, or -1
};

ModuleDetection detectModule(std::span<const std::uint8_t> song);
// The same for a song the driver read whole: one it holds in memory is read
// there, a mapped one through a stream on its file, so that memory does not
// grow with it (and from the mapping when that stream cannot be opened or a
// read of it fails).
ModuleDetection detectModule(const WholeFile& song);

}  // namespace tonewarp
