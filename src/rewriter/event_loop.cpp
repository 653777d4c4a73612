// src/rewriter/event_loop.cpp
#include "rewriter/event_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

#include "mapping/control_change.h"
#include "mapping/notes.h"
#include "mapping/program_change.h"
#include "rewriter/conversion_run.h"
#include "rewriter/exclusive.h"
#include "rewriter/framing.h"
#include "rewriter/plain_events.h"
#include "rewriter/var_len.h"
#include "settings/settings_reader.h"
#include "settings/template_writer.h"

namespace {

constexpr int metaTitleText = 0x01;
constexpr int metaTrackName = 0x03;
constexpr int metaEndOfTrack = 0x2F;
constexpr int metaTempo = 0x51;
constexpr std::int64_t microsecondsPerMinute = 60000000;

bool isExclusiveOrMeta(std::uint8_t status) { return status == 0xF0 || status == 0xF7 || status == 0xFF; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One settings file for all tracks when the name's extension is ".cfg".
bool hasCfgExtension(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = name.substr(dot);
  if (ext.size() != 4) return false;
  return lowerAscii(ext[1]) == 'c' && lowerAscii(ext[2]) == 'f' && lowerAscii(ext[3]) == 'g';
}

void copyCounted(ConversionRun& run, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const int b = run.input.getByte();
    if (b < 0) return;
    run.output.putByte(b);
  }
}

void skipCounted(ConversionRun& run, std::int32_t count) {
  for (std::int32_t i = 0; i < count && run.input.getByte() >= 0; ++i) {
  }
}

// A meta event whose first length byte has been read: copy length and data.
void copyMetaBody(ConversionRun& run, int firstLengthByte) {
  run.output.putByte(firstLengthByte);
  copyCounted(run, readVarLen(run.input, run.output, firstLengthByte));
}

// Tempo by [TEMPO CHANGE], through whole beats per minute. A tempo that cannot
// be computed (0, a result of 0 beats or less, or one that does not fit three
// bytes) is copied unchanged.
std::int64_t rescaleTempo(const ConversionTables& tables, std::int64_t tempo) {
  if (tempo <= 0) return tempo;
  std::int64_t bpm = microsecondsPerMinute / tempo;
  bpm = bpm * tables.tempoRate / 100 + tables.tempoOffset;
  if (bpm <= 0) return tempo;
  const std::int64_t result = microsecondsPerMinute / bpm;
  if (result <= 0 || result > 0xFFFFFF) return tempo;
  return result;
}

void handleTempo(ConversionRun& run) {
  const int lengthByte = run.input.getByte();
  if (lengthByte != 3) {  // not the three-byte form: copied like any other meta event
    copyMetaBody(run, lengthByte);
    return;
  }
  run.output.putByte(lengthByte);
  std::int64_t tempo = 0;
  for (int i = 0; i < 3; ++i) tempo = (tempo << 8) | (run.input.getByte() & 0xFF);
  const std::int64_t rescaled = rescaleTempo(run.tables, tempo);
  run.output.writeBytes((rescaled >> 16) & 0xFF, (rescaled >> 8) & 0xFF, rescaled & 0xFF);
}

// The first text or sequence name event of track 0 takes the [TITLE] text,
// without the line end of its settings line.
void replaceTitle(ConversionRun& run) {
  const int first = run.input.getByte();
  skipCounted(run, skipVarLen(run.input, first));
  std::string text = run.tables.title;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  writeVarLen(run.output, static_cast<std::int32_t>(text.size()));
  run.output.writeText(text);
  run.tables.title.clear();
}

enum class LoopStep { next, stop };

LoopStep handleMeta(ConversionRun& run, ConvertResult& result) {
  const int type = run.dataByte1;
  run.output.putByte(type);
  switch (type) {
    case metaEndOfTrack: {
      writeHeldNotesAtTrackEnd(run);
      run.output.putByte(run.input.getByte());  // only the one length byte is copied
      finishTrack(run);
      if (copyTrackHeader(run) != -1) return LoopStep::stop;
      if (!run.oneSettingsFile) {
        const std::string& name = run.trackAssignments.nameOf(run.trackIndex);
        errno = 0;
        if (loadSettings(run.tables, run.channels, name) != -1) {
          result = {ResultCode::settingsUnreadable, name, errno};
          return LoopStep::stop;
        }
      }
      return LoopStep::next;
    }
    case metaTempo:
      handleTempo(run);
      return LoopStep::next;
    case metaTitleText:
    case metaTrackName:
      if (run.trackIndex == 0 && !run.tables.title.empty()) {
        replaceTitle(run);
        return LoopStep::next;
      }
      break;
    default:
      break;
  }
  copyMetaBody(run, run.input.getByte());
  return LoopStep::next;
}

// What the console shows: the last percentage written, and when the stream
// was last flushed.
struct ProgressShown {
  int percent = -1;
  std::chrono::steady_clock::time_point flushed = std::chrono::steady_clock::now();
};

// A changed figure is flushed when the last flush is 20 ms old: a small file
// converts in far less, and one write per figure would cost more than its
// conversion; the figures still reach the stream in order.
constexpr std::chrono::milliseconds progressFlushInterval{20};

void showProgress(ConversionRun& run, std::FILE* progress, ProgressShown& shown) {
  if (run.progressCount != 100) {
    ++run.progressCount;
    return;
  }
  run.progressCount = 0;
  if (run.onePercent == 0) return;
  const auto percent = static_cast<int>(static_cast<std::uint32_t>(run.input.position() / run.onePercent));
  if (percent >= 0 && percent <= 999) {
    // What "\b\b\b\b%3d%%" prints, without the formatting machinery: this
    // runs every hundred events.
    char text[8] = {'\b', '\b', '\b', '\b', ' ', ' ', ' ', '%'};
    text[6] = static_cast<char>('0' + percent % 10);
    if (percent >= 10) text[5] = static_cast<char>('0' + percent / 10 % 10);
    if (percent >= 100) text[4] = static_cast<char>('0' + percent / 100);
    std::fwrite(text, 1, sizeof text, progress);
  } else {
    std::fprintf(progress, "\b\b\b\b%3d%%", percent);
  }
  // The same value again changes nothing on the screen: flush only on a change.
  if (percent != shown.percent) {
    const auto now = std::chrono::steady_clock::now();
    if (now - shown.flushed >= progressFlushInterval) {
      std::fflush(progress);
      shown.flushed = now;
    }
  }
  shown.percent = percent;
}

// Reads the delta time and status of one event and writes them under the
// running-status rules. False at the end of the input.
bool readEventHead(ConversionRun& run) {
  InputStream& in = run.input;
  OutputFile& out = run.output;
  run.eventDeltaPos = out.tell();
  const int first = in.getByte();
  if (first < 0) return false;
  out.putByte(first);
  run.eventDelta = readVarLen(in, out, first);
  if (run.pendingDelta != 0) {
    // Rewrite the delta with the carried time; the copied bytes are discarded,
    // so an overlong encoding leaves nothing behind.
    out.seekFromEnd(run.eventDeltaPos - out.end());
    run.eventDelta = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(run.eventDelta) + run.pendingDelta, maxVarLen));
    writeVarLen(out, run.eventDelta);
  }

  // The decisions are made in locals and stored once: this runs for every event.
  const std::uint8_t previous = run.status;
  std::uint8_t status = previous;
  std::uint8_t mode = 0;
  const auto s = static_cast<std::uint8_t>(in.getByte());
  if (s < 0x80) {
    run.dataByte1 = s;
    if (isExclusiveOrMeta(previous) && run.lastChannelStatus != 0) {
      // Running status across a meta or exclusive event: real files rely on
      // it, so the last channel status of the track is taken, written again.
      status = run.lastChannelStatus;
      mode = 1;
    }
  } else {
    status = s;
    run.dataByte1 = static_cast<std::uint8_t>(in.getByte());
    mode = (s == previous && mayRunOn(s)) ? 0 : 1;
  }

  if (status < 0xF0) {
    run.markChannelUsed(status & 0x0F);
    run.lastChannelStatus = status;
    if (isOn(run.mergeRhythmToCh10) && run.channels[status & 0x0F].isRhythm == rhythmPart) {
      status = static_cast<std::uint8_t>((status & 0xF0) | 9);
    }
  }

  if (mode == 0 && run.forceStatus == optionOn) mode = 1;
  if (mode == 1) out.putByte(status);
  run.status = status;
  run.statusMode = mode;
  run.forceStatus = optionOff;
  run.pendingDelta = 0;
  return true;
}

