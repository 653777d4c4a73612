// src/rewriter/event_loop.cpp
#include "rewriter/event_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

#include "io/var_len.h"
#include "mapping/control_change.h"
#include "mapping/map_builder.h"
#include "mapping/module_rules.h"
#include "mapping/notes.h"
#include "mapping/part_messages.h"
#include "mapping/pedal.h"
#include "mapping/program_change.h"
#include "mapping/rhythm_merge.h"
#include "rewriter/event_cursor.h"
#include "rewriter/exclusive.h"
#include "rewriter/file_run.h"
#include "rewriter/framing.h"
#include "rewriter/plain_events.h"
#include "rewriter/reset_plan.h"
#include "rewriter/riff_envelope.h"
#include "rewriter/shared_channels.h"
#include "settings/load_indexes.h"
#include "settings/settings_reader.h"
#include "settings/template_writer.h"

namespace tonewarp {

namespace {

constexpr int metaTitleText = 0x01;
constexpr int metaTrackName = 0x03;
constexpr int metaEndOfTrack = 0x2F;
constexpr int metaTempo = 0x51;
constexpr std::int64_t microsecondsPerMinute = 60000000;

// Loads the settings of the plan for `name` and starts the channels afresh
// under them; unreadable, with the system's reason, when the file cannot be
// read.
LoadResult loadSettingsFor(FileRun& f, const SettingsPlan& plan, const std::string& name) {
  ConversionTables& tables = f.loadedTables;
  LoadResult load = LoadResult::unreadable;
  const SettingsCache::Entry* cached = plan.cache != nullptr ? plan.cache->find(name) : nullptr;
  if (cached != nullptr) {
    load = cached->result;
    if (load == LoadResult::loaded) copyLoadedTables(tables, cached->tables);
  } else if (const std::string* text = plan.textOf(name); text != nullptr) {
    load = loadSettingsText(tables, *text);
  } else {
    load = loadSettings(tables, name);
  }
  if (load != LoadResult::loaded) return load;
  f.titleTaken = false;
  startLoad(f.run);
  f.exclusiveHeads.build(f.run.tables, f.watchResetFamilies);
  return load;
}

// A meta event whose first length byte has been read: copy length and data.
void copyMetaBody(ConversionRun& run, int firstLengthByte) {
  run.output.putByte(firstLengthByte);
  copyBytes(run.input, run.output,
            static_cast<std::uint64_t>(readVarLen(run.input, run.output, firstLengthByte)));
}

// Tempo by [TEMPO CHANGE]: the beats per minute 60000000 / t, scaled by the
// rate in percent and shifted by the offset, turned back into microseconds per
// beat without rounding on the way:
//   t' = 6000000000 t / (60000000 rate + 100 offset t), to the nearest, halves up.
// A tempo that cannot be computed (0, a divisor of 0 or less, a result that
// does not fit three bytes or is 0) is copied unchanged. With t below 2^24 and
// 16-bit rate and offset every product fits 64 bits.
std::int64_t rescaleTempo(const ConversionTables& tables, std::int64_t tempo) {
  if (tempo <= 0) return tempo;
  const std::int64_t numerator = 100 * microsecondsPerMinute * tempo;
  const std::int64_t divisor = microsecondsPerMinute * tables.tempoRate + 100 * tables.tempoOffset * tempo;
  if (divisor <= 0) return tempo;
  const std::int64_t result = (2 * numerator + divisor) / (2 * divisor);
  if (result < 1 || result > 0xFFFFFF) return tempo;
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
  if (run.report != nullptr && rescaled != tempo) ++run.report->tempoChanged;
  run.output.writeBytes((rescaled >> 16) & 0xFF, (rescaled >> 8) & 0xFF, rescaled & 0xFF);
}

// The first text or sequence name event of track 0 takes the [TITLE] text,
// without the line end of its settings line.
void replaceTitle(FileRun& f) {
  ConversionRun& run = f.run;
  const int first = run.input.getByte();
  skipBytes(run.input, static_cast<std::uint64_t>(skipVarLen(run.input, first)));
  const std::string_view text = titleText(run.tables);
  if (run.report != nullptr) {
    run.report->titleReplaced = true;
    run.report->title = text;
  }
  writeVarLen(run.output, static_cast<std::int32_t>(text.size()));
  run.output.writeText(text);
  f.titleTaken = true;
}

// After a meta event: on with the next, stop (the input has ended after the
// last track, or the conversion has failed), or the input ended inside the
// end-of-track event just read: the track is closed where the event began.
enum class MetaStep { next, stop, cut };

// The input ended inside a chunk header (`cut`) after the last whole track:
// the file was cut short there if the header chunk declares more tracks;
// beyond them, the bytes are only stray bytes.
void noteTrackHeader(TrackHeader copied, const FileRun& f, const HeaderChunk& header, ConvertResult& result) {
  if (copied == TrackHeader::cut && f.trackIndex < header.declaredTracks) result.cutTrack = f.trackIndex;
}

MetaStep handleMeta(FileRun& f, const ConvertRequest& request, const HeaderChunk& header,
                    ConvertResult& result) {
  ConversionRun& run = f.run;
  const SettingsPlan& plan = request.settings;
  const int type = f.cursor.dataByte1;
  run.output.putByte(type);
  switch (type) {
    case metaEndOfTrack: {
      writeHeldNotesAtTrackEnd(run);
      run.output.putByte(run.input.getByte());  // only the one length byte is copied
      if (run.input.ended()) return MetaStep::cut;
      if (finishTrack(f) != TrackEnd::finished) {
        result = {ResultCode::trackTooLong, request.inputName};
        return MetaStep::stop;
      }
      const TrackHeader next = copyTrackHeader(f);
      noteTrackHeader(next, f, header, result);
      if (next != TrackHeader::copied) return MetaStep::stop;
      if (plan.perTrack == nullptr) return MetaStep::next;
      const std::string& name = plan.nameFor(f.trackIndex);
      if (const LoadResult load = loadSettingsFor(f, plan, name); load != LoadResult::loaded) {
        result = {ResultCode::settingsUnreadable, name, load.systemError()};
        return MetaStep::stop;
      }
      return MetaStep::next;
    }
    case metaTempo:
      handleTempo(run);
      return MetaStep::next;
    case metaTitleText:
    case metaTrackName:
      if (f.trackIndex == 0 && !f.titleTaken && !run.tables.title.empty()) {
        replaceTitle(f);
        return MetaStep::next;
      }
      break;
    default:
      break;
  }
  copyMetaBody(run, run.input.getByte());
  return MetaStep::next;
}

// The input has ended inside the current track, in the event begun at
// eventDeltaPos (or where its delta time was due). That event's bytes are
// taken back; whatever its handler changed in the channel state stays. The
// track is closed as by an end-of-track event of delta time 0, the held
// note-offs of the pedal conversion before it, and counted as completed.
void closeCutTrack(FileRun& f, const ConvertRequest& request, ConvertResult& result) {
  ConversionRun& run = f.run;
  run.output.seekFromEnd(f.cursor.deltaPos - run.output.end());
  run.output.writeBytes(0x00, 0xFF, metaEndOfTrack);
  writeHeldNotesAtTrackEnd(run);
  run.output.putByte(0x00);
  const std::int64_t track = f.trackIndex;
  if (finishTrack(f) != TrackEnd::finished) {
    result = {ResultCode::trackTooLong, request.inputName};
    return;
  }
  result.cutTrack = track;
}

// Every 101 events the percentage of the input read is worked out, and
// passed up when it differs from the last one passed.
void showProgress(FileRun& f, const std::function<void(int)>& progress, int& shown) {
  if (f.progressCount != 100) {
    ++f.progressCount;
    return;
  }
  f.progressCount = 0;
  if (f.onePercent == 0) return;
  const auto percent = static_cast<int>(static_cast<std::uint32_t>(f.run.input.position() / f.onePercent));
  if (percent == shown) return;
  shown = percent;
  progress(percent);
}

// Reads the delta time and status of one event and begins it (beginEvent):
// its delta time written, with any carried time, and its status byte under
// the running-status rules. False when the input ends before the event's
// first data byte: the event is not handled at all. With --reset-gap,
// `shifter` says by how much the delta time grows.
bool readEventHead(FileRun& f, ResetShifter* shifter) {
  InputStream& in = f.run.input;
  OutputFile& out = f.run.output;
  EventCursor& cursor = f.cursor;
  const std::int64_t deltaPos = out.tell();
  cursor.deltaPos = deltaPos;  // where a cut track is closed, even before the event begins
  const int first = in.getByte();
  if (first < 0) return false;
  out.putByte(first);
  std::int32_t delta = readVarLen(in, out, first);
  const auto s = static_cast<std::uint8_t>(in.getByte());
  if (in.ended()) return false;  // in the delta time, or at the status byte
  if (shifter != nullptr) {
    const std::uint32_t shift = shifter->shiftFor(f.trackIndex, delta, s == 0xFF);
    cursor.pendingDelta = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(cursor.pendingDelta) + shift, maxVarLen));
  }
  if (cursor.pendingDelta != 0) {
    // Rewrite the delta with the carried time; the copied bytes are discarded,
    // so an overlong encoding leaves nothing behind. The status byte is not
    // written yet.
    out.seekFromEnd(deltaPos - out.end());
    delta = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(delta) + cursor.pendingDelta, maxVarLen));
    writeVarLen(out, delta);
  }
  std::uint8_t dataByte1 = s;
  if (s >= 0x80) {
    dataByte1 = static_cast<std::uint8_t>(in.getByte());
    if (in.ended()) {
      // The channel is known, and counts, though the event is never handled.
      if (s < 0xF0) f.channels.mark(s & 0x0F);
      return false;
    }
  }
  const std::uint8_t read = beginEvent(cursor, out, {deltaPos, delta, s, dataByte1}, f.run.maps.statusOut);
  if (read < 0xF0) f.channels.mark(read & 0x0F);
  return true;
}

