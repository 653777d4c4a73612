// tests/support/conversion.cpp
#include "support/conversion.h"

#include <map>

namespace tonewarp {

// The state lives for this call alone, so tables and captured values from an earlier conversion
// cannot reach this one. The overload below does the work.
Converted convertBytes(const Bytes& input, const ConvertSetup& setup) {
  ConverterState state;
  return convertBytes(state, input, setup);
}

Converted convertBytes(ConverterState& state, const Bytes& input, const ConvertSetup& setup) {
  // In memory: the input, the settings files, the output and the template.
  std::map<std::string, std::string, std::less<>> settings = {{"set.cfg", setup.settings}};
  // The request holds the addresses of locals and of the input, so they must all stay alive until
  // convertFile returns.
  ConvertRequest request;
  request.inputName = "in.mid";
  request.inputBytes = &input;
  request.settings.oneFile = "set.cfg";
  request.settings.texts = &settings;
  TrackAssignments tracks;
  if (!setup.trackSettings.empty()) {
    request.settings.perTrack = &tracks;
    // Texts added here reach the request because it already points at the map. Track 0's text is
    // stored under "track0.set", and its assignment holds that same name.
    for (std::size_t t = 0; t < setup.trackSettings.size(); ++t) {
      const std::string name = "track" + std::to_string(t) + ".set";
      settings[name] = setup.trackSettings[t];
      tracks.trackSettings[t] = name;
    }
    tracks.trackSettingsCount = static_cast<std::int16_t>(setup.trackSettings.size());
  }
  Converted got;
  request.outputBytes = &got.output;
  if (setup.writeTemplate) {
    request.templateName = "in.GFC";
    request.templateText = &got.templateText;
  }
  request.options = setup.options;
  request.plainPath = setup.plainPath;
  request.resetFamilies = setup.resetFamilies;
  request.report = setup.report;
  request.progress = setup.progress;
  request.mappingAfter = &got.mapping;
  got.result = convertFile(state, request);
  return got;
}

bool sharesAChannel(const Bytes& input, ConvertSetup setup) {
  ConversionReport report;
  // The setup is a copy, so the caller's own report pointer stays unchanged and that report
  // receives nothing.
  setup.report = &report;
  convertBytes(input, setup);
  return !report.sharedChannels.empty();
}

}  // namespace tonewarp
