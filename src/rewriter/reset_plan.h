// src/rewriter/reset_plan.h
// What --add-reset and --reset-gap do to one song, worked out before its
// events are converted by a read of its tracks (the input is read from the
// first track header on and put back there), and applied while they are:
// - --add-reset: when the song sends no reset (GS reset, XG System On, GM
//   System On) before its first channel message, the destination's reset
//   is written at tick 0 of the first track;
// - --reset-gap=MS: after every reset the output holds (each one the
//   converter writes in place of the song's, and the one it adds), every
//   track's first event after it is moved so that the song goes on no
//   sooner than MS milliseconds after the reset, at the tempo in force
//   there: that one delta time grows in each track, by the same number of
//   ticks in all of them, and the rest of the song moves with it. A song
//   that leaves the time already has nothing moved.
// Both are off by default. Nothing is planned for a song the read cannot
// follow to its end (a track that breaks off): what the read found up to
// there is planned, and the conversion handles the rest as ever.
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
  bool addReset = false;           // the destination's reset goes in front of the first track
  std::vector<ResetShift> shifts;  // the resets that move the song, in file order
  bool active() const { return addReset || !shifts.empty(); }
};

// Reads the tracks from the input's position (a first track header) and
// puts the input back there. `division` is the header chunk's.
ResetPlan planResets(InputStream& input, int division, bool addReset, std::int16_t gapMs);

// Applies the plan while the events are read: one per conversion.
class ResetShifter {
 public:
  explicit ResetShifter(const ResetPlan& plan) : plan_(plan), applied_(plan.shifts.size(), false) {}
  // The ticks to add to the delta time of the event just read in track
  // `track`, whose own delta time (as read) is `delta`.
  std::uint32_t shiftFor(std::int64_t track, std::int32_t delta);
  std::uint64_t shiftsMade() const { return shiftsMade_; }  // delta times grown
  std::uint64_t ticksAdded() const { return ticksAdded_; }

 private:
  const ResetPlan& plan_;
  std::vector<bool> applied_;  // in the current track
  std::int64_t track_ = -1;
  std::uint64_t tick_ = 0;
  std::int64_t ordinal_ = -1;
  std::uint64_t shiftsMade_ = 0;
  std::uint64_t ticksAdded_ = 0;
};

}  // namespace tonewarp
