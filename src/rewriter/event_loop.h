// src/rewriter/event_loop.h
// convertFile: converts one Standard MIDI File. It obtains the record storage,
// loads the settings (once, or per track, as the request's plan says), opens
// the input and a temporary output, copies the framing and runs the event
// loop: every event of every track is read, its delta time and status byte
// copied under the running-status rules, and the rest copied, rewritten here
// (tempo, title, end of track) or handed to its handler. The output is written
// as the input is read, with one event in hand; each track's length is patched
// when its end-of-track event has been written. A song in which a channel
// was found in two tracks is read once more at the end, through the input
// stream, to judge whether that can matter (shared_channels.h); with
// --add-reset or --reset-gap it is read twice before its tracks are
// converted (reset_plan.h). Memory does not grow with the input, its number
// of tracks or its resets: the plan keeps 256 resets at most, the judge a
// few figures per channel (a report, when one is asked for, grows with what
// it lists). An input that ends inside a track has that track closed where
// its last whole event ended. An RMID file is converted as
// the SMF in its data chunk and written back as RMID. Chunks that are no
// track, before, between or after the tracks, are copied through unchanged.
// Nothing here prints: the progress figure goes up through a callback, and
// the result names what failed, with the system's reason taken at the call
// that failed (or why there was nothing to convert, or which track the input
// ended in).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "io/byte_streams.h"
#include "mapping/channel_state.h"
#include "mapping/conversion_report.h"
#include "mapping/used_entries.h"
#include "rewriter/converter_state.h"
#include "rewriter/result_code.h"
#include "rewriter/shared_channels.h"
#include "settings/convert_options.h"
#include "settings/settings_cache.h"
#include "settings/track_assignments.h"

namespace tonewarp {

// Which settings a conversion loads: one file for every track, or, with
// `perTrack`, for each track the file its track assignment names (a track
// without a name has none, and its load fails). The driver decides and
// resolves the names; the converter only loads them.
struct SettingsPlan {
  std::string oneFile;
  const TrackAssignments* perTrack = nullptr;
  // Settings files held in memory, by name: a name found here is read from
  // its text instead of from the disk (tests and fuzz targets).
  const std::map<std::string, std::string, std::less<>>* texts = nullptr;
  // Settings files read once for the whole run: a name found here is copied
  // from it instead of read again.
  const SettingsCache* cache = nullptr;

  const std::string& nameFor(std::int64_t track) const {
    return perTrack != nullptr ? perTrack->nameOf(track) : oneFile;
  }
  // The text held in memory for `name`; null: it is read from the disk.
  const std::string* textOf(const std::string& name) const {
    if (texts == nullptr) return nullptr;
    const auto found = texts->find(name);
    return found != texts->end() ? &found->second : nullptr;
  }
};

// What mapping held when a conversion ended: the channel states, and the
// entries used since the last settings load.
struct MappingAfter {
  ChannelStates channels{};
  UsedEntries used;
};

struct ConvertRequest {
  std::string inputName;
  std::string tempOutputName;  // the file to write (created, or replaced)
  SettingsPlan settings;
  std::string templateName;  // empty: no template
  ConvertOptions options;
  // Called with the percentage of the input read, checked every 101 events
  // and passed on when it has changed; empty: no progress is shown.
  std::function<void(int percent)> progress;
  // Buffers for the streams, lent for the conversion; null: its own.
  StreamBuffers* buffers = nullptr;
  // Where the conversion records what it changes (--report); null: nowhere,
  // at no cost.
  ConversionReport* report = nullptr;
  // False: every event goes through readEventHead and its handler, none
  // through the plain path. The output is the same either way; tests compare them.
  bool plainPath = true;
  // In memory instead of on files: the input is read from `inputBytes` (its
  // name still names it in a result), and the output goes into `outputBytes`
  // (tempOutputName is not used). Either may be given alone.
  const std::vector<std::uint8_t>* inputBytes = nullptr;
  std::vector<std::uint8_t>* outputBytes = nullptr;
  // With a template asked for: its text goes here instead of to templateName.
  std::string* templateText = nullptr;
  // The values the [EXCLUSIVE] rules captured start at 0 for this file,
  // instead of going on from the state's last conversion (--jobs).
  bool freshCaptures = false;
  // Whether the result tells the families whose resets the song holds
  // (ConvertResult::resetFamilies), at a glance at each exclusive message.
  bool resetFamilies = false;
  // Where mapping's state goes when the conversion ends, on every path (the
  // tests look at it); null: nowhere.
  MappingAfter* mappingAfter = nullptr;
};

struct ConvertResult {
  ResultCode code = ResultCode::converted;
  std::string failedName;  // with a fatal code: the file the failure concerns (the input's name else)
  // With it, the errno taken at the open, read, write or close that failed;
  // 0: none did (the file's content is at fault).
  int systemError = 0;
  // When the input ended inside a track: that track's index (0 for the first),
  // closed as if an end-of-track event had followed. The conversion has still
  // succeeded; the driver warns. noCutTrack otherwise.
  static constexpr std::int64_t noCutTrack = -1;
  std::int64_t cutTrack = noCutTrack;
  // With convertedSharedChannel: the channel whose selection changes in one
  // track while another plays it, and the two tracks.
  ChannelRisk channelRisk{};
  // With ConvertRequest::resetFamilies: the families whose resets the song
  // holds, a bit per ModuleFamily (bit n: ModuleFamily n), read from each
  // exclusive message as detectModule reads it, so that a named table's
  // guard (contradictsSource) needs no reading of its own.
  std::uint16_t resetFamilies = 0;

  Failure failure() const { return {code, failedName, systemError}; }
};

ConvertResult convertFile(ConverterState& state, const ConvertRequest& request);

// The same with a temporary output that is already open (a mkstemp descriptor,
// empty); convertFile takes it over and closes it in every case.
ConvertResult convertFile(ConverterState& state, const ConvertRequest& request, int outputFd);

}  // namespace tonewarp
