// src/driver/detection_json.h
// A detection in the JSON reports (--report-json of a conversion, and of
// --identify), under stable keys: "family", the family's code ("gs", "xg",
// "gm", "gm2", "korg", "maker41-16h", "mixed", "unknown"), and "evidence",
// what decided it: one object per family named (two or more for a mixed
// song; none for a song in which nothing of a family came), each with the
// family's code, the message's code ("gs-reset", "bank-xg", ...), and where
// it first came: its track (from 1), its tick in that track and its time in
// seconds from the start of the song.
#pragma once

#include <nlohmann/json.hpp>

#include "rewriter/module_detection.h"

namespace tonewarp {

// One piece of evidence: {"message", "track", "tick", "seconds"}.
nlohmann::ordered_json evidenceJson(const Evidence& evidence);
// Adds "family" and "evidence" to `object`.
void addDetectionJson(nlohmann::ordered_json& object, const ModuleDetection& detection);

}  // namespace tonewarp
