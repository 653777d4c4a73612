// src/driver/report.h
// The report of one input file (--report, --report-json): what its conversion
// changed, as the converter recorded it (mapping/conversion_report.h), with
// what the batch knows around it: the input and output names, the outcome,
// the message of a failure and the warnings printed. printReport writes it as
// a few readable lines in the console's language; jsonLine as one JSON
// object on one line, with the stable keys the manual page lists. Both begin
// with the module the song was made for (driver/detection_text.h,
// detection_json.h) and, with --to, the settings file chosen for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "mapping/conversion_report.h"
#include "rewriter/module_detection.h"
#include "rewriter/result_code.h"
#include "settings/conversion_tables.h"

namespace tonewarp {

enum class ReportResult { converted = 0, failed = 1, skipped = 2 };

// A diagnostic as printed: its text and its marks.
struct Diagnostic {
  Text text;
  std::vector<std::string> marks;
  // When a mark holds text of the console's language (what a song was made
  // for): the marks as the JSON report has them, in English or UTF-8.
  std::vector<std::string> jsonMarks = {};
};

struct FileReport {
  std::string input;
  std::string output;  // empty: none placed (a dry run, a failure)
  ReportResult result = ReportResult::converted;
  // Why: a stable word for scripts ("converted", "not_midi", "backup_exists",
  // ...; the manual page lists them), and the diagnostic that failed the file
  // or left it as it was.
  std::string code = "converted";
  std::optional<Diagnostic> message;
  std::vector<Diagnostic> warnings;  // every other diagnostic printed for the file
  ConversionReport conversion;
  bool converted = false;  // the conversion ran to its end: `conversion` holds it
  ModuleId destination;    // the destination of the last settings load
  // The module the song was made for, once it was read.
  std::optional<ModuleDetection> detection;
  std::string settings;         // the settings file used, as given or as --to chose it; empty: per track
  bool settingsChosen = false;  // --to chose it
};

// The language of the JSON reports for a console's: the Japanese texts of a
// JSON object are UTF-8, whatever the console's encoding.
ConsoleLanguage jsonLanguageOf(ConsoleLanguage language);

// The lines of --report, after the file's console line; `named`: that line was
// shown, else a line that names the file and its outcome comes first.
void printReport(const Console& console, const FileReport& report, bool named);
// One JSON object and a line end: the input's line of --report-json.
std::string jsonLine(const FileReport& report, ConsoleLanguage language);

}  // namespace tonewarp
