// src/rewriter/framing.h
// The framing of a Standard MIDI File: the optional 128-byte MacBinary header,
// the header chunk, each track chunk header, and each track's length, which is
// known only once its end-of-track event has been written and is then patched
// into the output at the position remembered when the track began.
#pragma once

#include <string>

#include "mapping/conversion_run.h"
#include "rewriter/result_code.h"

// Reads the MacBinary header (dropped, or copied with /mac) and copies the
// header chunk unchanged. Returns converted, or badMidiFile when no "M" follows
// a MacBinary header, or noHeaderChunk when "Thd" does not follow the "M".
ResultCode copyFileHeader(ConversionRun& run);

enum class TrackHeader { copied, notATrack };

// Checks and copies the header of a track chunk: the pedal conversion starts
// afresh, the track's length position is remembered and the running status
// becomes F1. `notATrack` when the chunk is not one (the bytes of "MTrk" that
// matched stay written) or the input has ended.
TrackHeader copyTrackHeader(ConversionRun& run);

// After an end-of-track event has been written: patches the track's length,
// folds its channels into those of the completed tracks and counts it.
void finishTrack(ConversionRun& run);
