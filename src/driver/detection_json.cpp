// src/driver/detection_json.cpp
#include "driver/detection_json.h"

#include <string>

namespace tonewarp {

// Turns a detection into JSON: addDetectionJson follows each finding's index into the evidence
// list and puts evidenceJson's keys behind the family's code. Tracks count from 0 inside and from
// 1 here.
nlohmann::ordered_json evidenceJson(const Evidence& evidence) {
  return {{"message", std::string(evidence.info().code)},
          {"track", evidence.track + 1},
          {"tick", evidence.tick},
          {"seconds", evidence.seconds}};
}

void addDetectionJson(nlohmann::ordered_json& object, const ModuleDetection& detection) {
  object["family"] = std::string(familyCode(detection.family));
  nlohmann::ordered_json evidence = nlohmann::ordered_json::array();
  for (const FamilyFinding& finding : detection.findings) {
    // A finding whose index points at no evidence gets no object, so the array can be shorter than
    // the findings.
    if (finding.evidence < 0 || static_cast<std::size_t>(finding.evidence) >= detection.evidence.size())
      continue;
    nlohmann::ordered_json e = {{"family", std::string(familyCode(finding.family))}};
    e.update(evidenceJson(detection.evidence[static_cast<std::size_t>(finding.evidence)]));
    evidence.push_back(e);
  }
  object["evidence"] = evidence;
}

}  // namespace tonewarp
