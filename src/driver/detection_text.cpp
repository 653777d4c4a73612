// src/driver/detection_text.cpp
#include "driver/detection_text.h"

#include <cmath>
#include <cstdio>

#include "rewriter/table_choice.h"

namespace tonewarp {

namespace {

// Builds the texts that tell a song's family and why, from templates in the console's language
// filled with marks. detectionText picks the form: a mixed song goes through familiesText for
// every finding, another known family through whyText for its first one, and both reach
// evidenceText by way of findingText. resetFindings makes a separate list of findings from the
// resets, which familiesText can word in the same way.
std::string text(ConsoleLanguage language, Text t, const std::vector<std::string>& marks) {
  return formatText(consoleText(language, t), marks);
}

}  // namespace

// Zero, negative, infinite and NaN times all give 0:00.000. 75.25 s is 75250 ms and comes out as
// 1:15.250.
std::string songTime(double seconds) {
  // Whole milliseconds first, so that 59.9996 s is 1:00.000 and never 0:60.000.
  const long long ms = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1000.0) : 0;
  char out[32];
  std::snprintf(out, sizeof out, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
  return out;
}

std::string familyText(ConsoleLanguage language, ModuleFamily family) {
  if (family == ModuleFamily::unknown) return consoleText(language, Text::familyUnknown);
  return std::string(familyName(family));
}

std::string evidenceText(ConsoleLanguage language, const Evidence& evidence) {
  std::string what;
  const std::string channel = std::to_string(evidence.channel + 1);
  // Bank evidence is asked for first, since its text needs the bank value besides the channel;
  // other evidence names a channel only if it has one. Channel 10 inside is shown as 11.
  if (evidence.strength() == EvidenceStrength::bank) {
    what = text(language, Text::evidenceBank, {std::to_string(evidence.value), channel});
  } else if (evidence.channel != noChannel) {
    what = text(language, Text::evidenceForChannel, {std::string(evidence.info().text), channel});
  } else {
    what = evidence.info().text;
  }
  return text(language, Text::evidenceAt,
              {what, songTime(evidence.seconds), std::to_string(evidence.track + 1)});
}

std::string findingText(ConsoleLanguage language, const ModuleDetection& detection,
                        const FamilyFinding& finding) {
  // The index is checked at both ends before use, so a finding without evidence gets a text and no
  // read outside the list.
  if (finding.evidence < 0 || static_cast<std::size_t>(finding.evidence) >= detection.evidence.size()) {
    return consoleText(language, Text::nothingFound);
  }
  return evidenceText(language, detection.evidence[static_cast<std::size_t>(finding.evidence)]);
}

std::string whyText(ConsoleLanguage language, const ModuleDetection& detection) {
  if (detection.findings.empty()) return consoleText(language, Text::nothingFound);
  return findingText(language, detection, detection.findings.front());
}

std::string familiesText(ConsoleLanguage language, const ModuleDetection& detection,
                         const std::vector<FamilyFinding>& findings) {
  std::string out;
  for (const FamilyFinding& finding : findings) {
    // The separator goes in only once something is written, so an empty list gives an empty
    // string.
    if (!out.empty()) out += consoleText(language, Text::familySeparator);
    out += text(language, Text::familyAndWhy,
                {familyText(language, finding.family), findingText(language, detection, finding)});
  }
  return out;
}

std::string detectionText(ConsoleLanguage language, const ModuleDetection& detection) {
  switch (detection.family) {
    // An unknown family is told without a reason, unlike the others.
    case ModuleFamily::unknown:
      return familyText(language, ModuleFamily::unknown);
    case ModuleFamily::mixed:
      return text(language, Text::familyMixed, {familiesText(language, detection, detection.findings)});
    default:
      break;
  }
  return text(language, Text::familyAndWhy,
              {familyText(language, detection.family), whyText(language, detection)});
}

std::vector<FamilyFinding> resetFindings(const ModuleDetection& detection) {
  std::vector<FamilyFinding> findings;
  for (const ModuleFamily family : resetFamilies(detection)) {
    // Starts without evidence and stays so if no reset of the family is in the list; the family is
    // returned all the same.
    FamilyFinding finding{family, FamilyFinding::noEvidence};
    for (std::size_t i = 0; i < detection.evidence.size(); ++i) {
      const Evidence& e = detection.evidence[i];
      // The first match in list order wins. Evidence of the same family that is no reset is passed
      // over, even when it stands earlier.
      if (e.family() == family && e.strength() == EvidenceStrength::reset) {
        finding.evidence = static_cast<int>(i);
        break;
      }
    }
    findings.push_back(finding);
  }
  return findings;
}

}  // namespace tonewarp
