// src/rewriter/plain_events.cpp
//
// One pass of the inner loop handles one event. The delta time (one to four
// bytes) and the status are decoded without branches: eight bytes are loaded
// at once, the first byte with bit 7 clear ends the delta time, and the byte
// after it is a status byte or the first data byte of a running status. The
// event's route then comes from the channel maps: the status written, the
// rows its two data bytes go through, and whether it is the loop's at all.
// An event that is not (a handler's event, a data byte of 128 or more) is
// left untouched for the event loop, which reads it again from its first
// byte; so is the event after the end of a buffer's sure part, and the
// progress step is the event loop's. A program change is the exception: its
// route names its handler, and the loop writes its head and calls the
// handler itself, as the event loop would, without leaving.
#include "rewriter/plain_events.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mapping/program_change.h"

namespace {

// Bytes the loop may read or write from the start of an event: eight loaded
// (and stored) at once; an event takes at most seven (four delta bytes,
// status, two data bytes). The loop runs when both buffers have `margin`
// bytes, enough for one event at least.
constexpr std::size_t margin = 32;
constexpr std::ptrdiff_t loaded = 8;
constexpr int longestEventShift = 3;  // an event takes at most seven bytes: counted as eight
static_assert(((static_cast<std::ptrdiff_t>(margin) - loaded - 1) >> longestEventShift) >= 1,
              "with margin bytes in both buffers the loop takes an event");

// The running state of the loop, in locals while it runs. Every status the
// loop writes is the status it read (a message that /jv moves is the
// handlers'), so the last channel status read is the last one written.
struct PlainState {
  const unsigned char* in;
  unsigned char* out;
  std::size_t running;    // the last status written (an index, as wide as a pointer)
  unsigned channelsUsed;  // bit n: an event on channel n
  bool force;             // the next event's status byte is written
};

// An event the loop does not write itself, as far as it was decoded: its
// delta time is written, and `head` is where its status byte goes.
struct StoppedEvent {
  const ChannelMaps::StatusRoute* route;  // of its status as read
  const unsigned char* data;              // its first data byte
  unsigned char* head;
  unsigned status;       // as read, running status resolved
  unsigned writeStatus;  // 1: its status byte is written, as the event loop would
};

// One plain event at `in`, its status byte written whatever it is when
// `forced`; false when the event is the event loop's: nothing is passed then,
// and `stopped` holds what was decoded of it.
// Each byte is written before the event is judged; the bytes of an event
// left to the event loop are written over.
template <bool forced>
[[gnu::always_inline]] inline bool plainEvent(const ChannelMaps& maps, const unsigned char*& in,
                                              unsigned char*& out, std::size_t& running,
                                              unsigned& channelsUsed, StoppedEvent& stopped) {
  std::uint64_t w;
  std::memcpy(&w, in, sizeof w);
  std::memcpy(out, &w, sizeof w);  // the delta time; what lies beyond it is overwritten
  // The delta time ends at its first byte with bit 7 clear, at the fourth at
  // most; `past` is the bit after that bit 7, the first of the byte that
  // follows: 8, 16, 24 or 32, eight times the delta time's length. The next
  // event starts two data bytes after that byte, and after a status byte
  // there: worked out from these bytes alone, the one chain from event to
  // event stays short.
  const std::uint32_t stopBits = ~(static_cast<std::uint32_t>(w) & 0x7FFFFFFFu) & 0x80808080u;
  const unsigned past = static_cast<unsigned>(std::countr_zero(stopBits)) + 1;
  const unsigned deltaLength = past >> 3;
  const unsigned b = static_cast<unsigned>(w >> past) & 0xFF;  // the byte after the delta time
  const unsigned isStatus = b >> 7;
  // Running status: the last status written. Chosen without a branch (a
  // conditional move): whether a status byte comes is not foreseeable.
  const std::size_t status = __builtin_expect_with_probability(isStatus != 0, 1, 0.5) ? b : running;
  const ChannelMaps::StatusRoute& route = maps.routes[status];
  const unsigned char* const data = in + deltaLength + isStatus;
  std::uint16_t pair;
  std::memcpy(&pair, data, sizeof pair);
  const unsigned first = data[0];
  const unsigned firstWord = route.firstWords[first];
  // A repeated status byte is left out where running status allows it,
  // unless a handler asked for it.
  const unsigned writeStatus = forced ? 1 : isStatus - (b == maps.repeatableAfter[running] ? 1u : 0u);
  unsigned char* head = out + deltaLength;
  // A data byte of 128 or more is the handlers' (for channel pressure it may
  // be the next event's: that event is theirs then too), and so is an event
  // whose first word says so.
  if (((pair | firstWord) & 0x8080) != 0) {
    stopped = {&route, data, head, static_cast<unsigned>(status), writeStatus};
    return false;
  }
  channelsUsed |= route.sourceBit;
  running = status;
  const unsigned char* const next = data + 2;
  // Written as read, with its status byte where it was read: the eight
  // bytes stored above already hold the event.
  if (__builtin_expect((firstWord & asReadBit) != 0 && writeStatus == isStatus, 1)) {
    out += next - in;
    in = next;
    return true;
  }
  const unsigned second = data[1];
  *head = static_cast<unsigned char>(status);
  head += writeStatus;
  head[0] = static_cast<unsigned char>(firstWord);
  head[1] = route.secondRows[first][second];
  out = head + 2;
  in = next;
  return true;
}

// A program change the loop stopped at, handed to its handler with its head
// written and the run's state as readEventHead leaves it: the loop's locals go
// into the run first and come back from it after. False when the event is not
// one to hand over: then it is the event loop's, untouched.
[[gnu::noinline]] bool handOver(ConversionRun& run, const StoppedEvent& stopped, PlainState& state) {
  // Copies: the byte stores into the run below could change what a reference reads.
  const StoppedEvent e = stopped;
  const unsigned program = e.data[0];
  if (e.route->directHandler != programChangeHandler || program >= 0x80) return false;
  OutputFile& output = run.output;
  run.eventDeltaPos = output.positionAt(state.out);
  std::int32_t delta = 0;
  for (const unsigned char* p = state.out; p < e.head; ++p) delta = (delta << 7) | (*p & 0x7F);
  run.eventDelta = delta;
  *e.head = static_cast<unsigned char>(e.status);
  output.moveCursor(e.head + e.writeStatus);
  run.input.moveCursor(e.data + 1);
  run.status = static_cast<std::uint8_t>(e.status);
  run.statusMode = static_cast<std::uint8_t>(e.writeStatus);
  run.forceStatus = optionOff;
  run.trackChannels = static_cast<std::uint16_t>(state.channelsUsed | e.route->sourceBit);
  run.lastChannelStatus = static_cast<std::uint8_t>(e.status);
  run.dataByte1 = static_cast<std::uint8_t>(program);
  handleProgramChange(run, static_cast<int>(e.status & 0x0F), static_cast<int>(program));
  state = {run.input.cursor(), output.cursor(), run.status, run.trackChannels, run.forceStatus == optionOn};
  return true;
}

// The plain events from state.in on, and the program changes among them, up
// to `count` events in all; returns how many were taken. `stopped`: the loop
// stopped at the event loop's event (else at the count, or short of the
// output's room after a handler wrote).
[[gnu::noinline]] std::ptrdiff_t plainEvents(ConversionRun& run, PlainState& state, std::ptrdiff_t count,
                                             bool& stopped) {
  const ChannelMaps& maps = run.maps;
  const unsigned char* in = state.in;
  unsigned char* out = state.out;
  std::size_t running = state.running;
  unsigned channelsUsed = state.channelsUsed;
  bool force = state.force;
  std::ptrdiff_t left = count;
  std::ptrdiff_t taken = 0;
  StoppedEvent event;
  stopped = false;
  for (;;) {
    if (left == 0) break;
    bool plain = true;
    if (force) {
      plain = plainEvent<true>(maps, in, out, running, channelsUsed, event);
      if (plain) {
        --left;
        force = false;
      }
    }
    if (plain) {
      while (left > 0 && (plain = plainEvent<false>(maps, in, out, running, channelsUsed, event))) --left;
      if (plain) break;
    }
    PlainState s{in, out, running, channelsUsed, force};
    if (!handOver(run, event, s)) {
      stopped = true;
      break;
    }
    taken += count - left + 1;
    in = s.in;
    out = s.out;
    running = s.running;
    channelsUsed = s.channelsUsed;
    force = s.force;
    // The handler wrote what it needed: the room left bounds the count again.
    const auto room = static_cast<std::ptrdiff_t>(run.output.room());
    count = std::min(
        left - 1, room < static_cast<std::ptrdiff_t>(margin) ? 0 : (room - loaded - 1) >> longestEventShift);
    left = count;
  }
  state = {in, out, running, channelsUsed, force};
  return taken + count - left;
}

}  // namespace

