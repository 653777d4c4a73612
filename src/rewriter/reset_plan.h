// src/rewriter/reset_plan.h
// What --add-reset and --reset-gap do to one song, worked out before its
// events are converted by two reads of its tracks (SongReader, from the
// input's first track header on; the input is put back there), and applied
// while they are:
// - --add-reset: when the song sends no reset (one that the converter
//   replaces, reset_messages.h) before its first channel message, the
//   destination's reset is written at tick 0 of the first track;
// - --reset-gap=MS: after every reset the output holds (each one the
//   converter writes in place of the song's, and the one it adds), the song
//   goes on no sooner than MS milliseconds after the reset, at the tempo in
//   force at the reset's tick (the last tempo event at or before that tick,
//   in any track; of two at one tick the later in the file). In every track
//   the first event after the reset (in the reset's own track, after it;
//   elsewhere, from its tick on) that is not a meta event at the reset's
//   tick is moved: that one delta time grows, by the same number of ticks in
//   all tracks, and the rest of the song moves with it. Meta events at or
//   before the reset's tick stay where they are, so a tempo there is the one
//   the gap is played at. A song that leaves the time already has nothing
//   moved.
// Both are off by default. Nothing is planned for a song the read cannot
// follow to its end (a track that breaks off): what the read found up to
// there is planned, and the conversion handles the rest as ever.
//
// What it keeps does not grow with the song: the first `capacity` resets in
// file order (the added one among them) are planned, and any later reset
// gets no gap. Each event of the second read is looked up among them by a
// binary search, and the shifter applies the plan with cursors into it, so
// the time grows with the events, not with events times resets.
#pragma once

#include <cstdint>
#include <vector>

#include "io/byte_streams.h"

namespace tonewarp {

struct ResetShift {
  std::int64_t track = 0;     // the track the reset is in
  std::int64_t ordinal = -1;  // its place among the track's events (-1: before the first)
  std::uint64_t tick = 0;     // its tick
  std::uint32_t ticks = 0;    // how much later the rest of the song comes
};

struct ResetPlan {
  static constexpr int capacity = 256;  // resets planned at most
  bool addReset = false;                // the destination's reset goes in front of the first track
  std::vector<ResetShift> shifts;       // the resets that move the song, in file order
  bool active() const { return addReset || !shifts.empty(); }
};

// Reads the tracks from the input's position (a first track header) and
// puts the input back there. `division` is the header chunk's; `withGm2`
// whether GM2 System On is a reset under the settings (recognisesGm2Reset).
ResetPlan planResets(InputStream& input, int division, bool addReset, std::int16_t gapMs, bool withGm2);

// Applies the plan while the events are read: one per conversion.
class ResetShifter {
 public:
  explicit ResetShifter(const ResetPlan& plan);
  // The ticks to add to the delta time of the event just read in track
  // `track`, whose own delta time (as read) is `delta`; `meta`: it is a
  // meta event (status FF).
  std::uint32_t shiftFor(std::int64_t track, std::int32_t delta, bool meta);
  std::uint64_t shiftsMade() const { return shiftsMade_; }  // delta times grown
  std::uint64_t ticksAdded() const { return ticksAdded_; }

 private:
  void startTrack(std::int64_t track);

  const std::vector<ResetShift>& shifts_;  // in file order, so by track, then ordinal
  std::vector<std::uint32_t> byTick_;      // indices into shifts_, by tick, then file order
  std::vector<std::uint64_t> sumBefore_;   // sumBefore_[i]: the ticks of byTick_[0..i)
  std::vector<std::uint32_t> placeOf_;     // of each shift, its place in byTick_
  // In the current track:
  std::int64_t track_ = -1;
  std::uint64_t tick_ = 0;
  std::int64_t ordinal_ = -1;
  std::size_t passed_ = 0;               // byTick_[0..passed_) have been applied here or are its own
  std::size_t own_ = 0;                  // the track's own shifts begin here in shifts_ ...
  std::size_t ownEnd_ = 0;               // ... and end here
  std::size_t ownNext_ = 0;              // the next of them not reached yet
  std::size_t ownPassed_ = 0;            // ... the next whose place passed_ has not passed yet
  const ResetShift* pending_ = nullptr;  // an own shift reached and not yet applied
  std::uint64_t shiftsMade_ = 0;
  std::uint64_t ticksAdded_ = 0;
};

}  // namespace tonewarp
