// src/rewriter/module_detection.cpp
#include "rewriter/module_detection.h"

#include <algorithm>
#include <array>

namespace tonewarp {

namespace {

// Works out a song's module family in one pass over its events. detectWith pulls events from the
// reader, keeps one Seen slot per message kind and hands tempo events to the tempo map; after the
// last event it turns the slots into the evidence list, with times in seconds, and sorts it.
// decide then tallies that list by family and strength and goes through its rules in order, ending
// in settle at the first that applies. Findings are indexes into the evidence list, so the sort
// has to come before decide and the list must keep its order afterwards.
constexpr std::uint8_t metaTempo = 0x51;
constexpr std::uint8_t ccBankSelectMsb = 0x00;

// The first occurrence of a kind and its count, as the pass finds them.
struct Seen {
  std::uint32_t count = 0;
  std::uint32_t order = 0;  // the event's number in the pass: ties in time keep file order
  std::int32_t track = 0;
  std::int64_t tick = 0;
  std::uint8_t channel = noChannel;
  std::uint8_t value = 0;
};

void note(Seen& seen, const SongEvent& event, std::uint32_t order, std::uint8_t channel, std::uint8_t value) {
  // Every call counts, but only the first records a place: the count is tested before it goes up.
  // "First" is in the order the reader hands the events over.
  if (seen.count++ != 0) return;
  seen.order = order;
  seen.track = event.track;
  seen.tick = event.tick;
  seen.channel = channel;
  seen.value = value;
}

// What each family has, by strength: how many messages, and its first
// evidence of that strength (an index into the sorted list).
struct Tally {
  std::uint32_t reset = 0, part = 0, bank = 0;
  int firstReset = FamilyFinding::noEvidence, firstPart = FamilyFinding::noEvidence,
      firstBank = FamilyFinding::noEvidence;
};
using Tallies = std::array<Tally, moduleFamilyCount>;

Tallies tally(const std::vector<Evidence>& evidence) {
  Tallies tallies{};
  for (std::size_t i = 0; i < evidence.size(); ++i) {
    const Evidence& e = evidence[i];
    Tally& t = tallies[static_cast<std::size_t>(e.family())];
    const int index = static_cast<int>(i);
    switch (e.strength()) {
      case EvidenceStrength::reset:
        t.reset += e.count;
        // The list is sorted by now, so the first index met is the family's earliest evidence of
        // this strength. With gsRhythmPart at index 2 (4 times) and gsPart at index 5 (10 times),
        // GS ends with part 14 and firstPart 2.
        if (t.firstReset == FamilyFinding::noEvidence) t.firstReset = index;
        break;
      case EvidenceStrength::part:
        t.part += e.count;
        if (t.firstPart == FamilyFinding::noEvidence) t.firstPart = index;
        break;
      case EvidenceStrength::bank:
        t.bank += e.count;
        if (t.firstBank == FamilyFinding::noEvidence) t.firstBank = index;
        break;
      case EvidenceStrength::none:
        break;
    }
  }
  return tallies;
}

// The families whose own reset is the most specific kind of message.
constexpr std::array<ModuleFamily, 4> moduleFamilies = {ModuleFamily::gs, ModuleFamily::xg,
                                                        ModuleFamily::korg, ModuleFamily::maker41Model16};
// The families that have part messages.
constexpr std::array<ModuleFamily, 3> partFamilies = {ModuleFamily::gs, ModuleFamily::xg, ModuleFamily::korg};
// The families that bank numbers hint at.
constexpr std::array<ModuleFamily, 4> bankFamilies = {ModuleFamily::gs, ModuleFamily::korg, ModuleFamily::xg,
                                                      ModuleFamily::gm2};

// The findings of `families` at one strength (`first` picks the evidence),
// in the order of that evidence.
template <std::size_t N, typename Pick>
std::vector<FamilyFinding> findingsOf(const std::array<ModuleFamily, N>& families, const Tallies& tallies,
                                      Pick first) {
  std::vector<FamilyFinding> found;
  for (const ModuleFamily family : families) {
    const int evidence = first(tallies[static_cast<std::size_t>(family)]);
    if (evidence != FamilyFinding::noEvidence) found.push_back({family, evidence});
  }
  // An evidence entry belongs to one family, so no two indexes are equal and the order in
  // `families` has no effect on the result.
  std::sort(found.begin(), found.end(),
            [](const FamilyFinding& a, const FamilyFinding& b) { return a.evidence < b.evidence; });
  return found;
}

void settle(ModuleDetection& detection, std::vector<FamilyFinding> findings) {
  // Size and front are read before the move empties the list. Callers pass at least one finding;
  // an empty list would come out as mixed.
  detection.family = findings.size() == 1 ? findings.front().family : ModuleFamily::mixed;
  detection.findings = std::move(findings);
}

void decide(ModuleDetection& detection) {
  const Tallies tallies = tally(detection.evidence);
  auto of = [&tallies](ModuleFamily family) -> const Tally& {
    return tallies[static_cast<std::size_t>(family)];
  };
  const auto reset = [](const Tally& t) { return t.firstReset; };
  const auto part = [](const Tally& t) { return t.firstPart; };
  const auto bank = [](const Tally& t) { return t.firstBank; };

  // 1. The most specific resets.
  std::vector<FamilyFinding> resets = findingsOf(moduleFamilies, tallies, reset);
  // GM2 is kept out of moduleFamilies and added here only when that list found nothing: inside it,
  // GM2 System On with a GS reset would come out as mixed instead of GS.
  if (resets.empty() && of(ModuleFamily::gm2).reset > 0) {
    resets.push_back({ModuleFamily::gm2, of(ModuleFamily::gm2).firstReset});
  }
  if (resets.size() > 1) return settle(detection, std::move(resets));

  // 2. One family's reset against the part messages of the others.
  if (resets.size() == 1) {
    // Refers into tallies, not into resets, so it stays valid when resets is moved from below.
    const Tally& own = of(resets.front().family);
    const std::uint32_t support = own.part + own.bank;
    std::vector<FamilyFinding> conflict = std::move(resets);
    for (const FamilyFinding& other : findingsOf(partFamilies, tallies, part)) {
      // A tie goes to the reset: XG with 3 part messages and 1 bank number has support 4, so 4 GS
      // part messages leave it XG and 5 make it mixed. Each rival is weighed alone, not by their
      // sum.
      if (other.family != conflict.front().family && of(other.family).part > support)
        conflict.push_back(other);
    }
    return settle(detection, std::move(conflict));
  }

  // 3. Part messages, after GM System On or without any reset.
  std::vector<FamilyFinding> parts = findingsOf(partFamilies, tallies, part);
  if (!parts.empty()) return settle(detection, std::move(parts));

  // 4. GM System On alone.
  const Tally& gm = of(ModuleFamily::gm);
  if (gm.reset > 0) return settle(detection, {{ModuleFamily::gm, gm.firstReset}});

  // 5. Bank numbers; 6. nothing.
  std::vector<FamilyFinding> banks = findingsOf(bankFamilies, tallies, bank);
  if (!banks.empty()) return settle(detection, std::move(banks));
  settle(detection, {{ModuleFamily::gm, FamilyFinding::noEvidence}});
}

ModuleDetection detectWith(SongReader& reader) {
  ModuleDetection detection;
  detection.shape = reader.shape();
  if (reader.shape() == SongShape::notMidi) {
    detection.family = ModuleFamily::unknown;
    return detection;
  }
  detection.format = reader.format();
  TempoMap tempo(reader.format(), reader.division());

  std::array<Seen, messageKindCount> seen{};
  SongEvent event;
  std::uint32_t order = 0;
  while (reader.next(event)) {
    ++order;
    const std::uint8_t status = event.status;
    if ((status & 0xF0) == 0xB0) {
      MessageKind kind;
      // kind is set only when bankMessageKind returns true, so it must not be used outside this
      // test. MSB 0 hints at no family and is not counted.
      if (event.data1 == ccBankSelectMsb && bankMessageKind(event.data2, kind)) {
        note(seen[static_cast<std::size_t>(kind)], event, order, status & 0x0F, event.data2);
      }
    } else if (status == 0xF0 || status == 0xF7) {
      const ExclusiveMessage message = classifyExclusive(event.body);
      note(seen[static_cast<std::size_t>(message.kind)], event, order, message.channel, 0);
    } else if (status == 0xFF && event.data1 == metaTempo && event.body.size() == 3) {
      const std::span<const std::uint8_t> t = event.body;
      // Three bytes, highest first, in microseconds per quarter note: 07 A1 20 is 500000, or 120
      // beats a minute.
      tempo.add(event.track, event.tick, (static_cast<std::uint32_t>(t[0]) << 16) | (t[1] << 8) | t[2]);
    }
  }
  detection.tracks = reader.tracksRead();
  detection.cutTrack = reader.cutTrack();
  // Comes after the last add and before the first call of seconds below, because a tempo change
  // that affects a piece of evidence may stand in another track.
  tempo.finish();

  // Evidence has no field for the event's number, so it is kept here by kind for the sort's last
  // tie-break.
  std::array<std::uint32_t, messageKindCount> orderOf{};
  detection.evidence.reserve(messageKindCount);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const Seen& s = seen[k];
    const auto kind = static_cast<MessageKind>(k);
    if (s.count == 0 || messageInfo(kind).strength == EvidenceStrength::none) continue;
    orderOf[k] = s.order;
    detection.evidence.push_back(
        {kind, s.track, s.tick, tempo.seconds(s.track, s.tick), s.channel, s.value, s.count});
  }
  const bool perTrack = reader.format() == 2;
  std::sort(detection.evidence.begin(), detection.evidence.end(), [&](const Evidence& a, const Evidence& b) {
    // The tracks of a format 2 file are independent sequences, so ticks of different tracks cannot
    // be compared and the track goes first.
    if (perTrack && a.track != b.track) return a.track < b.track;
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.track != b.track) return a.track < b.track;
    // Reached only within one track and tick. An event counts for one kind at most, so these
    // numbers differ and the order is complete.
    return orderOf[static_cast<std::size_t>(a.kind)] < orderOf[static_cast<std::size_t>(b.kind)];
  });
  decide(detection);
  return detection;
}

}  // namespace

ModuleDetection detectModule(std::span<const std::uint8_t> song) {
  SongReader reader(song);
  return detectWith(reader);
}

ModuleDetection detectModule(const WholeFile& song) {
  InputStream stream;
  if (song.inMemory() != nullptr || !song.openStream(stream)) return detectModule(song.bytes());
  SongReader reader(stream);
  ModuleDetection detection = detectWith(reader);
  // A failed read may have left the detection with only part of the song, so it is dropped and the
  // work done again from the bytes.
  if (stream.readFailed()) return detectModule(song.bytes());
  return detection;
}

}  // namespace tonewarp
