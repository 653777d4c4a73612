// tests/fuzz/convert_file_fuzz.cpp
// A whole conversion on bytes split into option bits, a settings file and an
// SMF (fuzz_support.h gives the layout). Beyond "no crash, no leak, no
// undefined behaviour" it checks:
// - the output is at most outputFactor times the input plus outputSlack
//   bytes. The event loop consumes at least one input byte per event, so the
//   conversion ends; this bounds what an event can make of itself. The
//   largest growth per input byte is a program change in running status (two
//   bytes, delta and program): forced status and bank select (8 bytes in place
//   of the Cn), a part mode change for a maker-42 destination (39 bytes in
//   place of the Cn again), the program and four part controller adjustments
//   (17), 64 bytes in all. A carried delta time (4 bytes) needs a dropped
//   event of at least 3 input bytes before it, and every held note-off that is
//   written later (4 bytes) was such a dropped event. Exclusive replacements
//   and resets reach at most 77 bytes from 3 input bytes. The title (69 bytes
//   at most, once per file) is the one addition not paid for by input bytes.
// - a valid input (fuzz_support.h's strict reading) with settings that have no
//   [EXCLUSIVE] rule (which may write any bytes) converts without a fatal code
//   into a valid output with the same header and the same number of tracks
//   (one without a track has nothing to convert).
// - a template written after a conversion reads back into the tables it was
//   written from, with the entries the conversion selected (table_compare.h).
// Everything is in memory: the settings text, the SMF, the output and the
// template never reach the disk. The settings text is read once for a row of
// cases that share it (case_request.h).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "case_request.h"
#include "fuzz_support.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "settings/settings_reader.h"
#include "table_compare.h"

using namespace tonewarp;

namespace {

constexpr std::size_t outputFactor = 32;
constexpr std::size_t outputSlack = 128;

// The template was written from the load of the case's settings text (the
// last load of a conversion, per track too, is that text), with the used
// entries of the conversion.
void checkTemplate(const UsedEntries& used, const ConversionTables& written,
                   const std::string& templateText) {
  auto read = std::make_unique<ConverterState>();
  RecordStorage readStorage(read->tables);
  if (!readStorage.obtain()) return;
  loadSettingsText(read->tables, templateText);
  fuzz::compareTemplateTables(written, read->tables, used.toneEntries, used.drumKits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ConversionCase c = fuzz::splitCase(data, size);

  const fuzz::Bytes smf = fuzz::smfOfCase(c);
  if ((c.flags & fuzz::caseFlag::shapeSmf) != 0) {
    const fuzz::SmfShape shaped = fuzz::checkSmf(smf, /*runningAfterMeta=*/true);
    if (!shaped.valid) fuzz::propertyFailed("the shaped SMF is not valid", shaped.fault);
  }
  const bool perTrack = (c.flags & fuzz::caseFlag::perTrack) != 0;
  auto state = std::make_unique<ConverterState>();
  fuzz::CaseRequest made(c, smf, "song");  // not const: the conversion writes into it
  auto after = std::make_unique<MappingAfter>();
  made.request.mappingAfter = after.get();
  const ConvertResult result = convertFile(*state, made.request);
  const fuzz::Bytes& output = made.output;

  if (output.size() > outputFactor * smf.size() + outputSlack) {
    fuzz::propertyFailed("the output outgrew its bound", std::to_string(smf.size()) + " bytes in, " +
                                                             std::to_string(output.size()) + " bytes out");
  }

  if (!made.request.templateName.empty() && isConverted(result.code)) {
    checkTemplate(after->used, *made.settingsLoad().tables, made.templateText);
  }
  const bool settingsRead = !perTrack || c.assignedTracks != 0;
  // The input may run on a channel status across meta and exclusive events;
  // the output may not (the converter writes the status byte again there).
  const fuzz::SmfShape in = fuzz::checkSmf(smf, /*runningAfterMeta=*/true);
  // Per track, a track beyond the names stops the conversion: only files it
  // reads to the end are judged.
  const bool allTracksNamed = !perTrack || in.tracks <= c.assignedTracks;
  if (in.valid && settingsRead && allTracksNamed && state->tables.exclusiveRuleCount == 0) {
    // A valid file holds a whole header chunk; without a track it has
    // nothing to convert.
    const ResultCode expected = in.tracks == 0 ? ResultCode::noTrack : ResultCode::converted;
    if (result.code != expected && !(expected == ResultCode::converted && isConverted(result.code))) {
      fuzz::propertyFailed(
          "a valid file failed to convert",
          "result " + std::to_string(static_cast<int>(result.code)) + " " + result.failedName);
    }
    if (in.tracks == 0) return 0;
    const fuzz::SmfShape out = fuzz::checkSmf(output);
    if (!out.valid) fuzz::propertyFailed("a valid file converted into an invalid one", out.fault);
    if (out.tracks != in.tracks) fuzz::propertyFailed("the number of tracks changed");
    if (std::memcmp(output.data(), smf.data(), 14) != 0) fuzz::propertyFailed("the header chunk changed");
  }
  return 0;
}