void runEventLoop(ConversionRun& run, ConvertResult& result, std::FILE* progress, bool plainPath) {
  ProgressShown shown;
  PlainSetup plain;
  for (;;) {
    if (progress != nullptr) showProgress(run, progress, shown);
    if (plainPath) {
      preparePlainSetup(run, plain);
      if (runPlainEvents(run, plain, progress != nullptr) > 0) continue;
    }
    if (!readEventHead(run)) return;
    const std::uint8_t status = run.status;
    switch (status >> 4) {
      case 0x8:
      case 0x9:
        handleNote(run, status, run.dataByte1);
        break;
      case 0xA:
      case 0xE:
        run.output.putByte(run.dataByte1);
        run.output.putByte(run.input.getByte());
        break;
      case 0xB:
        handleControlChange(run, status & 0x0F, run.dataByte1);
        break;
      case 0xC:
        handleProgramChange(run, status & 0x0F, run.dataByte1);
        break;
      case 0xD:
        run.output.putByte(run.dataByte1);
        break;
      default:
        if (status == 0xFF) {
          if (handleMeta(run, result) == LoopStep::stop) return;
        } else if (status == 0xF0 || status == 0xF7) {
          handleExclusive(run, run.dataByte1);
        }
        // F1..F6, F8..FE: nothing more; the byte after the status is lost.
        break;
    }
  }
}

