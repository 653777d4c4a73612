// tests/fuzz/module_detection_fuzz.cpp
// The detection of a song's module family and the survey of the song, on
// arbitrary bytes taken as a whole file. Neither may crash or read outside
// the input (the sanitizers watch), and what they return must hold together:
// the family agrees with its findings (unknown only for a file that is no
// SMF, mixed with two or more families, one finding otherwise), every kind
// of evidence comes once with a count, in the order of the song, and every
// finding points at evidence of its own family. An SMF gives the same
// detection in an RMID envelope and after a MacBinary header, as the
// converter reads the same events from all three. The survey keeps within
// its capacities and counts every reset it lists. And the reading is the
// converter's: a conversion of the same bytes (in memory, under empty
// settings) fails exactly for the files that are no SMF, ends in the same cut
// track, and, on a file it reads to the end, replaces as many resets of each
// kind as the reader finds exclusive events that the converter's own reset
// test (reset_messages.h) takes for one, and as many as the detection counts
// exact resets of that kind: an inexact one is never replaced.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mapping/module_rules.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/module_detection.h"
#include "rewriter/reset_messages.h"
#include "rewriter/song_survey.h"
#include "rewriter/table_choice.h"

namespace {

using namespace tonewarp;

void checkDetection(const ModuleDetection& d) {
  if ((d.family == ModuleFamily::unknown) != (d.shape == SongShape::notMidi)) {
    fuzz::propertyFailed("unknown is the family of a file that is no SMF, and only of one");
  }
  if (d.family == ModuleFamily::unknown) {
    if (!d.findings.empty() || !d.evidence.empty())
      fuzz::propertyFailed("a file that is no SMF shows evidence");
    return;
  }
  if (d.family == ModuleFamily::mixed ? d.findings.size() < 2 : d.findings.size() != 1) {
    fuzz::propertyFailed("the findings do not fit the family",
                         std::string(familyCode(d.family)) + " with " + std::to_string(d.findings.size()));
  }
  if (d.family != ModuleFamily::mixed && d.findings.front().family != d.family) {
    fuzz::propertyFailed("the finding names another family");
  }
  std::vector<bool> seen(messageKindCount, false);
  for (std::size_t i = 0; i < d.evidence.size(); ++i) {
    const Evidence& e = d.evidence[i];
    if (seen[static_cast<std::size_t>(e.kind)]) fuzz::propertyFailed("a kind of evidence comes twice");
    seen[static_cast<std::size_t>(e.kind)] = true;
    if (e.count == 0 || e.strength() == EvidenceStrength::none) fuzz::propertyFailed("evidence of nothing");
    if (!std::isfinite(e.seconds) || e.seconds < 0 || e.tick < 0)
      fuzz::propertyFailed("a time before the song");
    if (e.track < 0 || e.track >= d.tracks) fuzz::propertyFailed("evidence in a track that was not read");
    if (i > 0 && d.format != 2 && d.evidence[i - 1].tick > e.tick)
      fuzz::propertyFailed("evidence out of order");
  }
  for (std::size_t i = 0; i < d.findings.size(); ++i) {
    const FamilyFinding& f = d.findings[i];
    for (std::size_t j = 0; j < i; ++j) {
      if (d.findings[j].family == f.family) fuzz::propertyFailed("a family is named twice");
    }
    if (f.evidence == FamilyFinding::noEvidence) {
      if (f.family != ModuleFamily::gm || d.findings.size() != 1)
        fuzz::propertyFailed("a finding without evidence");
      continue;
    }
    if (f.evidence < 0 || static_cast<std::size_t>(f.evidence) >= d.evidence.size() ||
        d.evidence[static_cast<std::size_t>(f.evidence)].family() != f.family) {
      fuzz::propertyFailed("a finding points at evidence of another family");
    }
  }
  if (d.cutTrack < SongReader::noCutTrack || d.cutTrack > d.tracks) fuzz::propertyFailed("the cut track");
}

bool sameDetection(const ModuleDetection& a, const ModuleDetection& b) {
  if (a.family != b.family || a.findings.size() != b.findings.size() ||
      a.evidence.size() != b.evidence.size() || a.tracks != b.tracks || a.cutTrack != b.cutTrack) {
    return false;
  }
  for (std::size_t i = 0; i < a.evidence.size(); ++i) {
    const Evidence &x = a.evidence[i], &y = b.evidence[i];
    if (x.kind != y.kind || x.count != y.count || x.track != y.track || x.tick != y.tick ||
        x.channel != y.channel) {
      return false;
    }
  }
  return true;
}

fuzz::Bytes littleEndian32(std::size_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 24)};
}

