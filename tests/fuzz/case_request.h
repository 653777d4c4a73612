// tests/fuzz/case_request.h
// The conversion request of a conversion case (the layout of fuzz_support.h),
// all in memory: the case's settings text under one name (in per-track mode,
// the settings of the tracks the case names), its SMF as the input, the output
// and the template into buffers of its own, and the options of its flags
// (--add-reset and --reset-gap from its second byte). Kept
// apart from fuzz_support.h, which the corpus generator builds without the
// converter.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "rewriter/event_loop.h"
#include "settings/settings_cache.h"
#include "settings/track_assignments.h"

namespace tonewarp {

namespace fuzz {

// `stem` names the files: STEM.mid, STEM.cfg (STEM.set in per-track mode) and
// STEM.GFC when the case asks for a template. `progress` is called with the
// percentage when the case asks for it. The plain path is left at its
// default. Neither copied nor moved: the request points into it.
// The settings text is read once for every case in a row that has the same
// name and text (most mutations leave it alone): the conversion copies the
// tables of that load, as a batch copies those of its settings files.
class CaseRequest {
 public:
  CaseRequest(
      const ConversionCase& c, const Bytes& smf, const std::string& stem,
      std::function<void(int percent)> progress = [](int) {});
  CaseRequest(const CaseRequest&) = delete;
  CaseRequest& operator=(const CaseRequest&) = delete;

  ConvertRequest request;
  Bytes output;
  std::string templateText;  // when the case asks for a template
  // The load of the case's settings text.
  const SettingsCache::Entry& settingsLoad() const { return *settings_->find(settingsName_); }

 private:
  std::string settingsName_;
  std::shared_ptr<const SettingsCache> settings_;
  std::unique_ptr<TrackAssignments> tracks_;
};

}  // namespace fuzz

}  // namespace tonewarp
