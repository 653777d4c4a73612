// web/entry.cpp
// The page's way into the core, built to WebAssembly with emscripten: one
// song converted in memory under one settings text (the shipped table the page
// chose, or the user's own file), with what the conversion changed as one JSON
// object and the notes of the song before and after for the piano rolls
// (song_notes.h); what a song was made for (detectModule) with its evidence,
// as JSON too; and which shipped table converts a song of each family to each
// destination (chooseShippedTable), so that the page never decides that
// itself. Nothing here touches a file or keeps state between calls: each
// conversion gets a ConverterState of its own, so that no captured exclusive
// value passes from one song to the next, and each result lives in a
// WebResult until the page frees it.
//
// The calls, all with C names for the page's worker:
//   tonewarp_convert(song, size, name, settings, settingsSize, settingsName, withNotes)
//   tonewarp_notes(song, size, family): the notes as a song of that family is read
//   tonewarp_identify(song, size)
//   tonewarp_library(): the shipped tables, the plan for every family and
//     destination, and the kinds of evidence
//   tonewarp_result_output / _output_size / _json, tonewarp_result_note_count /
//     _note_starts / _note_ends / _note_keys (0 before, 1 after), tonewarp_result_free
// The conversion's progress goes to Module.onProgress(percent) when the
// worker has set it.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapping/conversion_report.h"
#include "mapping/module_rules.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/module_detection.h"
#include "rewriter/module_family.h"
#include "rewriter/result_code.h"
#include "rewriter/table_choice.h"
#include "song_notes.h"

EM_JS(void, tonewarpProgress, (int percent), {
  if (Module["onProgress"]) Module["onProgress"](percent);
});

namespace tonewarp {

// One call's answer: the converted song (empty unless converted), the JSON,
// and the notes of the song before and after (empty unless asked for).
struct WebResult {
  std::vector<std::uint8_t> output;
  std::string json;
  std::array<SongNotes, 2> notes;
};

namespace {

using json = nlohmann::ordered_json;

json keyJson(const ProgramKey& key) { return json::array({key.bankMsb, key.bankLsb, key.program}); }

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

// The family a page name stands for; unknown for any other text.
ModuleFamily familyOfPageName(std::string_view name) {
  for (int f = 0; f < moduleFamilyCount; ++f) {
    const auto family = static_cast<ModuleFamily>(f);
    if (name == pageFamilyName(family)) return family;
  }
  return ModuleFamily::unknown;
}

// The module whose rules a song of `family` is read by: the one the shipped
// tables name for it; General MIDI for a mixed or unknown song.
ModuleId moduleOfFamily(ModuleFamily family) {
  switch (family) {
    case ModuleFamily::gs:
      return {makerGs, 0};
    case ModuleFamily::xg:
      return {makerXg, 1};
    case ModuleFamily::korg:
      return {makerKorg, 4};
    case ModuleFamily::gm2:
      return {makerGm, modelGm2};
    case ModuleFamily::maker41Model16:
      return {makerGs, 0x16};
    case ModuleFamily::gm:
    case ModuleFamily::mixed:
    case ModuleFamily::unknown:
      break;
  }
  return {makerGm, 0};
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

// By ResetKind, as the command line's JSON report names them.
constexpr const char* resetKeys[] = {"gs_reset", "gs_model1_reset", "xg_system_on", "gm_system_on",
                                     "gm2_system_on"};
constexpr const char* resetNames[] = {"GS reset", "GS reset (model 1)", "XG System On", "GM System On",
                                      "GM2 System On"};
static_assert(std::size(resetKeys) == resetKindCount && std::size(resetNames) == resetKindCount);

// The keys follow the command line's JSON report where they mean the same;
// `destination_family`, `result` and `exclusive.resets_replaced` (all kinds
// together) are the page's.
json reportJson(const ConvertResult& result, const ConversionReport& r, const ModuleId& destination) {
  json object;
  object["result"] = resultName(result.code);
  object["code"] = static_cast<int>(result.code);
  object["destination_family"] = pageFamilyName(familyOfModule(destination));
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
  exclusive["resets_replaced"] = resets;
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

// With `withNotes`, the notes of the song as the conversion read it and of
// its result as a song of the destination.
WebResult* convertSong(std::span<const std::uint8_t> song, const char* name,
                       std::span<const std::uint8_t> settings, const char* settingsName, bool withNotes) {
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
  if (withNotes && isConverted(result.code)) {
    web->notes[0] = readSongNotes(song, noteRulesOf(state->tables));
    web->notes[1] = readSongNotes(web->output, noteRulesFor(state->tables.destination));
  }
  return web.release();
}

// The notes of a song read as made for `family` (a page name): as a table
// from that family to its own would read it.
WebResult* songNotes(std::span<const std::uint8_t> song, const char* family) {
  auto web = std::make_unique<WebResult>();
  web->notes[0] = readSongNotes(song, noteRulesFor(moduleOfFamily(familyOfPageName(family))));
  web->json = "{}";
  return web.release();
}

// Whether the converter reads `detection`'s song as a song at all, from what
// the reading found, as a conversion would end: not an SMF, no whole header
// chunk or no track (the page converts neither), or a song.
const char* readingResult(const ModuleDetection& detection) {
  if (detection.shape == SongShape::notMidi) return resultName(ResultCode::notAMidiFile);
  if (detection.tracks == 0) return resultName(ResultCode::noTrack);
  return resultName(ResultCode::converted);
}

// What the song was made for (detectModule) and the evidence, each kind of
// message once where it first came, with its code (the page's texts go by
// it) and, for a bank number or a part message, its channel; for a mixed
// song the families in conflict. And whether the core reads it as a song at
// all (`result`), so that the page can tell at once which files it will not
// convert.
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
                        {"count", e.count},
                        {"channel", e.channel != noChannel ? json(e.channel + 1) : json(nullptr)},
                        {"value", e.strength() == EvidenceStrength::bank ? json(e.value) : json(nullptr)}});
  }
  json families = json::array();
  for (const FamilyFinding& finding : detection.findings) families.push_back(pageFamilyName(finding.family));
  web->json = dumped({{"family", pageFamilyName(detection.family)},
                      {"families", families},
                      {"evidence", evidence},
                      {"result", readingResult(detection)}});
  return web.release();
}

