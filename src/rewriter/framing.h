// src/rewriter/framing.h
// The framing of a Standard MIDI File: the optional 128-byte MacBinary header,
// the header chunk, each track chunk header, and each track's length, which is
// known only once its end-of-track event has been written and is then patched
// into the output at the position remembered when the track began.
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
// header chunk unchanged. Returns converted, or badMidiFile when no "M" follows
// a MacBinary header, or noHeaderChunk when "Thd" does not follow the "M".
ResultCode copyFileHeader(FileRun& f, HeaderChunk& header);
// The header chunk alone, from its first byte on: converted, or badMidiFile
// when the first byte is not "M", or noHeaderChunk when "Thd" does not follow.
ResultCode copyHeaderChunk(FileRun& f, HeaderChunk& header);

// cut: the input ended inside the chunk header, after one to seven of its bytes.
enum class TrackHeader { copied, notATrack, cut };

// Checks and copies the header of a track chunk: the pedal conversion starts
// afresh, the track's length position is remembered and the event cursor
// starts the track. `notATrack` or `cut`, with nothing written, when the chunk is not
// one or fewer than its eight header bytes are left.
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
