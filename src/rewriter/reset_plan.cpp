// src/rewriter/reset_plan.cpp
//
// The read follows the events as the event loop reads them (delta times of
// at most four bytes, running status, also across meta and exclusive events,
// one length byte after an end-of-track event, the next track header right
// after it or after chunks that are no track), so that the events it counts
// in a track are the ones the conversion counts there.
#include "rewriter/reset_plan.h"

#include <algorithm>
#include <array>
#include <functional>

#include "mapping/module_rules.h"

namespace tonewarp {

namespace {

constexpr std::int64_t defaultTempo = 500000;  // microseconds per quarter note

enum class EventKind { channel, reset, tempo, other };

struct WalkedEvent {
  EventKind kind;
  std::int64_t track, ordinal;
  std::uint64_t tick;
  std::int64_t tempo;  // of a tempo event
};

// A delta time or length: at most four bytes; -1 when the input ends in it.
std::int64_t readQuantity(InputStream& in, int first) {
  std::int64_t value = 0;
  int b = first;
  for (int i = 0; i < 4; ++i) {
    if (b < 0) return -1;
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return value;
    if (i < 3) b = in.getByte();
  }
  return value;
}

bool skip(InputStream& in, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    if (in.getByte() < 0) return false;
  }
  return true;
}

// Whether an exclusive body begins with one of the resets the converter
// recognises (and writes the destination's in place of).
bool isReset(const std::array<int, 10>& body, int length) {
  auto begins = [&](const auto& reset) {
    if (length < static_cast<int>(reset.size())) return false;
    return std::equal(reset.begin(), reset.end(), body.begin());
  };
  return begins(gsResetBody) || begins(gsModel1ResetBody) || begins(xgSystemOnBody) || begins(gmSystemOnBody);
}

// Passes over the chunks up to the next track chunk and its header, as
// copyTrackHeader copies them through: false when no track follows (bytes
// with no chunk ID, a second header chunk, the end of the input).
bool toTrack(InputStream& in) {
  for (;;) {
    std::array<int, 8> header{};
    for (int& b : header) {
      b = in.getByte();
      if (b < 0) return false;
    }
    if (header[0] == 'M' && header[1] == 'T' && header[2] == 'r' && header[3] == 'k') return true;
    const bool chunkId =
        std::all_of(header.begin(), header.begin() + 4, [](int b) { return b >= 0x20 && b <= 0x7E; });
    if (!chunkId || (header[0] == 'M' && header[1] == 'T' && header[2] == 'h' && header[3] == 'd'))
      return false;
    const std::int64_t length =
        (std::int64_t{header[4]} << 24) | (header[5] << 16) | (header[6] << 8) | header[7];
    if (!skipBytes(in, static_cast<std::uint64_t>(length))) return false;
  }
}

// Every event of every track, in file order, until `visit` says stop or the
// tracks end.
void walkTracks(InputStream& in, const std::function<bool(const WalkedEvent&)>& visit) {
  for (std::int64_t track = 0;; ++track) {
    if (!toTrack(in)) return;
    std::uint64_t tick = 0;
    int previous = 0xF1;
    int lastChannel = 0;
    for (std::int64_t ordinal = 0;; ++ordinal) {
      const std::int64_t delta = readQuantity(in, in.getByte());
      if (delta < 0) return;
      tick += static_cast<std::uint64_t>(delta);
      int status = in.getByte();
      if (status < 0) return;
      int data1 = status;
      if (status < 0x80) {
        const bool afterMeta = previous == 0xF0 || previous == 0xF7 || previous == 0xFF;
        status = afterMeta && lastChannel != 0 ? lastChannel : previous;
      } else {
        data1 = in.getByte();
        if (data1 < 0) return;
      }
      previous = status;
      WalkedEvent event{EventKind::other, track, ordinal, tick, 0};
      if (status < 0xF0) {
        lastChannel = status;
        event.kind = EventKind::channel;
        if ((status >> 4) != 0xC && (status >> 4) != 0xD && in.getByte() < 0) return;
      } else if (status == 0xF0 || status == 0xF7) {
        const std::int64_t length = readQuantity(in, data1);
        if (length < 0) return;
        std::array<int, 10> body{};
        const int kept = static_cast<int>(std::min<std::int64_t>(length, body.size()));
        for (int i = 0; i < kept; ++i) body[static_cast<std::size_t>(i)] = in.getByte();
        if (!skip(in, length - kept)) return;
        if (isReset(body, kept)) event.kind = EventKind::reset;
      } else if (status == 0xFF) {
        const int lengthByte = in.getByte();
        if (data1 == 0x2F) {  // end of track: its one length byte, then the next track
          if (lengthByte < 0 || !visit(event)) return;
          break;
        }
        if (data1 == 0x51 && lengthByte == 3) {
          std::int64_t tempo = 0;
          for (int i = 0; i < 3; ++i) tempo = (tempo << 8) | (in.getByte() & 0xFF);
          event.kind = EventKind::tempo;
          event.tempo = tempo;
        } else {
          const std::int64_t length = readQuantity(in, lengthByte);
          if (length < 0 || !skip(in, length)) return;
        }
      }
      if (!visit(event)) return;
    }
  }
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

}  // namespace

ResetPlan planResets(InputStream& in, int division, bool addReset, std::int16_t gapMs) {
  ResetPlan plan;
  if (!addReset && gapMs <= 0) return plan;
  const std::uint64_t start = in.position();

  // First read: the resets, the tempo events, and whether a reset comes
  // before the first channel message.
  bool channelSeen = false, resetFirst = false;
  std::vector<ResetShift> resets;
  std::vector<std::pair<std::uint64_t, std::int64_t>> tempos;  // tick, tempo
  walkTracks(in, [&](const WalkedEvent& e) {
    if (e.kind == EventKind::channel) channelSeen = true;
    if (e.kind == EventKind::reset) {
      if (!channelSeen) resetFirst = true;
      resets.push_back({e.track, e.ordinal, e.tick, 0});
    }
    if (e.kind == EventKind::tempo) tempos.emplace_back(e.tick, e.tempo);
    return gapMs > 0 || !channelSeen;  // for --add-reset alone, the first channel message is enough
  });
  plan.addReset = addReset && channelSeen && !resetFirst;
  if (plan.addReset) resets.insert(resets.begin(), ResetShift{0, -1, 0, 0});

  if (gapMs > 0 && !resets.empty()) {
    // Second read: how soon after each reset the song goes on, in any track
    // (in the reset's own track, after it; elsewhere, from its tick on).
    std::vector<std::uint64_t> soonest(resets.size(), ~std::uint64_t{0});
    in.seek(start);
    walkTracks(in, [&](const WalkedEvent& e) {
      for (std::size_t i = 0; i < resets.size(); ++i) {
        const ResetShift& r = resets[i];
        const bool after = e.track == r.track ? e.ordinal > r.ordinal : e.tick >= r.tick;
        if (after) soonest[i] = std::min(soonest[i], e.tick - r.tick);
      }
      return true;
    });
    std::sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < resets.size(); ++i) {
      ResetShift& r = resets[i];
      std::int64_t tempo = defaultTempo;
      for (const auto& [tick, value] : tempos) {
        if (tick > r.tick) break;
        tempo = value;
      }
      const std::uint32_t gap = ticksOf(gapMs, tempo, division);
      if (soonest[i] < gap) r.ticks = static_cast<std::uint32_t>(gap - soonest[i]);
    }
    for (const ResetShift& r : resets) {
      if (r.ticks != 0) plan.shifts.push_back(r);
    }
  }
  in.seek(start);
  return plan;
}

std::uint32_t ResetShifter::shiftFor(std::int64_t track, std::int32_t delta) {
  if (track != track_) {
    track_ = track;
    tick_ = 0;
    ordinal_ = -1;
    std::fill(applied_.begin(), applied_.end(), false);
  }
  tick_ += static_cast<std::uint64_t>(delta);
  ++ordinal_;
  std::uint32_t ticks = 0;
  for (std::size_t i = 0; i < plan_.shifts.size(); ++i) {
    const ResetShift& r = plan_.shifts[i];
    if (applied_[i]) continue;
    const bool after = track == r.track ? ordinal_ > r.ordinal : tick_ >= r.tick;
    if (!after) continue;
    applied_[i] = true;
    ticks += r.ticks;
  }
  if (ticks != 0) {
    ++shiftsMade_;
    ticksAdded_ += ticks;
  }
  return ticks;
}

}  // namespace tonewarp
