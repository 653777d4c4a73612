// src/driver/detection_text.h
// How the console and the reports tell which module a song was made for
// (rewriter/module_detection.h), in the console's language: a family by its
// name, a piece of evidence as "GS reset at 0:00.000, track 1" ("GS reset、
// 0:00.000、トラック 1"), and a whole detection as its family with the
// evidence that decided it: "GS (GS reset at 0:00.000, track 1)"; a mixed
// song names each family it found, "GS (...); XG (...)"; a song in which
// nothing of a family came is "General MIDI (nothing of another module
// found)". Tracks and channels are counted from 1, times are from the start
// of the song by its tempo map. The names of the messages are the same in
// both languages, as the module makers spell them. Nothing here prints.
#pragma once

#include <string>
#include <vector>

#include "driver/messages.h"
#include "rewriter/module_detection.h"
#include "rewriter/module_family.h"

namespace tonewarp {

// "m:ss.mmm", rounded to the millisecond; minutes as many as it takes.
std::string songTime(double seconds);

std::string familyText(ConsoleLanguage language, ModuleFamily family);
// One piece of evidence, where it first came: "XG part parameter for channel
// 11 at 0:00.500, track 2", "bank MSB 127 on channel 3 at 0:01.000, track 1".
std::string evidenceText(ConsoleLanguage language, const Evidence& evidence);
// What decided the family: the finding's evidence, or that nothing was found.
std::string findingText(ConsoleLanguage language, const ModuleDetection& detection,
                        const FamilyFinding& finding);
// What decided the detection's family: its first finding's evidence, or
// that nothing was found.
std::string whyText(ConsoleLanguage language, const ModuleDetection& detection);
// Each family of `findings` with what decided it: "XG (XG System On at ...)",
// several joined by "; ".
std::string familiesText(ConsoleLanguage language, const ModuleDetection& detection,
                         const std::vector<FamilyFinding>& findings);
// The whole detection: its family and why, "mixed: GS (...); XG (...)" for a
// mixed song, "unknown" for one that is no MIDI file.
std::string detectionText(ConsoleLanguage language, const ModuleDetection& detection);
// The reset families of the song (table_choice.h, resetFamilies), each with
// its first reset: what a refusal says the song was made for.
std::vector<FamilyFinding> resetFindings(const ModuleDetection& detection);

}  // namespace tonewarp
