// src/rewriter/framing.h
// The framing of a Standard MIDI File: the optional 128-byte MacBinary header,
// the header chunk, each track chunk header, and each track's length, which is
// known only once its end-of-track event has been written and is then patched
// into the output at the position remembered when the track began. A chunk of
// another kind (its ID four printable ASCII characters, but neither "MTrk"
// nor a second "MThd", which begins another file), before, between or after
// the tracks, is copied through unchanged, and the header chunk's track
// count stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "rewriter/file_run.h"
#include "rewriter/result_code.h"

namespace tonewarp {

// The largest length a chunk's four-byte length field holds.
constexpr std::int64_t maxChunkLength = 0xFFFFFFFF;
constexpr bool fitsChunkLength(std::int64_t length) { return length >= 0 && length <= maxChunkLength; }

// Where the header chunk went in the output, and the number of tracks it declares.
struct HeaderChunk {
  std::int64_t trackCountPos = -1;  // output position of the track count; -1: the header is cut short
  int declaredTracks = 0;
  int division = 0;  // the header's division field, as read
};

// Reads the MacBinary header (dropped, or copied with /mac) and copies the
// header chunk unchanged. Returns converted, or notAMidiFile when no "M"
// follows a MacBinary header, or noHeaderChunk when "Thd" does not follow the
// "M", or noWholeHeader when the input ends inside the header chunk.
ResultCode copyFileHeader(FileRun& f, HeaderChunk& header);
// The header chunk alone, from its first byte on: converted, or notAMidiFile
// when the first byte is not "M", or noHeaderChunk when "Thd" does not
// follow, or noWholeHeader when the input ends inside the chunk.
ResultCode copyHeaderChunk(FileRun& f, HeaderChunk& header);

// notATrack: no track follows (the input has ended, or the next bytes are no
// chunk, or a second header chunk). cut: the input ended inside a chunk
// header, or inside a chunk that is no track.
enum class TrackHeader { copied, notATrack, cut };

// Copies the chunks up to the next track chunk, and that chunk's header: the
// pedal conversion starts afresh, the track's length position is remembered
// and the event cursor starts the track. `notATrack` or `cut` when no track
// follows; of what follows the last whole chunk, nothing is written.
TrackHeader copyTrackHeader(FileRun& f);

// For an input that was cut short: a header chunk that declares more tracks
// than were written is made to declare those written, so that a reader that
// goes by the count finds each of them and nothing more. A whole input keeps
// its header as it was.
void patchTrackCount(FileRun& f, const HeaderChunk& header);

enum class TrackEnd { finished, tooLong };

// After an end-of-track event has been written: patches the track's length,
// folds its channels into those of the completed tracks and counts it.
// `tooLong`, with nothing patched, when the track has grown past what its
// length field holds: the conversion has failed.
TrackEnd finishTrack(FileRun& f);

}  // namespace tonewarp