struct LoopContext {
  const ConvertRequest& request;
  const HeaderChunk& header;
  ConvertResult& result;
  bool counting;
  ResetShifter* shifter = nullptr;  // --reset-gap moves events
  int shown = 0;                    // the driver shows 0 before the conversion starts
};

// The handler of the event whose delta time and status byte readEventHead wrote.
MetaStep dispatchEvent(FileRun& f, LoopContext& context) {
  ConversionRun& run = f.run;
  const std::uint8_t status = f.cursor.status;
  const std::uint8_t dataByte1 = f.cursor.dataByte1;
  if (status < 0xF0 && isLeftOutKind(status) && isMergedStatus(run.maps, status)) {
    endEvent(f, handleLeftOutMessage(run, status, dataByte1));
    return MetaStep::next;
  }
  switch (status >> 4) {
    case 0x8:
    case 0x9:
      endEvent(f, handleNote(run, status, dataByte1));
      break;
    case 0xA:
      endEvent(f, handleKeyPressure(run, status, dataByte1));
      break;
    case 0xE:
      run.output.writeBytes(dataByte1, run.input.getByte());
      break;
    case 0xB:
      handleControlChange(run, status & 0x0F, dataByte1, f.cursor.statusWritten);
      break;
    case 0xC:
      endEvent(f, handleProgramChange(run, status & 0x0F, dataByte1));
      break;
    case 0xD:
      run.output.putByte(dataByte1);
      break;
    default:
      if (status == 0xFF) return handleMeta(f, context.request, context.header, context.result);
      if (status == 0xF0 || status == 0xF7) handleExclusive(f, dataByte1);
      // F1..F6, F8..FE: nothing more; the byte after the status is lost.
      break;
  }
  return MetaStep::next;
}

