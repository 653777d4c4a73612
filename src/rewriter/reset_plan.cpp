// src/rewriter/reset_plan.cpp
//
// The reads go through SongReader, which follows the events as the event
// loop reads them, so that the events counted in a track (end-of-track events
// included) are the ones the conversion counts there, and the shifter is
// asked once per event the conversion reads.
//
// The second read finds, for each planned reset, how soon the song goes on
// after it. In its own track that is the next event that is no meta event at
// its tick, found with the one reset of the track still waiting for it. In
// the other tracks it is the soonest event at or after its tick (after it,
// for a meta event): the resets sorted by tick, an event counts for every
// reset from the first up to the last whose tick it reaches, so it is kept
// in that last one's slot, and at the end each slot takes the soonest of
// the slots after it. Since a reset's own track does not count there, each
// slot keeps the two soonest events of two different tracks. The tempo in
// force at each reset is found the same way, the other way round: a tempo
// event is kept in the slot of the first reset at or after its tick, and each
// slot takes the latest of the slots before it.
#include "rewriter/reset_plan.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "rewriter/reset_messages.h"
#include "rewriter/song_reader.h"

namespace tonewarp {

namespace {

constexpr std::int64_t defaultTempo = 500000;  // microseconds per quarter note
constexpr std::uint8_t metaTempo = 0x51;
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

bool isMeta(const SongEvent& e) { return e.status == 0xFF; }

bool isReset(const SongEvent& e, bool withGm2) {
  return (e.status == 0xF0 || e.status == 0xF7) &&
         recogniseReset(e.body.data(), static_cast<std::int32_t>(e.body.size()), withGm2).found;
}

// The ticks that `ms` milliseconds take at `tempo` (microseconds per quarter
// note) under the header's division, rounded up.
std::uint32_t ticksOf(int ms, std::int64_t tempo, int division) {
  std::int64_t ticks = 0;
  if ((division & 0x8000) != 0) {  // frames per second and ticks per frame
    const std::int64_t frames = -static_cast<std::int8_t>(division >> 8);
    const std::int64_t perFrame = division & 0xFF;
    ticks = (ms * frames * perFrame + 999) / 1000;
  } else {
    const std::int64_t perQuarter = division & 0x7FFF;
    if (tempo <= 0) tempo = defaultTempo;
    ticks = (static_cast<std::int64_t>(ms) * 1000 * perQuarter + tempo - 1) / tempo;
  }
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ticks, 0, 0x0FFFFFFF / 2));
}

// The event numbers of one track as the reads go through it.
struct TrackPlace {
  std::int32_t track = -1;
  std::int64_t ordinal = -1;
  // True when `e` begins a new track.
  bool step(const SongEvent& e) {
    if (e.track == track) {
      ++ordinal;
      return false;
    }
    track = e.track;
    ordinal = 0;
    return true;
  }
};

// The two soonest ticks of events in two different tracks.
struct Soonest {
  struct Event {
    std::int64_t tick = never;
    std::int32_t track = -1;
  };
  Event first, second;  // first: the soonest; second: the soonest in another track than first's

  void take(std::int64_t tick, std::int32_t track) {
    if (track == first.track) {
      first.tick = std::min(first.tick, tick);
    } else if (tick < first.tick) {
      second = first;
      first = {tick, track};
    } else if (tick < second.tick) {
      second = {tick, track};
    }
  }
  void take(const Soonest& other) {
    take(other.first.tick, other.first.track);
    take(other.second.tick, other.second.track);
  }
  std::int64_t outside(std::int32_t track) const { return first.track != track ? first.tick : second.tick; }
};

// The latest tempo event, by tick and then by its place in the file.
struct LatestTempo {
  std::int64_t tick = -1;
  std::uint64_t order = 0;
  std::int64_t tempo = defaultTempo;
  void take(const LatestTempo& other) {
    if (other.tick > tick || (other.tick == tick && other.order > order)) *this = other;
  }
};

struct Reset {
  std::int32_t track;
  std::int64_t ordinal;
  std::int64_t tick;
};