// The conversion proper. `outputFd` becomes -1 once run.output owns it.
ConvertResult convertWithRun(RunState& state, const ConvertRequest& request, int& outputFd) {
  const bool outputOpen = outputFd >= 0;
  ConversionRun run(state, request.options);
  if (outputOpen) {
    run.output.adopt(outputFd);  // closed by run.output on every path
    outputFd = -1;
  }

  RecordStorage storage(state.tables);
  if (!storage.obtain()) return {ResultCode::outOfMemory, {}};
  state.tables.usedToneEntries.clear();
  state.tables.usedDrumKits.clear();

  run.oneSettingsFile = hasCfgExtension(request.settingsName);
  const std::string& firstSettings =
      run.oneSettingsFile ? request.settingsName : state.trackAssignments.nameOf(0);
  errno = 0;  // each failure below reports the errno of the call that failed, or 0
  if (loadSettings(state.tables, state.channels, firstSettings) != -1) {
    return {ResultCode::settingsUnreadable, firstSettings, errno};
  }

  if (!run.input.open(request.inputName)) return {ResultCode::inputUnreadable, request.inputName, errno};
  if (!outputOpen && !run.output.create(request.tempOutputName)) {
    return {ResultCode::badMidiFile, request.tempOutputName, errno};
  }
  run.onePercent = run.input.size() / 100;

  const ResultCode header = copyFileHeader(run);
  if (header != ResultCode::converted) return {header, request.inputName};

  ConvertResult result;
  if (copyTrackHeader(run) == -1) runEventLoop(run, result, request.progress, request.plainPath);
  if (isFatal(result.code)) return result;

  const bool readFailed = run.input.readFailed();
  const int readError = readFailed ? errno : 0;  // a failed read ends the input at once
  run.input.close();
  if (!run.output.close()) return {ResultCode::badMidiFile, request.tempOutputName, errno};
  if (readFailed) return {ResultCode::inputUnreadable, request.inputName, readError};

  errno = 0;
  if (!request.templateName.empty() && writeSettingsTemplate(state.tables, request.templateName) != -1) {
    return {ResultCode::templateUnwritable, request.templateName, errno};
  }
  return {run.sharedChannel ? ResultCode::convertedSharedChannel : ResultCode::converted, {}};
}

}  // namespace

ConvertResult convertFile(RunState& state, const ConvertRequest& request) {
  return convertFile(state, request, -1);
}

ConvertResult convertFile(RunState& state, const ConvertRequest& request, int outputFd) {
  // Memory that cannot be had is a result like any other failure: nothing
  // thrown leaves the converter, and every file it opened is closed.
  try {
    return convertWithRun(state, request, outputFd);
  } catch (const std::bad_alloc&) {
    if (outputFd >= 0) ::close(outputFd);
    return {ResultCode::outOfMemory, {}};
  }
}