// One event from its first byte: its head and its handler. The plain path
// takes only events that lie whole in the input's buffer, so the end of the
// input is always met here: a read past it reads as -1 and the handler goes
// on with it, and the bytes it wrote for its event are taken back here, in
// one place.
LoopStep wholeEvent(FileRun& f, void* c) {
  LoopContext& context = *static_cast<LoopContext*>(c);
  if (!readEventHead(f, context.shifter)) {
    closeCutTrack(f, context.request, context.result);
    return LoopStep::stop;
  }
  const MetaStep step = dispatchEvent(f, context);
  if (step == MetaStep::stop) return LoopStep::stop;
  if (step == MetaStep::cut || f.run.input.ended()) {
    closeCutTrack(f, context.request, context.result);
    return LoopStep::stop;
  }
  return LoopStep::next;
}

// The step every event takes first when progress is shown.
void progressStep(FileRun& f, void* c) {
  LoopContext& context = *static_cast<LoopContext*>(c);
  showProgress(f, context.request.progress, context.shown);
}

void runEventLoop(FileRun& f, const ConvertRequest& request, const HeaderChunk& header, ConvertResult& result,
                  ResetShifter* shifter) {
  LoopContext context{request, header, result, static_cast<bool>(request.progress), shifter};
  // Events that move are read one by one: the plain path keeps no ticks.
  if (request.plainPath && shifter == nullptr) {
    runPlainEvents(f, EventLoopCalls{wholeEvent, progressStep, &context}, context.counting);
    return;
  }
  for (;;) {
    if (context.counting) progressStep(f, &context);
    if (wholeEvent(f, &context) == LoopStep::stop) return;
  }
}

