// tests/fuzz/plain_path_fuzz.cpp
// The event loop's plain path against the handlers: a conversion case (the
// layout of fuzz_support.h, the corpus of convert_file_fuzz) is converted with
// the plain path and without it (the latter recording a report, which the
// bytes written never depend on), and both must give the same result code,
// the same output bytes, the same template, the same progress text and the
// same families of the song's resets.
// A case that asks for --add-reset or --reset-gap is converted a third time
// without them, and for a valid song the two outputs must hold the same
// events in the same
// order but for the reset added at the start, each track's events moved by
// no less than the one before it, and each track moved by the end as far as
// a plain reading of the rules says (every reset against every event, with
// no cursor, slot or sum): the plan and the shifter against the event loop
// they change. All run in memory: the settings text, the SMF, the outputs
// and the templates never reach the disk.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "case_request.h"
#include "fuzz_support.h"
#include "mapping/conversion_report.h"
#include "mapping/module_rules.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/reset_messages.h"
#include "rewriter/reset_plan.h"
#include "rewriter/song_reader.h"

using namespace tonewarp;

namespace {

struct Outcome {
  ConvertResult result;
  fuzz::Bytes output;
  std::string templ;
  std::string progress;
  ConversionReport report;
  bool withGm2 = false;  // GM2 System On is a reset under the case's settings
};

// `resetOptions` false: without --add-reset and --reset-gap, whatever the case asks.
Outcome convert(const fuzz::ConversionCase& c, const fuzz::Bytes& smf, bool plainPath,
                bool resetOptions = true) {
  auto state = std::make_unique<ConverterState>();
  Outcome got;
  fuzz::CaseRequest made(c, smf, "plain",
                         [&got](int percent) { got.progress += std::to_string(percent) + " "; });
  made.request.plainPath = plainPath;
  // The families of the song's resets, on half the cases (any bit of the
  // case would do): the plain path passes messages by that a conversion
  // without it looks at.
  made.request.resetFamilies = (c.flags & fuzz::caseFlag::keepMacBinary) != 0;
  if (!resetOptions) {
    made.request.options.addReset = false;
    made.request.options.resetGapMs = 0;
  }
  // The handlers' conversion records a report, which makes every part
  // set-up anew (none is written again from one kept): a report changes no
  // byte written.
  if (!plainPath) made.request.report = &got.report;
  got.result = convertFile(*state, made.request);
  got.output = std::move(made.output);
  got.templ = std::move(made.templateText);
  const SettingsCache::Entry& load = made.settingsLoad();
  if (load.result == LoadResult::loaded)
    got.withGm2 = recognisesGm2Reset(load.tables->source, load.tables->destination);
  return got;
}

// ---- --add-reset and --reset-gap, read plainly ----

constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

struct ReadEvent {
  std::int32_t track;
  std::int64_t ordinal, tick;
  std::uint8_t status, data1, data2;
  fuzz::Bytes body;
};

std::vector<ReadEvent> eventsOf(const fuzz::Bytes& file) {
  std::vector<ReadEvent> events;
  SongReader reader(file);
  SongEvent e;
  std::int32_t track = -1;
  std::int64_t ordinal = 0;
  while (reader.next(e)) {
    ordinal = e.track == track ? ordinal + 1 : 0;
    track = e.track;
    events.push_back({e.track, ordinal, e.tick, e.status, e.data1, e.data2, {e.body.begin(), e.body.end()}});
  }
  return events;
}

std::uint32_t ticksOf(int ms, std::int64_t tempo, int division) {
  std::int64_t ticks = 0;
  if ((division & 0x8000) != 0) {
    const std::int64_t frames = -static_cast<std::int8_t>(division >> 8);
    ticks = (ms * frames * (division & 0xFF) + 999) / 1000;
  } else {
    if (tempo <= 0) tempo = 500000;
    ticks = (std::int64_t{ms} * 1000 * (division & 0x7FFF) + tempo - 1) / tempo;
  }
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ticks, 0, 0x0FFFFFFF / 2));
}

// How far each track moves by its end, and whether a reset is added, by the
// rules of reset_plan.h read one by one.
struct Expected {
  bool added = false;
  std::vector<std::int64_t> moved;  // per track
};

Expected expectedMoves(const std::vector<ReadEvent>& in, const fuzz::ConversionCase& c, bool withGm2,
                       int division, std::int32_t tracks) {
  Expected expected;
  expected.moved.assign(static_cast<std::size_t>(tracks), 0);
  struct Reset {
    std::int32_t track;
    std::int64_t ordinal, tick;
  };
  std::vector<Reset> resets;
  bool channelSeen = false, resetFirst = false;
  for (const ReadEvent& e : in) {
    const bool reset = (e.status == 0xF0 || e.status == 0xF7) &&
                       recogniseReset(e.body.data(), static_cast<std::int32_t>(e.body.size()), withGm2).found;
    if (e.status < 0xF0) channelSeen = true;
    if (reset && !channelSeen) resetFirst = true;
    if (reset) resets.push_back({e.track, e.ordinal, e.tick});
  }
  expected.added = c.addReset && channelSeen && !resetFirst;
  if (c.resetGapMs <= 0) return expected;
  if (expected.added) resets.insert(resets.begin(), Reset{0, -1, 0});
  if (resets.size() > ResetPlan::capacity) resets.resize(ResetPlan::capacity);
  for (const Reset& r : resets) {
    auto after = [&r](const ReadEvent& e) {
      const bool meta = e.status == 0xFF;
      if (e.track == r.track) return e.ordinal > r.ordinal && (!meta || e.tick > r.tick);
      return meta ? e.tick > r.tick : e.tick >= r.tick;
    };
    std::int64_t soonest = never, tempo = 500000, tempoTick = -1;
    for (const ReadEvent& e : in) {
      if (after(e)) soonest = std::min(soonest, e.tick);
      if (e.status == 0xFF && e.data1 == 0x51 && e.body.size() == 3 && e.tick <= r.tick &&
          e.tick >= tempoTick) {
        tempo = (std::int64_t{e.body[0]} << 16) | (e.body[1] << 8) | e.body[2];
        tempoTick = e.tick;
      }
    }
    if (soonest == never) continue;
    const std::int64_t gap = ticksOf(c.resetGapMs, tempo, division);
    if (soonest - r.tick >= gap) continue;
    for (std::int32_t t = 0; t < tracks; ++t) {
      const bool moves =
          std::any_of(in.begin(), in.end(), [&](const ReadEvent& e) { return e.track == t && after(e); });
      if (moves) expected.moved[static_cast<std::size_t>(t)] += gap - (soonest - r.tick);
    }
  }
  return expected;
}