// The first read: the resets, up to the plan's capacity, and whether one
// comes before the first channel message.
std::vector<Reset> findResets(InputStream& in, bool addReset, std::int16_t gapMs, bool withGm2,
                              ResetPlan& plan) {
  std::vector<Reset> resets;
  if (gapMs > 0) resets.reserve(ResetPlan::capacity);
  bool channelSeen = false, resetFirst = false;
  SongReader reader(in, SongReader::FromTracks{});
  TrackPlace place;
  SongEvent e;
  while (reader.next(e)) {
    place.step(e);
    if (e.status < 0xF0) {
      channelSeen = true;
      if (gapMs <= 0) break;  // for --add-reset alone, the first channel message is enough
    } else if (isReset(e, withGm2)) {
      if (!channelSeen) resetFirst = true;
      if (gapMs > 0 && resets.size() < ResetPlan::capacity)
        resets.push_back({e.track, place.ordinal, e.tick});
    }
  }
  plan.addReset = addReset && channelSeen && !resetFirst;
  if (plan.addReset && gapMs > 0) {
    if (resets.size() == ResetPlan::capacity) resets.pop_back();
    resets.insert(resets.begin(), Reset{0, -1, 0});
  }
  return resets;
}

// The second read: how soon the song goes on after each reset, and the
// tempo at its tick; then the ticks each one moves the song by.
void planGaps(InputStream& in, const std::vector<Reset>& resets, int division, std::int16_t gapMs,
              ResetPlan& plan) {
  const std::size_t n = resets.size();
  std::vector<std::uint32_t> byTick(n);
  std::iota(byTick.begin(), byTick.end(), 0);
  std::stable_sort(byTick.begin(), byTick.end(),
                   [&resets](std::uint32_t a, std::uint32_t b) { return resets[a].tick < resets[b].tick; });
  std::vector<std::int64_t> ticks(n);
  for (std::size_t i = 0; i < n; ++i) ticks[i] = resets[byTick[i]].tick;
  std::vector<Soonest> soonest(n);
  std::vector<LatestTempo> tempo(n);
  std::vector<std::int64_t> ownNext(n, never);  // by file order

  SongReader reader(in, SongReader::FromTracks{});
  TrackPlace place;
  std::size_t next = 0;     // the next reset in file order
  std::size_t waiting = n;  // the reset of this track waiting for the song to go on; n: none
  std::uint64_t order = 0;
  SongEvent e;
  while (reader.next(e)) {
    ++order;
    if (place.step(e)) {
      waiting = n;
      if (next < n && resets[next].track == e.track && resets[next].ordinal < 0) waiting = next++;
    }
    const bool meta = isMeta(e);
    if (waiting < n && (!meta || e.tick > resets[waiting].tick)) {
      ownNext[waiting] = e.tick;
      waiting = n;
    }
    const auto reached =
        static_cast<std::size_t>((meta ? std::lower_bound(ticks.begin(), ticks.end(), e.tick)
                                       : std::upper_bound(ticks.begin(), ticks.end(), e.tick)) -
                                 ticks.begin());
    if (reached > 0) soonest[reached - 1].take(e.tick, e.track);
    if (meta && e.data1 == metaTempo && e.bodyLength == 3) {
      const auto at =
          static_cast<std::size_t>(std::lower_bound(ticks.begin(), ticks.end(), e.tick) - ticks.begin());
      if (at < n) {
        const std::int64_t value = (std::int64_t{e.body[0]} << 16) | (e.body[1] << 8) | e.body[2];
        tempo[at].take({e.tick, order, value});
      }
    }
    if (next < n && resets[next].track == e.track && resets[next].ordinal == place.ordinal) waiting = next++;
  }
  for (std::size_t i = n; i-- > 1;) soonest[i - 1].take(soonest[i]);
  for (std::size_t i = 1; i < n; ++i) tempo[i].take(tempo[i - 1]);

  std::vector<std::uint32_t> slotOf(n);
  for (std::size_t i = 0; i < n; ++i) slotOf[byTick[i]] = static_cast<std::uint32_t>(i);
  for (std::size_t r = 0; r < n; ++r) {
    const Reset& reset = resets[r];
    const std::size_t slot = slotOf[r];
    const std::int64_t after = std::min(ownNext[r], soonest[slot].outside(reset.track));
    if (after == never) continue;  // nothing follows it
    const std::uint32_t gap = ticksOf(gapMs, tempo[slot].tempo, division);
    const std::int64_t left = after - reset.tick;
    if (left < gap) {
      plan.shifts.push_back({reset.track, reset.ordinal, static_cast<std::uint64_t>(reset.tick),
                             static_cast<std::uint32_t>(gap - left)});
    }
  }
}

}  // namespace