// What the report takes from the end of a conversion: the channels used, the
// track the input was cut short in, and the settings lines of the entries
// used (the records go with the conversion).
void finishReport(const FileRun& f, const ConvertResult& result) {
  ConversionReport& report = *f.run.report;
  report.channelsUsed = f.channels.completed;
  report.cutShortInTrack = result.cutTrack;
  const ConversionTables& tables = f.run.tables;
  for (const std::int16_t i : f.run.used.toneEntries) {
    if (i >= 0 && i < tables.toneCount)
      report.usedToneLines.push_back(tables.records->toneLines[static_cast<std::size_t>(i)]);
  }
  for (const std::int16_t i : f.run.used.drumKits) {
    if (i >= 0 && i < tables.drumKitCount)
      report.usedKitLines.push_back(tables.records->kitLines[static_cast<std::size_t>(i)]);
  }
}

// The batch's buffers, lent to the streams for one conversion and traded
// back on every path (the streams closed first).
class LentBuffers {
 public:
  LentBuffers(ConversionRun& run, StreamBuffers* buffers) : run_(run), buffers_(buffers) {
    if (buffers_ == nullptr) return;
    run_.input.useBuffer(buffers_->input);
    run_.output.useBuffer(buffers_->output);
  }
  ~LentBuffers() {
    if (buffers_ == nullptr) return;
    run_.input.close();
    run_.output.close();
    run_.input.useBuffer(buffers_->input);
    run_.output.useBuffer(buffers_->output);
  }
  LentBuffers(const LentBuffers&) = delete;
  LentBuffers& operator=(const LentBuffers&) = delete;

 private:
  ConversionRun& run_;
  StreamBuffers* buffers_;
};

// Mapping's state as the conversion leaves it, copied out on every path when
// the request asks for it.
class MappingCopy {
 public:
  MappingCopy(const ConversionRun& run, MappingAfter* after) : run_(run), after_(after) {}
  ~MappingCopy() {
    if (after_ == nullptr) return;
    after_->channels = run_.channels;
    after_->used = run_.used;
  }
  MappingCopy(const MappingCopy&) = delete;
  MappingCopy& operator=(const MappingCopy&) = delete;

 private:
  const ConversionRun& run_;
  MappingAfter* after_;
};

// The file from its first byte: the RMID envelope if any, the header chunk,
// the chunks and their events. The result says whether there was anything
// to convert; the streams stay open.
ConvertResult convertContent(FileRun& f, const ConvertRequest& request) {
  ConversionRun& run = f.run;
  RmidEnvelope rmid;
  const bool inRmid = findRmidData(run.input, rmid);
  if (inRmid) openRmidData(run, rmid);
  HeaderChunk header;
  const ResultCode framed = inRmid ? copyHeaderChunk(f, header) : copyFileHeader(f, header);
  if (framed != ResultCode::converted) return {framed, request.inputName};

  ConvertResult result;
  const ResetPlan resetPlan =
      planResets(run.input, header.division, request.options.addReset, request.options.resetGapMs,
                 recognisesGm2Reset(run.tables.source, run.tables.destination));
  ResetShifter shifter(resetPlan);
  const TrackHeader first = copyTrackHeader(f);
  noteTrackHeader(first, f, header, result);
  if (first == TrackHeader::copied && resetPlan.addReset) {
    // The destination's reset at tick 0, before the track's first event; the
    // running status stays F1, so that event is written as without it.
    run.output.writeBytes(0x00, 0xF0);
    emitModuleReset(run);
    if (run.report != nullptr) run.report->resetAdded = true;
  }
  if (first == TrackHeader::copied) {
    runEventLoop(f, request, header, result, resetPlan.shifts.empty() ? nullptr : &shifter);
  }
  if (run.report != nullptr) {
    run.report->resetGaps = shifter.shiftsMade();
    run.report->resetGapTicks = shifter.ticksAdded();
  }
  if (isFatal(result.code)) return result;
  if (f.trackIndex == 0) {
    result.code = ResultCode::noTrack;  // the track the input ended in, if any, is still told
    result.failedName = request.inputName;
    return result;
  }
  if (result.cutTrack != ConvertResult::noCutTrack) patchTrackCount(f, header);
  if (inRmid && !closeRmidData(run, rmid)) return {ResultCode::rmidTooLong, request.inputName};
  return result;
}

