// tests/fuzz/plain_path_fuzz.cpp
// The event loop's plain path against the handlers: a conversion case (the
// layout of fuzz_support.h, the corpus of convert_file_fuzz) is converted with
// the plain path and without it, and both must give the same result code, the
// same output bytes, the same template and the same progress text.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "rewriter/event_loop.h"
#include "mapping/converter_state.h"

namespace {

struct Paths {
  std::string settings, perTrackSettings, input;
};

const Paths& paths() {
  static const Paths p = [] {
    const std::string& dir = fuzz::scratchDir();
    return Paths{dir + "/plain.cfg", dir + "/plain.set", dir + "/plain.mid"};
  }();
  return p;
}

struct Outcome {
  ConvertResult result;
  fuzz::Bytes output, templ;
  std::string progress;
};

Outcome convert(const fuzz::ConversionCase& c, const std::string& settingsName, bool plainPath) {
  const std::string& dir = fuzz::scratchDir();
  const std::string tag = plainPath ? "plain" : "general";
  const bool perTrack = (c.flags & fuzz::caseFlag::perTrack) != 0;
  auto state = std::make_unique<ConverterState>();
  auto tracks = std::make_unique<TrackAssignments>();
  ConvertRequest request;
  request.settings.oneFile = settingsName;
  if (perTrack) {
    for (int t = 0; t < c.assignedTracks; ++t) tracks->trackSettings[t] = settingsName;
    tracks->trackSettingsCount = static_cast<std::int16_t>(c.assignedTracks);
    request.settings.perTrack = tracks.get();
  }
  request.inputName = paths().input;
  request.tempOutputName = dir + "/" + tag + ".out";
  if ((c.flags & fuzz::caseFlag::writeTemplate) != 0) request.templateName = dir + "/" + tag + ".GFC";
  auto flag = [&c](std::uint8_t bit) { return (c.flags & bit) != 0 ? optionOn : optionOff; };
  request.options.mergeRhythmToCh10 = flag(fuzz::caseFlag::mergeRhythm);
  request.options.bankSelectException = flag(fuzz::caseFlag::bankException);
  request.options.pedalToNotes = flag(fuzz::caseFlag::pedalToNotes);
  request.options.keepMacBinary = flag(fuzz::caseFlag::keepMacBinary);
  request.plainPath = plainPath;
  Outcome got;
  if ((c.flags & fuzz::caseFlag::progress) != 0) {
    request.progress = [&got](int percent) { got.progress += std::to_string(percent) + " "; };
  }
  ::unlink(request.tempOutputName.c_str());
  if (!request.templateName.empty()) ::unlink(request.templateName.c_str());

  got.result = convertFile(*state, request);
  got.output = fuzz::readWhole(request.tempOutputName);
  if (!request.templateName.empty()) got.templ = fuzz::readWhole(request.templateName);
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ConversionCase c = fuzz::splitCase(data, size);
  const Paths& p = paths();

  const bool perTrack = (c.flags & fuzz::caseFlag::perTrack) != 0;
  const std::string& settingsName = perTrack ? p.perTrackSettings : p.settings;
  fuzz::writeCaseFiles(c, fuzz::smfOfCase(c), settingsName, p.input);

  const Outcome plain = convert(c, settingsName, true);
  const Outcome general = convert(c, settingsName, false);
  if (plain.result.code != general.result.code) {
    fuzz::propertyFailed("the result differs", std::to_string(static_cast<int>(plain.result.code)) + " with, " +
                                                   std::to_string(static_cast<int>(general.result.code)) +
                                                   " without the plain path");
  }
  if (plain.output != general.output) {
    std::size_t at = 0;
    while (at < plain.output.size() && at < general.output.size() && plain.output[at] == general.output[at]) ++at;
    fuzz::propertyFailed("the output differs", "from byte " + std::to_string(at) + " of " +
                                                   std::to_string(plain.output.size()) + " with, " +
                                                   std::to_string(general.output.size()) + " without");
  }
  if (plain.templ != general.templ) fuzz::propertyFailed("the template differs");
  if (plain.progress != general.progress) fuzz::propertyFailed("the progress text differs");
  return 0;
}