fuzz::Bytes inRmid(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes out = {'R', 'I', 'F', 'F'};
  const fuzz::Bytes riffSize = littleEndian32(4 + 8 + size + (size & 1));
  out.insert(out.end(), riffSize.begin(), riffSize.end());
  for (const char c : std::string("RMIDdata")) out.push_back(static_cast<std::uint8_t>(c));
  const fuzz::Bytes dataSize = littleEndian32(size);
  out.insert(out.end(), dataSize.begin(), dataSize.end());
  out.insert(out.end(), data, data + size);
  if (size % 2 != 0) out.push_back(0x00);
  return out;
}

void checkSurvey(const SongSurvey& survey) {
  for (const ChannelSurvey& channel : survey.channels) {
    if (channel.selections.size() > 256) fuzz::propertyFailed("a channel keeps too many selections");
    for (const SurveySelection& s : channel.selections) {
      if (s.count == 0) fuzz::propertyFailed("a selection never made");
    }
    if (!channel.used && (!channel.selections.empty() || channel.notes != 0)) {
      fuzz::propertyFailed("a channel without messages selects or plays");
    }
  }
  std::uint32_t resets = 0;
  for (int k = 0; k < messageKindCount; ++k) {
    if (isResetMessage(static_cast<MessageKind>(k))) {
      resets += survey.exclusive[static_cast<std::size_t>(k)];
    }
  }
  if (resets != survey.resetCount || survey.resets.size() > SongSurvey::resetCapacity ||
      survey.resets.size() != std::min<std::size_t>(survey.resetCount, SongSurvey::resetCapacity)) {
    fuzz::propertyFailed("the resets listed and counted differ");
  }
}

// Exclusive events that the converter's reset test takes for each of its
// resets, in ResetKind order (GM2 System On is none under empty settings).
std::array<std::uint64_t, resetKindCount> resetsRead(std::span<const std::uint8_t> file) {
  std::array<std::uint64_t, resetKindCount> counts{};
  SongReader reader(file);
  SongEvent event;
  while (reader.next(event)) {
    if (event.status != 0xF0 && event.status != 0xF7) continue;
    const RecognisedReset reset =
        recogniseReset(event.body.data(), static_cast<std::int32_t>(event.body.size()), false);
    if (reset.found) ++counts[static_cast<std::size_t>(reset.kind)];
  }
  return counts;
}

// The exact resets the detection counts, in ResetKind order.
std::array<std::uint64_t, resetKindCount> exactResetsDetected(const ModuleDetection& detection) {
  std::array<std::uint64_t, resetKindCount> counts{};
  for (const Evidence& e : detection.evidence) {
    switch (e.kind) {
      case MessageKind::gsReset:
        counts[static_cast<std::size_t>(ResetKind::gsReset)] = e.count;
        break;
      case MessageKind::gsModeSet:
        counts[static_cast<std::size_t>(ResetKind::gsModel1Reset)] = e.count;
        break;
      case MessageKind::xgSystemOn:
        counts[static_cast<std::size_t>(ResetKind::xgSystemOn)] = e.count;
        break;
      case MessageKind::gmSystemOn:
        counts[static_cast<std::size_t>(ResetKind::gmSystemOn)] = e.count;
        break;
      default:
        break;
    }
  }
  return counts;
}