ResetPlan planResets(InputStream& in, int division, bool addReset, std::int16_t gapMs, bool withGm2) {
  ResetPlan plan;
  if (!addReset && gapMs <= 0) return plan;
  const std::uint64_t start = in.position();
  const std::vector<Reset> resets = findResets(in, addReset, gapMs, withGm2, plan);
  if (gapMs > 0 && !resets.empty()) {
    in.seek(start);
    plan.shifts.reserve(ResetPlan::capacity);
    planGaps(in, resets, division, gapMs, plan);
  }
  in.seek(start);
  return plan;
}

ResetShifter::ResetShifter(const ResetPlan& plan) : shifts_(plan.shifts) {
  const std::size_t n = shifts_.size();
  byTick_.resize(n);
  std::iota(byTick_.begin(), byTick_.end(), 0);
  std::stable_sort(byTick_.begin(), byTick_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return shifts_[a].tick < shifts_[b].tick; });
  sumBefore_.resize(n + 1, 0);
  placeOf_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    sumBefore_[i + 1] = sumBefore_[i] + shifts_[byTick_[i]].ticks;
    placeOf_[byTick_[i]] = static_cast<std::uint32_t>(i);
  }
}

void ResetShifter::startTrack(std::int64_t track) {
  track_ = track;
  tick_ = 0;
  ordinal_ = -1;
  passed_ = 0;
  auto byTrack = [](const ResetShift& s, std::int64_t t) { return s.track < t; };
  own_ = static_cast<std::size_t>(std::lower_bound(shifts_.begin(), shifts_.end(), track, byTrack) -
                                  shifts_.begin());
  ownEnd_ = own_;
  while (ownEnd_ < shifts_.size() && shifts_[ownEnd_].track == track) ++ownEnd_;
  ownNext_ = ownPassed_ = own_;
  pending_ = nullptr;
  if (ownNext_ < ownEnd_ && shifts_[ownNext_].ordinal < 0) pending_ = &shifts_[ownNext_++];
}

std::uint32_t ResetShifter::shiftFor(std::int64_t track, std::int32_t delta, bool meta) {
  if (track != track_) startTrack(track);
  tick_ += static_cast<std::uint64_t>(delta);
  ++ordinal_;
  std::uint64_t ticks = 0;
  // The reset of this track that the last events left waiting.
  if (pending_ != nullptr && (!meta || tick_ > pending_->tick)) {
    ticks += pending_->ticks;
    pending_ = nullptr;
  }
  // The resets of the other tracks whose tick this event reaches first.
  auto reaches = [this, meta](std::uint64_t tick) { return meta ? tick < tick_ : tick <= tick_; };
  if (passed_ < byTick_.size() && reaches(shifts_[byTick_[passed_]].tick)) {
    const auto reached =
        std::partition_point(byTick_.begin() + static_cast<std::ptrdiff_t>(passed_), byTick_.end(),
                             [&](std::uint32_t i) { return reaches(shifts_[i].tick); });
    const auto bound = static_cast<std::size_t>(reached - byTick_.begin());
    ticks += sumBefore_[bound] - sumBefore_[passed_];
    while (ownPassed_ < ownEnd_ && placeOf_[ownPassed_] < bound) ticks -= shifts_[ownPassed_++].ticks;
    passed_ = bound;
  }
  // This event is a reset of the plan: it waits for the next.
  if (ownNext_ < ownEnd_ && shifts_[ownNext_].ordinal == ordinal_) pending_ = &shifts_[ownNext_++];
  if (ticks == 0) return 0;
  ++shiftsMade_;
  ticksAdded_ += ticks;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(ticks, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace tonewarp
