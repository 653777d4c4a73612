// tests/fuzz/case_request.cpp
#include "case_request.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tonewarp {

namespace fuzz {

namespace {

// The cache of the last settings text read, shared with the requests that use it.
std::shared_ptr<const SettingsCache> settingsFor(const std::string& name, std::string_view text) {
  static std::string lastName, lastText;
  static std::shared_ptr<SettingsCache> last;
  if (last == nullptr || name != lastName || text != lastText) {
    auto cache = std::make_shared<SettingsCache>();
    if (!cache->addText(name, text)) std::abort();  // no memory for the tables
    // A request made earlier may still use the old cache. It holds a share of its own in
    // settings_, so replacing this pointer ends only the share kept here.
    last = std::move(cache);
    lastName = name;
    // The text is a view into the bytes of the current case, which may be gone by the next call,
    // so a copy is kept to compare with.
    lastText = text;
  }
  return last;
}

}  // namespace

CaseRequest::CaseRequest(const ConversionCase& c, const Bytes& smf, const std::string& stem,
                         std::function<void(int percent)> progress) {
  const bool perTrack = (c.flags & caseFlag::perTrack) != 0;
  const std::string settingsName = stem + (perTrack ? ".set" : ".cfg");
  settingsName_ = settingsName;
  settings_ = settingsFor(settingsName, c.settings);
  request.settings.oneFile = settingsName;
  // The request gets a plain pointer. The share in settings_ is what keeps the tables alive, for
  // as long as this object lives.
  request.settings.cache = settings_.get();
  if (perTrack) {
    tracks_ = std::make_unique<TrackAssignments>();
    // Assigned tracks are the first ones, without gaps: a count of 3 names tracks 0, 1 and 2. With
    // a count of 0 the request is still per track, but no track has settings.
    for (int t = 0; t < c.assignedTracks; ++t) tracks_->trackSettings[t] = settingsName;
    tracks_->trackSettingsCount = static_cast<std::int16_t>(c.assignedTracks);
    request.settings.perTrack = tracks_.get();
  }
  request.inputName = stem + ".mid";
  // The input is not copied, so the caller's buffer must outlive the conversion.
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
  request.options.addReset = c.addReset;
  request.options.resetGapMs = c.resetGapMs;
  if ((c.flags & caseFlag::progress) != 0) request.progress = std::move(progress);
}

}  // namespace fuzz

}  // namespace tonewarp
