// web/entry.cpp
// The page's way into the core, built to WebAssembly with emscripten: one
// song converted in memory under one settings text (the shipped table the page
// chose, or the user's own file), with what the conversion changed as one JSON
// object; and what a song was made for (detectModule) with its evidence, as
// JSON too. Nothing here touches a
// file or keeps state between calls: each conversion gets a ConverterState of
// its own, so that no captured exclusive value passes from one song to the
// next, and each result lives in a WebResult until the page frees it.
//
// The calls, all with C names for the page's worker:
//   tonewarp_convert(song, size, name, settings, settingsSize, settingsName)
//   tonewarp_identify(song, size)
//   tonewarp_library(): the shipped tables and the families they convert between
//   tonewarp_result_output / _output_size / _json, tonewarp_result_free
// The conversion's progress goes to Module.onProgress(percent) when the
// worker has set it.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "mapping/conversion_report.h"
#include "mapping/module_rules.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/module_detection.h"
#include "rewriter/module_family.h"
#include "rewriter/result_code.h"
#include "rewriter/table_choice.h"

EM_JS(void, tonewarpProgress, (int percent), {
  if (Module["onProgress"]) Module["onProgress"](percent);
});

namespace tonewarp {

// One call's answer: the converted song (empty unless converted) and the JSON.
struct WebResult {
  std::vector<std::uint8_t> output;
  std::string json;
};

namespace {

using json = nlohmann::ordered_json;

json keyJson(const ProgramKey& key) { return json::array({key.bankMsb, key.bankLsb, key.program}); }

const char* familyOfMaker(std::uint8_t maker) {
  switch (maker) {
    case makerGs:
      return "GS";
    case makerXg:
      return "XG";
    case makerKorg:
      return "maker 42";
    default:
      return "GM";
  }
}

const char* resultName(ResultCode code) {
  switch (code) {
    case ResultCode::converted:
    case ResultCode::convertedSharedChannel:
      return "converted";
    case ResultCode::settingsUnreadable:
      return "settings_unreadable";
    case ResultCode::inputUnreadable:
      return "input_unreadable";
    case ResultCode::notAMidiFile:
      return "bad_midi_file";
    case ResultCode::noWholeHeader:
    case ResultCode::noTrack:
      return "nothing_to_convert";
    case ResultCode::noHeaderChunk:
      return "no_header_chunk";
    case ResultCode::outOfMemory:
      return "out_of_memory";
    case ResultCode::templateUnwritable:
    case ResultCode::badFileName:
    case ResultCode::outputUnwritable:
    case ResultCode::trackTooLong:
    case ResultCode::rmidTooLong:
      break;
  }
  return "failed";
}

constexpr const char* resetKeys[] = {"gs_reset", "gs_model1_reset", "xg_system_on", "gm_system_on"};
constexpr const char* resetNames[] = {"GS reset", "GS reset (model 1)", "XG System On", "GM System On"};

// The keys follow the command line's JSON report where they mean the same;
// `destination_family` and `result` are the page's.
json reportJson(const ConvertResult& result, const ConversionReport& r, const ModuleId& destination) {
  json object;
  object["result"] = resultName(result.code);
  object["code"] = static_cast<int>(result.code);
  object["destination_family"] = familyOfMaker(destination.maker);
  if (!isConverted(result.code)) return object;

  json channels = json::array();
  for (int channel = 0; channel < channelCount; ++channel) {
    const auto& selections = r.selections[static_cast<std::size_t>(channel)];
    if ((r.channelsUsed & (1u << channel)) == 0 && selections.empty()) continue;
    json list = json::array();
    for (const ChannelSelection& s : selections) {
      list.push_back({{"source", keyJson(s.source)},
                      {"rhythm", s.rhythm},
                      {"destination", s.found ? keyJson(s.destination) : json(nullptr)},
                      {"line", s.found ? json(s.line) : json(nullptr)},
                      {"count", s.count}});
    }
    channels.push_back({{"channel", channel + 1}, {"selections", list}});
  }
  object["channels"] = channels;
  object["notes_mapped"] = r.notesMapped;
  std::uint64_t resets = 0;
  json exclusive;
  for (std::size_t k = 0; k < r.resetsReplaced.size(); ++k) {
    exclusive[resetKeys[k]] = r.resetsReplaced[k];
    resets += r.resetsReplaced[k];
  }
  exclusive["reset_written"] =
      resets != 0 ? json(resetNames[static_cast<std::size_t>(resetKindFor(destination))]) : json(nullptr);
  exclusive["rhythm_part"] = r.rhythmPartMessages;
  exclusive["voice_reserve"] = r.voiceReservesReplaced;
  json rules = json::array();
  for (const auto& [rule, n] : r.exclusiveRules) rules.push_back({{"line", rule.line}, {"count", n}});
  exclusive["rules"] = rules;
  object["exclusive"] = exclusive;
  object["tempo_changed"] = r.tempoChanged;
  object["title"] = r.titleReplaced ? json(r.title) : json(nullptr);
  object["held_note_offs"] = {{"pedal_release", r.heldNoteOffsAtRelease},
                              {"track_end", r.heldNoteOffsAtTrackEnd}};
  json shared = json::array();
  for (const ConversionReport::SharedChannel& s : r.sharedChannels) {
    shared.push_back({{"channel", s.channel + 1}, {"first_track", s.firstTrack + 1}, {"track", s.track + 1}});
  }
  object["shared_channels"] = shared;
  object["cut_short_in_track"] = r.cutShortInTrack >= 0 ? json(r.cutShortInTrack + 1) : json(nullptr);
  return object;
}

std::string dumped(const json& object) {
  // Bytes that are not UTF-8 (a title from an old system) are replaced, not refused.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

WebResult* convertSong(std::span<const std::uint8_t> song, const char* name,
                       std::span<const std::uint8_t> settings, const char* settingsName) {
  auto web = std::make_unique<WebResult>();
  const std::vector<std::uint8_t> input(song.begin(), song.end());
  const std::map<std::string, std::string, std::less<>> texts = {
      {settingsName, std::string(settings.begin(), settings.end())}};
  auto state = std::make_unique<ConverterState>();
  auto report = std::make_unique<ConversionReport>();
  ConvertRequest request;
  request.inputName = name;
  request.inputBytes = &input;
  request.outputBytes = &web->output;
  request.settings.oneFile = settingsName;
  request.settings.texts = &texts;
  request.report = report.get();
  request.progress = [](int percent) { tonewarpProgress(percent); };
  const ConvertResult result = convertFile(*state, request);
  if (!isConverted(result.code)) web->output.clear();
  web->json = dumped(reportJson(result, *report, state->tables.destination));
  return web.release();
}

// The family's name as the page shows it and chooses tables by.
const char* pageFamilyName(ModuleFamily family) {
  switch (family) {
    case ModuleFamily::gs:
      return "GS";
    case ModuleFamily::xg:
      return "XG";
    case ModuleFamily::gm:
      return "GM";
    case ModuleFamily::gm2:
      return "GM2";
    case ModuleFamily::korg:
      return "maker 42";
    case ModuleFamily::maker41Model16:
      return "maker 41 model 16h";
    case ModuleFamily::mixed:
      return "mixed";
    case ModuleFamily::unknown:
      break;
  }
  return "unknown";
}

// What the song was made for (detectModule) and the evidence, each kind of
// message once where it first came; for a mixed song the families in
// conflict. And whether the core reads it as a song at all (`result`, as a
// conversion would end, run here under empty settings that change nothing),
// so that the page can tell at once which files it will not convert.
WebResult* identifySong(std::span<const std::uint8_t> song) {
  auto web = std::make_unique<WebResult>();
  const ModuleDetection detection = detectModule(song);
  json evidence = json::array();
  for (const Evidence& e : detection.evidence) {
    evidence.push_back({{"message", e.info().text},
                        {"code", e.info().code},
                        {"family", pageFamilyName(e.family())},
                        {"track", e.track + 1},
                        {"tick", e.tick},
                        {"seconds", e.seconds},
                        {"count", e.count}});
  }
  json families = json::array();
  for (const FamilyFinding& finding : detection.findings) families.push_back(pageFamilyName(finding.family));

  const std::vector<std::uint8_t> input(song.begin(), song.end());
  const std::map<std::string, std::string, std::less<>> texts = {{"none.cfg", ""}};
  auto state = std::make_unique<ConverterState>();
  std::vector<std::uint8_t> discarded;
  ConvertRequest request;
  request.inputName = "song";
  request.inputBytes = &input;
  request.outputBytes = &discarded;
  request.settings.oneFile = "none.cfg";
  request.settings.texts = &texts;
  const ConvertResult result = convertFile(*state, request);
  web->json = dumped({{"family", pageFamilyName(detection.family)},
                      {"families", families},
                      {"evidence", evidence},
                      {"result", resultName(result.code)},
                      {"code", static_cast<int>(result.code)}});
  return web.release();
}

// The shipped tables by the families they convert between, as the page
// chooses among them.
WebResult* shippedLibrary() {
  auto web = std::make_unique<WebResult>();
  json tables = json::array();
  for (const ShippedTable& table : shippedTables()) {
    tables.push_back({{"name", table.name},
                      {"source", pageFamilyName(table.source)},
                      {"destination", pageFamilyName(table.destination)}});
  }
  web->json = dumped({{"tables", tables}});
  return web.release();
}

}  // namespace
}  // namespace tonewarp

extern "C" {

EMSCRIPTEN_KEEPALIVE tonewarp::WebResult* tonewarp_convert(const std::uint8_t* song, std::size_t size,
                                                           const char* name, const std::uint8_t* settings,
                                                           std::size_t settingsSize,
                                                           const char* settingsName) {
  return tonewarp::convertSong({song, size}, name, {settings, settingsSize}, settingsName);
}

EMSCRIPTEN_KEEPALIVE tonewarp::WebResult* tonewarp_identify(const std::uint8_t* song, std::size_t size) {
  return tonewarp::identifySong({song, size});
}

EMSCRIPTEN_KEEPALIVE tonewarp::WebResult* tonewarp_library() { return tonewarp::shippedLibrary(); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* tonewarp_result_output(const tonewarp::WebResult* result) {
  return result->output.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t tonewarp_result_output_size(const tonewarp::WebResult* result) {
  return result->output.size();
}

EMSCRIPTEN_KEEPALIVE const char* tonewarp_result_json(const tonewarp::WebResult* result) {
  return result->json.c_str();
}

EMSCRIPTEN_KEEPALIVE void tonewarp_result_free(tonewarp::WebResult* result) { delete result; }

}  // extern "C"