void runPlainEvents(ConversionRun& run, const EventLoopCalls& calls, bool counting) {
  InputStream& input = run.input;
  OutputFile& output = run.output;

  for (;;) {
    // The step of the next event shows the figure: done now, the event has
    // taken its step and is not counted again.
    bool stepped = false;
    if (counting && run.progressCount == 100) {
      calls.progressStep(run, calls.context);
      stepped = true;
    }
    // The event loop's event: it takes its step (unless taken) and is read whole.
    auto eventLoopEvent = [&] {
      if (counting && !stepped) calls.progressStep(run, calls.context);
      return calls.event(run, calls.context);
    };
    if (static_cast<std::size_t>(input.bufferEnd() - input.cursor()) < margin) input.fill(margin);
    if (output.room() < margin) output.reserve(margin);
    const std::ptrdiff_t inputLeft = input.bufferEnd() - input.cursor();
    const auto room = static_cast<std::ptrdiff_t>(output.room());
    // A carried delta time is the event loop's, and so is an event near the end.
    if (run.pendingDelta != 0 || inputLeft < static_cast<std::ptrdiff_t>(margin) ||
        room < static_cast<std::ptrdiff_t>(margin)) {
      if (eventLoopEvent() == LoopStep::stop) return;
      continue;
    }
    // Events that surely lie whole in the input buffer and fit the output
    // buffer (one more byte for a forced status), and that the progress count
    // allows before the next figure: one test per event.
    const std::ptrdiff_t allowed = counting ? (stepped ? 1 : 0) + 100 - run.progressCount : PTRDIFF_MAX;
    const std::ptrdiff_t count =
        std::min({(inputLeft - loaded) >> longestEventShift, (room - loaded - 1) >> longestEventShift, allowed});
    PlainState s{input.cursor(), output.cursor(), run.status, run.trackChannels, run.forceStatus == optionOn};
    bool stopped = false;
    const std::ptrdiff_t handled = plainEvents(run, s, count, stopped);
    if (handled > 0) {
      input.moveCursor(s.in);
      output.moveCursor(s.out);
      run.status = static_cast<std::uint8_t>(s.running);
      run.forceStatus = s.force ? optionOn : optionOff;
      run.trackChannels = static_cast<std::uint16_t>(s.channelsUsed);
      run.lastChannelStatus = static_cast<std::uint8_t>(s.running);
      if (counting) run.progressCount = static_cast<std::uint16_t>(run.progressCount + handled - (stepped ? 1 : 0));
      stepped = false;
    }
    // Stopped at an event that is not the loop's: it is the event loop's.
    if (stopped && eventLoopEvent() == LoopStep::stop) return;
  }
}
