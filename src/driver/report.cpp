// src/driver/report.cpp
#include "driver/report.h"

#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "driver/detection_json.h"
#include "driver/detection_text.h"
#include "mapping/module_rules.h"

namespace tonewarp {

namespace {

using json = nlohmann::ordered_json;

// Renders one FileReport in two forms: console text from printReport and a line of JSON from
// jsonLine. Both read the same counters and share the small helpers here for names, sums and
// diagnostics, so a warning reads alike in either form apart from language and marks. The text
// form leaves out what did not happen, while the JSON form writes zeros, nulls or empty arrays so
// that scripts find its keys. Channels and tracks are counted from 0 in the report and shown from
// 1.
std::string keyText(const ProgramKey& key) {
  return std::to_string(key.bankMsb) + "/" + std::to_string(key.bankLsb) + "/" + std::to_string(key.program);
}

// Keeps the order of keyText: bank MSB, bank LSB, program. A key shown as 8/0/5 on the console is
// [8,0,5] here.
json keyJson(const ProgramKey& key) { return json::array({key.bankMsb, key.bankLsb, key.program}); }

// Indexed by the numeric value of the reset kind, so the order must follow that enumeration.
constexpr const char* resetNames[] = {"GS reset", "GS reset (model 1)", "XG System On", "GM System On",
                                      "GM2 System On"};
// The JSON names of the same kinds, in the same order as resetNames. Scripts read them, so
// changing a word here changes the output format.
constexpr const char* resetKeys[] = {"gs_reset", "gs_model1_reset", "xg_system_on", "gm_system_on",
                                     "gm2_system_on"};
// This checks the lengths only. Two entries swapped in one table would still compile and give
// resets the wrong name.
static_assert(std::size(resetNames) == resetKindCount && std::size(resetKeys) == resetKindCount);

// Adds up the resets of all kinds: counts of 2, 0, 1, 0 and 0 give 3. Both reports also use a sum
// of 0 to mean that no reset was replaced.
std::uint64_t resetsOf(const ConversionReport& r) {
  std::uint64_t total = 0;
  for (const std::uint64_t n : r.resetsReplaced) total += n;
  return total;
}

std::string text(ConsoleLanguage language, Text t, const std::string& first = {},
                 const std::string& second = {}) {
  return formatText(consoleText(language, t), first, second);
}

// The name of the reset the destination gets in place of a source's reset.
const char* resetWrittenName(const ModuleId& destination) {
  return resetNames[static_cast<std::size_t>(resetKindFor(destination))];
}

// A diagnostic in a language, as one line without the program's name.
std::string diagnosticLine(ConsoleLanguage language, const Diagnostic& d, bool forJson = false) {
  // jsonMarks is used only when it was filled, so a diagnostic whose marks do not depend on the
  // console's language can leave it empty and have marks serve both reports.
  std::string line =
      formatText(consoleText(language, d.text), forJson && !d.jsonMarks.empty() ? d.jsonMarks : d.marks);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  constexpr std::string_view name = "tonewarp: ";
  // The name is cut only where it begins the line: "tonewarp: x" becomes "x", and the same words
  // further on stay.
  if (line.compare(0, name.size(), name) == 0) line.erase(0, name.size());
  return line;
}

// The report texts carry their own line ends for the console; an element of the JSON warnings must
// not. Line ends inside the text are kept.
std::string withoutLineEnds(std::string s) {
  while (!s.empty() && (s.front() == '\n')) s.erase(0, 1);
  while (!s.empty() && (s.back() == '\n')) s.pop_back();
  return s;
}

// The warnings the conversion itself found, as their report lines.
std::string sharedChannelText(ConsoleLanguage language, const ConversionReport::SharedChannel& shared) {
  // The inner text joins the two track numbers into one mark for the outer one. Channel 9 shared
  // by tracks 0 and 2 is reported as channel 10, tracks 1 and 3.
  return text(language, Text::reportSharedChannel, std::to_string(shared.channel + 1),
              text(language, Text::reportAnd, std::to_string(shared.firstTrack + 1),
                   std::to_string(shared.track + 1)));
}

std::string cutShortText(ConsoleLanguage language, const ConversionReport& r) {
  // Callers test first that the track is not negative; a negative value means nothing was cut
  // short and would give a senseless track number here.
  return text(language, Text::reportCutShort, std::to_string(r.cutShortInTrack + 1));
}

// What the rhythm merge left out of a part, as a list of counts ("" for nothing).
std::string leftOutText(ConsoleLanguage language, const ConversionReport::MergedPart& part) {
  std::string list;
  const std::pair<Text, std::uint64_t> kinds[] = {{Text::reportControlChanges, part.controlChanges},
                                                  {Text::reportProgramChanges, part.programChanges},
                                                  {Text::reportPitchBends, part.pitchBends},
                                                  {Text::reportChannelPressure, part.channelPressure}};
  for (const auto& [kind, n] : kinds) {
    // Kinds with a count of 0 are skipped before the separator is added, so separators stand only
    // between entries that are shown.
    if (n == 0) continue;
    if (!list.empty()) list += consoleText(language, Text::reportListSeparator);
    list += text(language, kind, std::to_string(n));
  }
  return list;
}

}  // namespace

ConsoleLanguage jsonLanguageOf(ConsoleLanguage language) {
  return language == ConsoleLanguage::english ? language : ConsoleLanguage::japaneseUtf8;
}

// The whole report is gathered in one string and written at the end, which also lets the code ask
// whether anything was added since a given point.
void printReport(const Console& console, const FileReport& report, bool named) {
  const ConsoleLanguage language = console.language;
  std::string out;
  if (!named) {
    const Text outcome = report.result == ReportResult::converted ? Text::lineDone
                         : report.result == ReportResult::failed  ? Text::lineFailed
                                                                  : Text::lineLeft;
    std::string said = consoleText(language, outcome);
    // The detection is needed as well as the code, since these texts name the family and the
    // reason. An output name tells a song that was copied from one that was left where it is.
    if (report.code == "already_made" && report.detection) {
      const ModuleDetection& d = *report.detection;
      said = formatText(
          consoleText(language, report.output.empty() ? Text::lineAlreadyMade : Text::lineCopiedAsMade),
          {familyText(language, d.family), whyText(language, d)});
    }
    out += text(language, Text::reportFile, console.shownOut(report.input), said);
  }
  if (report.detection && report.detection->family != ModuleFamily::unknown)
    out += text(language, Text::reportFamily, detectionText(language, *report.detection));
  if (report.settingsChosen) out += text(language, Text::reportSettingsChosen, report.settings);
  // Marks where the changes begin. The family and settings lines come before it and so do not
  // count as changes.
  const std::size_t changesFrom = out.size();
  const ConversionReport& r = report.conversion;
  for (int channel = 0; channel < channelCount; ++channel) {
    for (const ChannelSelection& s : r.selections[static_cast<std::size_t>(channel)]) {
      std::string what = keyText(s.source);
      if (s.found) {
        // A source 0/0/5 mapped to 8/0/5 begins as "0/0/5 -> 8/0/5", followed by the line of the
        // settings entry. Without an entry, the source key alone is wrapped in the other text.
        what +=
            " -> " + keyText(s.destination) + text(language, Text::reportEntryLine, std::to_string(s.line));
      } else {
        what = text(language, Text::reportNoEntry, what);
      }
      // A single selection is shown plain; three of the same get " x3".
      if (s.count > 1) what += " x" + std::to_string(s.count);
      out += text(language, s.rhythm ? Text::reportRhythmSelection : Text::reportSelection,
                  std::to_string(channel + 1), what);
    }
  }
  // Appends to out by reference and adds no line for a count of 0, so the calls below need no test
  // of their own.
  auto count = [&](Text t, std::uint64_t n) {
    if (n != 0) out += text(language, t, std::to_string(n));
  };
  count(Text::reportNotesMapped, r.notesMapped);
  count(Text::reportDrumEdits, r.drumEditsMoved);
  for (int channel = 0; channel < channelCount; ++channel) {
    const ConversionReport::MergedPart& part = r.mergedParts[static_cast<std::size_t>(channel)];
    if (!part.any()) continue;
    out += text(language, Text::reportMergedPart, std::to_string(channel + 1), std::to_string(part.notes));
    // The second line appears only if the merge left something out; a part may have had nothing
    // but notes.
    if (const std::string list = leftOutText(language, part); !list.empty())
      out += text(language, Text::reportLeftOut, std::to_string(channel + 1), list);
  }
  if (r.resetAdded) out += text(language, Text::reportResetAdded, resetWrittenName(report.destination));
  if (r.resetGaps != 0) {
    out += text(language, Text::reportResetGap, std::to_string(r.resetGaps), std::to_string(r.resetGapTicks));
  }
  // The console gets one total over all kinds of reset, where the JSON report gives a number for
  // each kind.
  if (const std::uint64_t resets = resetsOf(r); resets != 0) {
    out += text(language, Text::reportResets, std::to_string(resets), resetWrittenName(report.destination));
  }
  count(Text::reportRhythmMessages, r.rhythmPartMessages);
  count(Text::reportVoiceReserve, r.voiceReservesReplaced);
  for (const auto& [rule, n] : r.exclusiveRules) {
    out += text(language, Text::reportRule, std::to_string(rule.line), std::to_string(n));
  }
  count(Text::reportTempo, r.tempoChanged);
  if (r.titleReplaced) {
    out += text(language, Text::reportTitle, console.shownOut(r.title));
  }
  // Either count brings the line, and it then shows both, so 4 and 0 are printed together.
  if (r.heldNoteOffsAtRelease + r.heldNoteOffsAtTrackEnd != 0) {
    out += text(language, Text::reportHeldNotes, std::to_string(r.heldNoteOffsAtRelease),
                std::to_string(r.heldNoteOffsAtTrackEnd));
  }
  for (const ConversionReport::SharedChannel& shared : r.sharedChannels)
    out += sharedChannelText(language, shared);
  // Track 0 is a valid answer, so the test is for a negative value and not for zero.
  if (r.cutShortInTrack >= 0) out += cutShortText(language, r);
  // The names in a diagnostic as the console shows them.
  auto shown = [&console](Diagnostic d) {
    // The lambda takes its diagnostic by value: only the copy is changed for the console, and the
    // report keeps the marks that jsonLine writes.
    for (std::string& mark : d.marks) mark = console.shownOut(mark);
    return d;
  };
  if (report.message)
    out += text(language, Text::reportWarning, diagnosticLine(language, shown(*report.message)));
  for (const Diagnostic& w : report.warnings)
    out += text(language, Text::reportWarning, diagnosticLine(language, shown(w)));
  // An unchanged length means no change line, message or warning was added. The text is given only
  // for a conversion that ran to its end, since a failed one cannot claim that nothing needed
  // changing.
  if (out.size() == changesFrom && report.converted) out += text(language, Text::reportNothing);
  writeText(console.out, out);
  std::fflush(console.out);
}

// The object type keeps keys in the order they are first assigned, so the order of the statements
// is the order in the output. Dumping with indent -1 puts everything on one line; line ends within
// strings are escaped, so one input stays one line.
std::string jsonLine(const FileReport& report, ConsoleLanguage consoleLanguage) {
  const ConsoleLanguage language = jsonLanguageOf(consoleLanguage);
  const ConversionReport& r = report.conversion;
  json object;
  object["input"] = report.input;
  object["output"] = report.output.empty() ? json(nullptr) : json(report.output);
  // The enumerator's number is written: 0 converted, 1 failed, 2 skipped. Renumbering ReportResult
  // would change the format.
  object["result"] = static_cast<int>(report.result);
  object["code"] = report.code;
  object["message"] = report.message ? json(diagnosticLine(language, *report.message, true)) : json(nullptr);
  json warnings = json::array();
  // The conversion's own findings come first, then the printed diagnostics. The message that
  // failed or skipped the file is not repeated here, as it has its own key.
  for (const ConversionReport::SharedChannel& shared : r.sharedChannels) {
    warnings.push_back(withoutLineEnds(sharedChannelText(language, shared)));
  }
  if (r.cutShortInTrack >= 0) warnings.push_back(withoutLineEnds(cutShortText(language, r)));
  for (const Diagnostic& w : report.warnings) warnings.push_back(diagnosticLine(language, w, true));
  object["warnings"] = warnings;
  if (report.detection) {
    addDetectionJson(object, *report.detection);
  } else {
    object["family"] = nullptr;  // the file was not read
    object["evidence"] = json::array();
  }
  object["settings"] = report.settings.empty() ? json(nullptr) : json(report.settings);

  json channels = json::array();
  for (int channel = 0; channel < channelCount; ++channel) {
    const auto& selections = r.selections[static_cast<std::size_t>(channel)];
    // channelsUsed holds one bit per channel: channel 9 is bit 0x200 and appears as 10. A channel
    // that is used but selected no program still gets an entry, with empty arrays.
    if ((r.channelsUsed & (1u << channel)) == 0 && selections.empty()) continue;
    json c;
    c["channel"] = channel + 1;
    // Four parallel arrays: the same index in each describes one selection. That is why a
    // selection without an entry pushes null for destination and line instead of nothing.
    json sources = json::array(), destinations = json::array(), lines = json::array(), counts = json::array();
    bool rhythm = false;
    for (const ChannelSelection& s : selections) {
      sources.push_back(keyJson(s.source));
      destinations.push_back(s.found ? keyJson(s.destination) : json(nullptr));
      lines.push_back(s.found ? json(s.line) : json(nullptr));
      counts.push_back(s.count);
      rhythm = s.rhythm;
    }
    c["rhythm"] = rhythm;
    c["source"] = sources;
    c["destination"] = destinations;
    c["lines"] = lines;
    c["counts"] = counts;
    channels.push_back(c);
  }
  object["channels"] = channels;
  object["notes_mapped"] = r.notesMapped;
  object["drum_edits_moved"] = r.drumEditsMoved;
  json merged = json::array();
  for (int channel = 0; channel < channelCount; ++channel) {
    const ConversionReport::MergedPart& part = r.mergedParts[static_cast<std::size_t>(channel)];
    if (!part.any()) continue;
    // A braced list whose elements are all pairs beginning with a string becomes a JSON object, so
    // this pushes one object with left_out nested in it.
    merged.push_back({{"channel", channel + 1},
                      {"notes", part.notes},
                      {"left_out",
                       {{"control_changes", part.controlChanges},
                        {"program_changes", part.programChanges},
                        {"pitch_bends", part.pitchBends},
                        {"channel_pressure", part.channelPressure}}}});
  }
  object["merged_parts"] = merged;
  // Starts as null and becomes an object with the first key assigned to it.
  json exclusive;
  // k indexes the counts and the names alike, so both must list the kinds in the same order. Kinds
  // that did not occur are written as 0.
  for (std::size_t k = 0; k < r.resetsReplaced.size(); ++k) exclusive[resetKeys[k]] = r.resetsReplaced[k];
  // Replaced and added resets are kept apart: a song that had no reset but was given one has null
  // here and the name under reset_added.
  exclusive["reset_written"] = resetsOf(r) != 0 ? json(resetWrittenName(report.destination)) : json(nullptr);
  exclusive["reset_added"] = r.resetAdded ? json(resetWrittenName(report.destination)) : json(nullptr);
  exclusive["reset_gap"] = {{"moved", r.resetGaps}, {"ticks", r.resetGapTicks}};
  exclusive["rhythm_part"] = r.rhythmPartMessages;
  exclusive["voice_reserve"] = r.voiceReservesReplaced;
  json rules = json::array();
  // The JSON has the rule's index besides its line; the console report shows the line alone.
  for (const auto& [rule, n] : r.exclusiveRules) {
    rules.push_back({{"rule", rule.index}, {"line", rule.line}, {"count", n}});
  }
  exclusive["rules"] = rules;
  object["exclusive"] = exclusive;
  object["tempo_changed"] = r.tempoChanged;
  object["title_replaced"] = r.titleReplaced;
  object["held_note_offs"] = {{"pedal_release", r.heldNoteOffsAtRelease},
                              {"track_end", r.heldNoteOffsAtTrackEnd}};
  object["used_tone_lines"] = r.usedToneLines;
  object["used_kit_lines"] = r.usedKitLines;
  // Bytes that are not UTF-8 (a file name from an old system) are replaced, not refused.
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tonewarp
