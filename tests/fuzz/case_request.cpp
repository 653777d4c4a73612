// tests/fuzz/case_request.cpp
#include "case_request.h"

#include <cstdint>
#include <utility>

namespace tonewarp {

namespace fuzz {

CaseRequest::CaseRequest(const ConversionCase& c, const Bytes& smf, const std::string& stem,
                         std::function<void(int percent)> progress) {
  const bool perTrack = (c.flags & caseFlag::perTrack) != 0;
  const std::string settingsName = stem + (perTrack ? ".set" : ".cfg");
  texts_ = {{settingsName, std::string(c.settings)}};
  request.settings.oneFile = settingsName;
  request.settings.texts = &texts_;
  if (perTrack) {
    tracks_ = std::make_unique<TrackAssignments>();
    for (int t = 0; t < c.assignedTracks; ++t) tracks_->trackSettings[t] = settingsName;
    tracks_->trackSettingsCount = static_cast<std::int16_t>(c.assignedTracks);
    request.settings.perTrack = tracks_.get();
  }
  request.inputName = stem + ".mid";
  request.inputBytes = &smf;
  request.outputBytes = &output;
  if ((c.flags & caseFlag::writeTemplate) != 0) {
    request.templateName = stem + ".GFC";
    request.templateText = &templateText;
  }
  auto flag = [&c](std::uint8_t bit) { return (c.flags & bit) != 0; };
  request.options.mergeRhythmToCh10 = flag(caseFlag::mergeRhythm);
  request.options.bankSelectException = flag(caseFlag::bankException);
  request.options.pedalToNotes = flag(caseFlag::pedalToNotes);
  request.options.keepMacBinary = flag(caseFlag::keepMacBinary);
  if ((c.flags & caseFlag::progress) != 0) request.progress = std::move(progress);
}

}  // namespace fuzz

}  // namespace tonewarp