void checkAgainstConversion(std::span<const std::uint8_t> file, const ModuleDetection& detection) {
  const std::map<std::string, std::string, std::less<>> texts = {{"empty.cfg", ""}};
  const std::vector<std::uint8_t> input(file.begin(), file.end());
  std::vector<std::uint8_t> output;
  ConversionReport report;
  ConvertRequest request;
  request.inputName = "song.mid";
  request.settings.oneFile = "empty.cfg";
  request.settings.texts = &texts;
  request.inputBytes = &input;
  request.outputBytes = &output;
  request.report = &report;
  request.resetFamilies = true;
  auto state = std::make_unique<ConverterState>();
  const ConvertResult result = convertFile(*state, request);
  if (isFatal(result.code) != (detection.shape == SongShape::notMidi)) {
    fuzz::propertyFailed("the converter and the reader disagree on what is an SMF",
                         std::to_string(static_cast<int>(result.code)));
  }
  if (isFatal(result.code)) return;
  if (result.cutTrack != detection.cutTrack) {
    fuzz::propertyFailed("the converter and the reader end in different tracks",
                         std::to_string(result.cutTrack) + " and " + std::to_string(detection.cutTrack));
  }
  if (detection.cutTrack != SongReader::noCutTrack) return;
  // A named table's guard judges a song from its conversion alone.
  if (result.resetFamilies != resetFamilyBits(detection)) {
    fuzz::propertyFailed(
        "the converter and the reader find resets of other families",
        std::to_string(result.resetFamilies) + " and " + std::to_string(resetFamilyBits(detection)));
  }
  const std::array<std::uint64_t, resetKindCount> read = resetsRead(file);
  const std::array<std::uint64_t, resetKindCount> detected = exactResetsDetected(detection);
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (read[k] != report.resetsReplaced[k]) {
      fuzz::propertyFailed("the converter replaced another number of resets than the reader found",
                           "kind " + std::to_string(k) + ": " + std::to_string(report.resetsReplaced[k]) +
                               " and " + std::to_string(read[k]));
    }
    if (k != static_cast<std::size_t>(ResetKind::gm2SystemOn) && detected[k] != report.resetsReplaced[k]) {
      fuzz::propertyFailed("the detection counts other exact resets than the converter replaced",
                           "kind " + std::to_string(k) + ": " + std::to_string(report.resetsReplaced[k]) +
                               " and " + std::to_string(detected[k]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const ModuleDetection detection = detectModule(file);
  checkDetection(detection);

  if (size > 0 && data[0] == 'M') {
    const ModuleDetection wrapped = detectModule(inRmid(data, size));
    if (wrapped.shape != SongShape::rmid && detection.shape != SongShape::notMidi) {
      fuzz::propertyFailed("an SMF in an RMID envelope is not read as RMID");
    }
    if (!sameDetection(detection, wrapped)) fuzz::propertyFailed("the RMID envelope changes the detection");
    fuzz::Bytes macBinary(128, 0x00);
    macBinary.insert(macBinary.end(), data, data + size);
    if (!sameDetection(detection, detectModule(macBinary))) {
      fuzz::propertyFailed("a MacBinary header changes the detection");
    }
  }

  checkAgainstConversion(file, detection);
  checkSurvey(surveySong(file, surveyRulesOf(detection)));
  for (const ModuleId source : {ModuleId{makerGs, 0}, ModuleId{makerXg, 1}, ModuleId{makerGm, 0},
                                ModuleId{makerKorg, 4}, ModuleId{0, 0}}) {
    const bool refused = contradictsSource(detection, source);
    if (refused && resetFamilies(detection).empty())
      fuzz::propertyFailed("a song without a reset is refused");
  }
  return 0;
}
