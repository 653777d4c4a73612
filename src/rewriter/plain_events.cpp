// src/rewriter/plain_events.cpp
//
// One pass of the inner loop handles one event. The delta time (one to four
// bytes) and the status are decoded without branches: eight bytes are loaded
// at once, the first byte with bit 7 clear ends the delta time, and the byte
// after it is a status byte or the first data byte of a running status. The
// event's kind then comes from the channel maps; a kind the loop does not
// handle (a handler's event, a data byte of 128 or more, the end of a buffer,
// a progress step) leaves the event untouched for the event loop, which reads
// it again from its first byte.
#include "rewriter/plain_events.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "mapping/control_change.h"
#include "mapping/notes.h"

namespace {

// Bytes the loop may read or write from the start of an event: eight loaded
// at once, and at most seven written (four delta bytes, status, two data).
constexpr std::size_t margin = 16;

}  // namespace

void runPlainEvents(ConversionRun& run, const EventLoopCalls& calls, bool counting) {
  InputStream& input = run.input;
  OutputFile& output = run.output;
  const ChannelMaps& maps = run.maps;
  const bool exchange = isOn(run.bankSelectException);

  for (;;) {
    // A carried delta time and the progress step are the event loop's.
    if (run.pendingDelta != 0 || (counting && run.progressCount == 100)) {
      if (calls.wholeEvent(run, calls.context) == LoopStep::stop) return;
      continue;
    }
    input.fill(margin);
    output.reserve(margin);
    const unsigned char* in = input.cursor();
    unsigned char* out = output.cursor();
    if (static_cast<std::size_t>(input.bufferEnd() - in) < margin || output.room() < margin) {
      if (calls.wholeEvent(run, calls.context) == LoopStep::stop) return;
      continue;
    }
    const unsigned char* const inLast = input.bufferEnd() - margin;
    const unsigned char* const outLast = out + (output.room() - margin);
    const LoadIndexes& indexes = run.tables.indexes;

    std::uint8_t running = run.status;
    bool force = run.forceStatus == optionOn;
    std::uint16_t channelsUsed = run.trackChannels;
    std::uint8_t lastChannelStatus = run.lastChannelStatus;
    std::uint8_t mode = run.statusMode;
    const int allowed = counting ? 100 - run.progressCount : INT_MAX;
    int left = allowed;

    bool handOver = false;  // the event at `in` is the event loop's
    while (in <= inLast && out <= outLast && left > 0) {
      std::uint64_t w;
      std::memcpy(&w, in, sizeof w);
      // The delta time ends at its first byte with bit 7 clear, at the fourth at most.
      const std::uint32_t stops = (~static_cast<std::uint32_t>(w) & 0x80808080u) | 0x80000000u;
      const unsigned deltaLength = (static_cast<unsigned>(std::countr_zero(stops)) >> 3) + 1;
      const auto b = static_cast<std::uint8_t>(w >> (8 * deltaLength));
      const unsigned isStatus = b >> 7;
      const std::uint8_t source = isStatus != 0 ? b : running;  // running status: the last status written
      const std::uint8_t status = maps.statusOut[source];
      const std::uint8_t kind = maps.eventKind[status];
      const unsigned char* const data = in + deltaLength + isStatus;
      const unsigned first = data[0];
      const unsigned second = kind == oneDataEvent ? 0 : data[1];
      const std::uint8_t controller = kind == controlEvent ? maps.controllerKind[first & 0x7F] : std::uint8_t{plainController};
      if (kind == handlerEvent || ((first | second) & 0x80) != 0 || controller >= dataEntryController) {
        handOver = true;
        break;
      }

      std::memcpy(out, &w, sizeof w);  // the delta time; what lies beyond it is overwritten
      out += deltaLength;
      // A repeated status byte is left out where running status allows it
      // (not for control changes), unless a handler asked for it.
      const bool repeated = b == running && (b >> 4) != 0xB;
      const bool writeStatus = force || (isStatus != 0 && !repeated);
      *out = status;
      out += writeStatus ? 1 : 0;
      channelsUsed |= static_cast<std::uint16_t>(1u << (source & 0x0F));
      lastChannelStatus = source;

      const int channel = status & 0x0F;
      out[0] = static_cast<unsigned char>(first);
      switch (kind) {
        case noteEvent: {
          const ChannelMaps::NoteMap& map = maps.notes[static_cast<std::size_t>(channel)];
          out[0] = map.note[first];
          const int velocity = (status & 0x10) != 0 ? static_cast<int>(second) : 0;  // a note-off keeps none
          int v = velocity + map.velocityAdjust[first];
          v = v < 1 ? 1 : (v > 127 ? 127 : v);
          out[1] = indexes.velocityMap[velocity != 0 ? v : 0];
          out += 2;
          in = data + 2;
          break;
        }
        case controlEvent: {
          const std::uint8_t m = indexes.controllerValues[first][second];
          if (controller == plainController) {
            out[1] = m;
          } else if (isPartController(controller)) {
            out[1] = adjustPartController(run, m, channel, partIndexOf(controller));
          } else {
            out[1] = m;
            recordBankSelect(run.channels[static_cast<std::size_t>(channel)], controller == bankMsbController, m,
                             output.positionAt(out + 1), exchange);
          }
          out += 2;
          in = data + 2;
          break;
        }
        case twoDataEvent:
          out[1] = static_cast<unsigned char>(second);
          out += 2;
          in = data + 2;
          break;
        default:  // oneDataEvent
          out += 1;
          in = data + 1;
          break;
      }
      running = status;
      mode = writeStatus ? 1 : 0;
      force = false;
      --left;
    }

    input.moveCursor(in);
    output.moveCursor(out);
    run.status = running;
    run.statusMode = mode;
    run.forceStatus = force ? optionOn : optionOff;
    run.trackChannels = channelsUsed;
    run.lastChannelStatus = lastChannelStatus;
    if (counting) run.progressCount = static_cast<std::uint16_t>(run.progressCount + (allowed - left));
    if (handOver && calls.wholeEvent(run, calls.context) == LoopStep::stop) return;
  }
}