const char* planKindName(TableChoiceKind kind) {
  switch (kind) {
    case TableChoiceKind::convert:
      return "table";
    case TableChoiceKind::alreadyMade:
      return "unchanged";
    case TableChoiceKind::noTable:
      break;
  }
  return "none";
}

// The shipped tables by the families they convert between; the families
// the page offers as destinations (those of some table, in the order of
// ModuleFamily) and as what a song was made for (the sources of some
// table); the plan for a song of every family played on each destination
// (chooseShippedTable); and every kind of evidence with its code and text.
WebResult* shippedLibrary() {
  auto web = std::make_unique<WebResult>();
  json tables = json::array();
  std::array<bool, moduleFamilyCount> isSource{}, isDestination{};
  for (const ShippedTable& table : shippedTables()) {
    tables.push_back({{"name", table.name},
                      {"source", pageFamilyName(table.source)},
                      {"destination", pageFamilyName(table.destination)}});
    isSource[static_cast<std::size_t>(table.source)] = true;
    isDestination[static_cast<std::size_t>(table.destination)] = true;
  }
  json destinations = json::array(), sources = json::array(), plans = json::array();
  for (int d = 0; d < moduleFamilyCount; ++d) {
    if (!isDestination[static_cast<std::size_t>(d)]) continue;
    const auto destination = static_cast<ModuleFamily>(d);
    destinations.push_back(pageFamilyName(destination));
    for (int f = 0; f < moduleFamilyCount; ++f) {
      const auto family = static_cast<ModuleFamily>(f);
      const TableChoice choice = chooseShippedTable(family, destination);
      plans.push_back(
          {{"source", pageFamilyName(family)},
           {"destination", pageFamilyName(destination)},
           {"kind", planKindName(choice.kind)},
           {"name", choice.kind == TableChoiceKind::convert ? json(choice.name) : json(nullptr)}});
    }
  }
  for (int f = 0; f < moduleFamilyCount; ++f) {
    if (isSource[static_cast<std::size_t>(f)])
      sources.push_back(pageFamilyName(static_cast<ModuleFamily>(f)));
  }
  json kinds = json::array();
  for (int k = 0; k < messageKindCount; ++k) {
    const MessageInfo& info = messageInfo(static_cast<MessageKind>(k));
    kinds.push_back({{"code", info.code}, {"text", info.text}});
  }
  web->json = dumped({{"tables", tables},
                      {"destinations", destinations},
                      {"sources", sources},
                      {"plans", plans},
                      {"evidence_kinds", kinds}});
  return web.release();
}

}  // namespace
}  // namespace tonewarp

extern "C" {

EMSCRIPTEN_KEEPALIVE tonewarp::WebResult* tonewarp_convert(const std::uint8_t* song, std::size_t size,
                                                           const char* name, const std::uint8_t* settings,
                                                           std::size_t settingsSize, const char* settingsName,
                                                           int withNotes) {
  return tonewarp::convertSong({song, size}, name, {settings, settingsSize}, settingsName, withNotes != 0);
}

EMSCRIPTEN_KEEPALIVE tonewarp::WebResult* tonewarp_notes(const std::uint8_t* song, std::size_t size,
                                                         const char* family) {
  return tonewarp::songNotes({song, size}, family);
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

// The notes of answer `which` (0 before, 1 after): how many, and their
// arrays (song_notes.h).
EMSCRIPTEN_KEEPALIVE std::size_t tonewarp_result_note_count(const tonewarp::WebResult* result, int which) {
  return result->notes[which != 0].keys.size();
}

EMSCRIPTEN_KEEPALIVE const double* tonewarp_result_note_starts(const tonewarp::WebResult* result, int which) {
  return result->notes[which != 0].starts.data();
}

EMSCRIPTEN_KEEPALIVE const double* tonewarp_result_note_ends(const tonewarp::WebResult* result, int which) {
  return result->notes[which != 0].ends.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint16_t* tonewarp_result_note_keys(const tonewarp::WebResult* result,
                                                                    int which) {
  return result->notes[which != 0].keys.data();
}

EMSCRIPTEN_KEEPALIVE void tonewarp_result_free(tonewarp::WebResult* result) { delete result; }

}  // extern "C"
