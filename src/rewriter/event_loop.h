// src/rewriter/event_loop.h
// convertFile: converts one Standard MIDI File. It obtains the record storage,
// loads the settings (once, or per track when the settings name does not end in
// ".cfg"), opens the input and a temporary output, copies the framing and runs
// the event loop: every event of every track is read, its delta time and status
// byte copied under the running-status rules, and the rest copied, rewritten
// here (tempo, title, end of track) or handed to its handler. The output is
// written as the input is read, with one event in hand; each track's length is
// patched when its end-of-track event has been written. Memory does not grow
// with the input or its number of tracks.
#pragma once

#include <cstdio>
#include <string>

#include "rewriter/convert_options.h"
#include "rewriter/result_code.h"
#include "settings/run_state.h"

struct ConvertRequest {
  std::string inputName;
  std::string tempOutputName;  // the file to write (created, or replaced)
  std::string settingsName;
  std::string templateName;    // empty: no template
  ConvertOptions options;
  // Where the percentage is kept up to date ("\b\b\b\b%3d%"); null: not shown.
  std::FILE* progress = nullptr;
  // False: every event goes through readEventHead and its handler, none
  // through the plain path. The output is the same either way; tests compare them.
  bool plainPath = true;
};

struct ConvertResult {
  ResultCode code = ResultCode::converted;
  std::string failedName;  // with a fatal code: the file the failure concerns
  int systemError = 0;     // with it, the errno of a failed open, read, write or close; 0: none
};

ConvertResult convertFile(RunState& state, const ConvertRequest& request);

// The same with a temporary output that is already open (a mkstemp descriptor,
// empty); convertFile takes it over and closes it in every case.
ConvertResult convertFile(RunState& state, const ConvertRequest& request, int outputFd);