void checkResetOptions(const fuzz::ConversionCase& c, const fuzz::Bytes& smf, const Outcome& with) {
  if (c.resetGapMs <= 0 && !c.addReset) return;
  if ((c.flags & fuzz::caseFlag::perTrack) != 0) return;  // the first track's settings plan for all
  const Outcome without = convert(c, smf, false, false);
  if (with.result.code != without.result.code) fuzz::propertyFailed("the reset options change the result");
  if (!isConverted(with.result.code) || with.result.cutTrack != ConvertResult::noCutTrack) return;
  // Events are compared as a reader finds them: in files that a reader and
  // the converter take apart the same way (a broken input, or an [EXCLUSIVE]
  // rule, can make an output that reads otherwise than it was written).
  if (!fuzz::checkSmf(smf, true).valid || !fuzz::checkSmf(with.output, true).valid ||
      !fuzz::checkSmf(without.output, true).valid) {
    return;
  }
  const std::vector<ReadEvent> in = eventsOf(smf);
  std::vector<ReadEvent> a = eventsOf(with.output);
  const std::vector<ReadEvent> b = eventsOf(without.output);
  SongReader header(smf);
  std::int32_t tracks = 0;
  for (const ReadEvent& e : b) tracks = std::max(tracks, e.track + 1);
  const Expected expected = expectedMoves(in, c, with.withGm2, header.division(), tracks);
  if (with.report.resetAdded != expected.added)
    fuzz::propertyFailed("a reset added, or none, against the rules");
  if (with.report.resetAdded) {
    // The destination's reset (GS: with the messages that follow it), first in the first track at tick 0.
    const std::size_t added = a.size() > b.size() ? a.size() - b.size() : 0;
    for (std::size_t i = 0; i < added; ++i) {
      if (a[i].track != 0 || a[i].tick != 0 || a[i].status != 0xF0)
        fuzz::propertyFailed("no reset added first");
    }
    if (added == 0) fuzz::propertyFailed("no reset added first");
    a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(added));
  }
  if (a.size() != b.size()) fuzz::propertyFailed("the reset options change the events");
  std::vector<std::int64_t> moved(static_cast<std::size_t>(tracks), 0);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ReadEvent &x = a[i], &y = b[i];
    if (x.track != y.track || x.status != y.status || x.data1 != y.data1 || x.data2 != y.data2 ||
        x.body != y.body)
      fuzz::propertyFailed("the reset options change an event", "event " + std::to_string(i));
    const bool first = i == 0 || a[i - 1].track != x.track;
    if (x.tick - (first ? 0 : a[i - 1].tick) >= 0x0FFFFFFF) return;  // a delta time at its limit
    const std::int64_t by = x.tick - y.tick;
    std::int64_t& track = moved[static_cast<std::size_t>(x.track)];
    if (by < track) fuzz::propertyFailed("an event moved back");
    total += by - track;
    track = by;
  }
  if (moved != expected.moved) {
    std::string detail;
    for (std::int32_t t = 0; t < tracks; ++t)
      detail += std::to_string(moved[static_cast<std::size_t>(t)]) + "/" +
                std::to_string(expected.moved[static_cast<std::size_t>(t)]) + " ";
    fuzz::propertyFailed("a track moved another distance than the rules give", detail);
  }
  if (static_cast<std::uint64_t>(total) != with.report.resetGapTicks)
    fuzz::propertyFailed("the report counts other ticks than were added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ConversionCase c = fuzz::splitCase(data, size);
  const fuzz::Bytes smf = fuzz::smfOfCase(c);

  const Outcome plain = convert(c, smf, true);
  const Outcome general = convert(c, smf, false);
  if (plain.result.code != general.result.code) {
    fuzz::propertyFailed("the result differs", std::to_string(static_cast<int>(plain.result.code)) +
                                                   " with, " +
                                                   std::to_string(static_cast<int>(general.result.code)) +
                                                   " without the plain path");
  }
  if (plain.output != general.output) {
    std::size_t at = 0;
    while (at < plain.output.size() && at < general.output.size() && plain.output[at] == general.output[at])
      ++at;
    fuzz::propertyFailed("the output differs", "from byte " + std::to_string(at) + " of " +
                                                   std::to_string(plain.output.size()) + " with, " +
                                                   std::to_string(general.output.size()) + " without");
  }
  if (plain.result.resetFamilies != general.result.resetFamilies)
    fuzz::propertyFailed("the reset families differ", std::to_string(plain.result.resetFamilies) + " with, " +
                                                          std::to_string(general.result.resetFamilies) +
                                                          " without the plain path");
  if (plain.templ != general.templ) fuzz::propertyFailed("the template differs");
  if (plain.progress != general.progress) fuzz::propertyFailed("the progress text differs");
  checkResetOptions(c, smf, general);
  return 0;
}