// The conversion proper. `outputFd` becomes -1 once run.output owns it. Each
// failure returns at once with the system's reason its stream or load kept;
// the destructors close what is open.
ConvertResult convertWithRun(ConverterState& state, const ConvertRequest& request, int& outputFd) {
  const bool outputOpen = outputFd >= 0;
  FileRun f(state, request.options);
  ConversionRun& run = f.run;
  run.report = request.report;
  const MappingCopy copy(run, request.mappingAfter);
  const LentBuffers lent(run, request.buffers);
  if (outputOpen) {
    run.output.adopt(outputFd);  // closed by run.output on every path
    outputFd = -1;
  }
  if (request.freshCaptures) state.captured.fill(0);
  f.watchResetFamilies = request.resetFamilies;

  RecordStorage storage(state.tables);
  if (!storage.obtain()) return {ResultCode::outOfMemory, {}};

  const std::string& firstSettings = request.settings.nameFor(0);
  if (const LoadResult load = loadSettingsFor(f, request.settings, firstSettings);
      load != LoadResult::loaded) {
    return {ResultCode::settingsUnreadable, firstSettings, load.systemError()};
  }

  if (request.inputBytes != nullptr) {
    run.input.openMemory(request.inputBytes->data(), request.inputBytes->size());
  } else if (!run.input.open(request.inputName)) {
    return {ResultCode::inputUnreadable, request.inputName, run.input.systemError()};
  }
  if (request.outputBytes != nullptr) {
    run.output.createInMemory(*request.outputBytes);
  } else if (!outputOpen && !run.output.create(request.tempOutputName)) {
    return {ResultCode::outputUnwritable, request.tempOutputName, run.output.systemError()};
  }
  f.onePercent = run.input.size() / 100;

  ConvertResult result = convertContent(f, request);
  // A read that fails ends the input at once: whatever the conversion made
  // of the bytes it had (a header cut short, a track closed early) says
  // nothing about the file.
  if (run.input.readFailed())
    return {ResultCode::inputUnreadable, request.inputName, run.input.systemError()};
  if (result.code != ResultCode::converted) return result;
  // A channel found in two tracks: whether its notes can have been converted
  // under another selection than a player's, from a reading in time. The
  // input is read once more through its stream, and a read that fails there
  // fails the file as one in the conversion would.
  const ChannelRisk risk = f.channels.shared ? judgeSharedChannels(run.input) : ChannelRisk{};
  if (run.input.readFailed())
    return {ResultCode::inputUnreadable, request.inputName, run.input.systemError()};
  run.input.close();
  if (!run.output.close())
    return {ResultCode::outputUnwritable, request.tempOutputName, run.output.systemError()};

  if (!request.templateName.empty()) {
    const ConversionUse use{run.used.toneEntries, run.used.drumKits, f.titleTaken};
    if (request.templateText != nullptr) {
      *request.templateText = settingsTemplateText(run.tables, use);
    } else if (const TemplateResult written = writeSettingsTemplate(run.tables, use, request.templateName);
               written != TemplateResult::written) {
      return {ResultCode::templateUnwritable, request.templateName, written.systemError()};
    }
  }
  result.code = risk.found ? ResultCode::convertedSharedChannel : ResultCode::converted;
  result.channelRisk = risk;
  result.resetFamilies = f.resetFamilies;
  if (run.report != nullptr) finishReport(f, result);
  return result;
}

}  // namespace

ConvertResult convertFile(ConverterState& state, const ConvertRequest& request) {
  return convertFile(state, request, -1);
}

ConvertResult convertFile(ConverterState& state, const ConvertRequest& request, int outputFd) {
  // Memory that cannot be had is a result like any other failure: nothing
  // thrown leaves the converter, and every file it opened is closed.
  try {
    return convertWithRun(state, request, outputFd);
  } catch (const std::bad_alloc&) {
    if (outputFd >= 0) ::close(outputFd);
    return {ResultCode::outOfMemory, {}};
  }
}

}  // namespace tonewarp
