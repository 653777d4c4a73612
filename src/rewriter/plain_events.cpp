// src/rewriter/plain_events.cpp
//
// One pass of the inner loop handles one event. Where each event starts is
// the one thing that chains an event to the next, so it is worked out from a
// mask, without branches and without a load: a window of 64 input bytes is
// held as one bit per byte, set where the byte's bit 7 is clear (the last
// byte of a delta time, or a data byte). The delta time ends at the first
// such byte from the event's start, the event's first data byte is the next
// one (a status byte between them has bit 7 set), and the event ends two
// bytes after it: a shift, a cleared bit and a count of trailing zeros. The
// window moves on (one load of 64 bytes) when an event starts past its first
// 48 bytes. The status is the byte after the delta time, or the running
// status, chosen without a branch. The event's route then comes from the
// channel maps: the status written, the rows its two data bytes go through,
// and whether it is the loop's at all. An event that is not (a handler's
// event, a data byte of 128 or more, a delta time of four bytes that does
// not end there) is left untouched for the event loop, which reads it again
// from its first byte; so is the event after the end of a buffer's sure
// part, and the progress step is the event loop's. Program changes and
// exclusive messages are the exceptions. An exclusive message that lies
// whole in the input buffer is judged by the head of its body
// (exclusive_heads.h): one that no watcher can act on is copied as it was
// read, in one block, without a call on the way when it is short, and one
// that is a rhythm-part message alone is copied and taken by
// takeWholeRhythmPartMessage; the loop's own running state goes on after
// either. Every other, and a program change, has its head written by the
// loop and its handler called, as the event loop would, without leaving.
#include "rewriter/plain_events.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mapping/kept_program_change.h"
#include "mapping/program_change.h"
#include "rewriter/event_cursor.h"
#include "rewriter/exclusive.h"

namespace tonewarp {

namespace {

// Bytes the loop may read or write from the start of an event: eight loaded
// (and stored) at once; an event takes at most seven (four delta bytes,
// status, two data bytes). The window is read from an event's start and
// moves on once an event starts past windowReach, whose event still lies
// whole in it. The loop runs when the input has `margin` bytes and the
// output `outputMargin`, enough for one event at least.
constexpr std::ptrdiff_t loaded = 8;
constexpr std::ptrdiff_t windowBytes = 64;
constexpr unsigned windowReach = windowBytes - 16;
constexpr std::size_t margin = 2 * windowBytes;
constexpr std::size_t outputMargin = 32;
constexpr int longestEventShift = 3;  // an event takes at most seven bytes: counted as eight
static_assert(((static_cast<std::ptrdiff_t>(margin) - windowBytes) >> longestEventShift) >= 1 &&
                  ((static_cast<std::ptrdiff_t>(outputMargin) - loaded - 1) >> longestEventShift) >= 1,
              "with margin bytes in both buffers the loop takes an event");
static_assert(windowReach + loaded <= windowBytes, "an event that starts in reach lies in the window");

// Bit i set: byte i from `p` has bit 7 clear (64 bytes are read); the top
// two bits are set whatever their bytes, so that a mask shifted down by up
// to windowReach has two bits set at least (beyond any event that starts in
// reach, whose bits decide).
inline std::uint64_t clearBitsOf(const unsigned char* p) {
  constexpr std::uint64_t topBits = std::uint64_t{3} << 62;
#if defined(__SSE2__)
  std::uint64_t set = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    set |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * k);
  }
  return ~set | topBits;
#else
  std::uint64_t set = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * k, sizeof w);
    w = std::endian::native == std::endian::little ? w : __builtin_bswap64(w);
    // The eight bit 7s gathered into one byte, byte 0's lowest.
    set |= (((w & 0x8080808080808080u) * 0x0002040810204081u) >> 56) << (8 * k);
  }
  return ~set | topBits;
#endif
}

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

// Where the loop reads: the next event's first byte, and the mask of the
// window's bytes from there on (clearBitsOf, shifted along as the loop
// moves on). The mask's two top bits move down with it: once they are
// below bit 15, the window is spent, and is read again from the next event.
struct Window {
  const unsigned char* in;
  std::uint64_t clear;
  explicit Window(const unsigned char* p) : in(p), clear(clearBitsOf(p)) {}
  bool spent() const { return clear < (std::uint64_t{1} << (64 - windowReach - 1)); }
  void advance(unsigned count) {
    in += count;
    clear >>= count;
  }
  // On to `to`, from the window's place on: the mask holds while `to` lies
  // in reach; else the window is spent, and read again before the next event
  // (none is read here: the input may end within a window's bytes of `to`).
  void moveTo(const unsigned char* to) {
    const std::ptrdiff_t read = to - in;
    if (read < static_cast<std::ptrdiff_t>(windowReach)) {
      advance(static_cast<unsigned>(read));
    } else {
      in = to;
      clear = 0;
    }
  }
};
static_assert(62 - windowReach >= loaded, "an event's own bits lie below the top bits");

// An event the loop does not write itself, as far as it was decoded: its
// delta time is written, and `head` is where its status byte goes.
struct StoppedEvent {
  const ChannelMaps::StatusRoute* route;  // of its status as read
  const unsigned char* data;              // its first data byte
  unsigned char* head;
  unsigned status;  // as read, running status resolved
  unsigned byte;    // the byte after its delta time
};

// The head of the event at `in` whose delta time ends at the first set bit
// of `clear` (bit i: byte i has bit 7 clear; one is set at least).
struct EventHead {
  unsigned deltaLength;
  unsigned b;                 // the byte after the delta time
  unsigned isStatus;          // 1: b is a status byte
  std::size_t status;         // b, or the running status
  const unsigned char* data;  // the first data byte
};

[[gnu::always_inline]] inline EventHead headOf(const unsigned char* in, std::uint64_t clear,
                                               std::size_t running) {
  EventHead h;
  h.deltaLength = static_cast<unsigned>(__builtin_ctzll(clear)) + 1;
  h.b = in[h.deltaLength];
  h.isStatus = h.b >> 7;
  // Running status: the last status written. Chosen without a branch (a
  // conditional move): whether a status byte comes is not foreseeable.
  h.status = __builtin_expect_with_probability(h.isStatus != 0, 1, 0.5) ? h.b : running;
  h.data = in + h.deltaLength + h.isStatus;
  return h;
}

// What the loop tells of an event whose delta time does not end by its fourth
// byte, decoded again from its start as the event loop reads it (four delta
// bytes at most), off the loop's path (the window is passed by value: the
// loop's stays in registers).
[[gnu::noinline]] StoppedEvent stoppedAt(const ChannelMaps& maps, Window window, unsigned char* out,
                                         std::size_t running) {
  const EventHead h = headOf(window.in, window.clear | 0x08, running);
  return {&maps.routes[h.status], h.data, out + h.deltaLength, static_cast<unsigned>(h.status), h.b};
}

// An event the loop writes that is not written as read: its status byte
// where the running status rules want it, and its data bytes through their
// rows; returns where the next event goes.
[[gnu::noinline]] unsigned char* writeThroughRows(const ChannelMaps::StatusRoute& route,
                                                  const unsigned char* data, unsigned char* head,
                                                  unsigned status, unsigned writeStatus, unsigned firstWord) {
  *head = static_cast<unsigned char>(status);
  head += writeStatus;
  head[0] = static_cast<unsigned char>(firstWord);
  head[1] = route.secondRows[data[0]][data[1]];
  return head + 2;
}

// One plain event at the window's place, its status byte written whatever it
// is when `forced`; false when the event is the event loop's: nothing is
// passed then, and `stopped` holds what was decoded of it.
// Each byte is written before the event is judged; the bytes of an event
// left to the event loop are written over.
template <bool forced>
[[gnu::always_inline]] inline bool plainEvent(const FileRun& f, Window& window, unsigned char*& out,
                                              std::size_t& running, unsigned& channelsUsed,
                                              StoppedEvent& stopped) {
  const ChannelMaps& maps = f.run.maps;
  if (__builtin_expect(window.spent(), 0)) window = Window(window.in);
  const unsigned char* const in = window.in;
  std::uint64_t w;
  std::memcpy(&w, in, sizeof w);
  std::memcpy(out, &w, sizeof w);  // the delta time; what lies beyond it is overwritten
  // Bit i: byte i of the event has bit 7 clear. The delta time ends at the
  // first (an event whose delta time does not end by the fourth byte is the
  // handlers'); the first data byte is the second, and the next event
  // starts two bytes after that. (Neither count is of 0: the top bits.)
  const std::uint64_t clear = window.clear;
  const EventHead h = headOf(in, clear, running);
  std::uint16_t pair;
  std::memcpy(&pair, h.data, sizeof pair);
  const unsigned firstWord = maps.firstWords[h.status][h.data[0]];
  // A data byte of 128 or more is the handlers' (for channel pressure it may
  // be the next event's: that event is theirs then too), and so is an event
  // whose first word says so, and one whose delta time goes on past four
  // bytes (where its data bytes are not the bits above tell).
  if (((pair | firstWord) & 0x8080) != 0 || h.deltaLength > 4) {
    // Taken as the event loop takes it: a delta time of four bytes at most.
    stopped = h.deltaLength > 4 ? stoppedAt(maps, window, out, running)
                                : StoppedEvent{&maps.routes[h.status], h.data, out + h.deltaLength,
                                               static_cast<unsigned>(h.status), h.b};
    return false;
  }
  const unsigned length = static_cast<unsigned>(__builtin_ctzll(clear & (clear - 1))) + 2;
  channelsUsed |= f.channelBits[h.status];
  const std::size_t previous = running;
  running = h.status;
  window.advance(length);
  // An event written as read, with its status byte where it was read, is in
  // the eight bytes stored above already: one whose status byte is not the
  // status before it (a repeated one may be left out, as running status
  // allows it, unless a handler asked for it; those are written below).
  if (__builtin_expect((firstWord & asReadBit) != 0, 1) && keepsStatusAsRead(h.b, previous, forced)) {
    out += length;
    return true;
  }
  out = writeThroughRows(maps.routes[h.status], h.data, out + h.deltaLength, static_cast<unsigned>(h.status),
                         writesStatusByte(h.b, previous, forced, f.repeatableAfter), firstWord);
  return true;
}

// Where the loop goes on after an exclusive message it took itself; `in`
// null: the message is its handler's, and nothing has been passed.
struct TakenMessage {
  const unsigned char* in;
  unsigned char* out;
};

// After a rhythm-part message copied up to `out`, whose body is at `body`:
// mapping writes through the output, and may mark the part's channel in
// f.channels.track (which the loop adds to its own).
[[gnu::noinline]] TakenMessage takeRhythmPart(FileRun& f, const unsigned char* body, const unsigned char* in,
                                              unsigned char* out) {
  OutputFile& output = f.run.output;
  output.moveCursor(out);
  takeWholeRhythmPartMessage(f, body);
  return {in, output.cursor()};
}

// Copies the event [in, end) to `out` and takes it as takeExclusive says,
// its verdict given; `shortEvent`: it takes 32 bytes at most, and 32 are
// copied (the input's margin holds them, and the room was checked for them).
template <bool shortEvent>
[[gnu::always_inline]] inline TakenMessage copyMessage(FileRun& f, HeadVerdict verdict,
                                                       const unsigned char* body, const unsigned char* end,
                                                       const unsigned char* in, unsigned char* out) {
  const std::ptrdiff_t size = end - in;
  std::memcpy(out, in, shortEvent ? 32 : static_cast<std::size_t>(size));
  if (verdict == HeadVerdict::rhythmPart) return takeRhythmPart(f, body, end, out + size);
  return {end, out + size};
}

// A message of more than 26 data bytes: takeExclusive's, with a copy of its size.
[[gnu::noinline]] TakenMessage takeLongMessage(FileRun& f, const unsigned char* body, std::uint32_t length,
                                               const unsigned char* in, unsigned char* out) {
  const unsigned char* const end = body + length;
  if (length > static_cast<std::size_t>(f.run.input.bufferEnd() - body) ||
      f.run.output.roomEnd() - out < end - in)
    return {nullptr, out};
  const HeadVerdict verdict = f.exclusiveHeads.verdict(body, static_cast<std::int32_t>(length));
  if (verdict == HeadVerdict::watch) return {nullptr, out};
  return copyMessage<false>(f, verdict, body, end, in, out);
}

// An exclusive event (F0 or F7) the loop stopped at, taken as
// handleExclusive takes it when its body lies whole in the input buffer and
// the event fits the output's room: copied as it was read (its delta time,
// F0 or F7, length and body), and, where the body is one rhythm-part
// message that only its recogniser acts on, taken by
// takeWholeRhythmPartMessage; every other message (ExclusiveHeads) is its
// handler's. Off the loop's path, so that its state stays in registers; a
// short message calls nothing on the way.
[[gnu::noinline]] TakenMessage takeExclusive(FileRun& f, const StoppedEvent& e, const unsigned char* in,
                                             unsigned char* out, std::ptrdiff_t left) {
  // The length as the event loop reads it (four bytes at most; the input's
  // margin holds them).
  const unsigned char* body = e.data;
  std::uint32_t length = 0;
  for (int k = 0;; ++k) {
    const unsigned b = *body++;
    length = (length << 7) | (b & 0x7Fu);
    if (b < 0x80) break;
    if (k == 3) return {nullptr, out};
  }
  // An event of up to 26 data bytes takes 32 bytes at most, and its bytes
  // lie in the input's margin; the output has room for them where the loop
  // may take three events more (eight bytes each, and one).
  if (length > 26) return takeLongMessage(f, body, length, in, out);
  if (left < 3 && f.run.output.roomEnd() - out < 32) return {nullptr, out};
  const HeadVerdict verdict = f.exclusiveHeads.verdict(body, static_cast<std::int32_t>(length));
  if (verdict == HeadVerdict::watch) return {nullptr, out};
  return copyMessage<true>(f, verdict, body, body + length, in, out);
}

// The loop itself: plain events, and the exclusive messages among them that
// it takes itself, until `left` is 0 (true) or the next event is not the
// loop's (false). Each event takes one from `left`; where the bytes left
// after a message bound the events further, `count` goes down as `left`
// does, so that `count - left` stays the events taken. Its state is copied
// into locals for the loop, so that it stays in registers, and back after it.
struct LoopState {
  Window window;
  unsigned char* out;
  std::size_t running;
  unsigned channelsUsed;
};

[[gnu::always_inline]] inline bool runOfPlainEvents(FileRun& f, LoopState& state, std::ptrdiff_t& count,
                                                    std::ptrdiff_t& left, StoppedEvent& stopped) {
  Window window = state.window;
  unsigned char* out = state.out;
  std::size_t running = state.running;
  unsigned channelsUsed = state.channelsUsed;
  std::ptrdiff_t n = left;
  bool plain = true;
  for (;;) {
    while (n > 0 && (plain = plainEvent<false>(f, window, out, running, channelsUsed, stopped))) --n;
    if (plain || (stopped.byte != 0xF0 && stopped.byte != 0xF7)) break;
    const TakenMessage m = takeExclusive(f, stopped, window.in, out, n);
    if (m.in == nullptr) break;
    // The loop's running status is the message's after it, none forced; the
    // last channel status, on which a data byte after the message runs,
    // goes into the cursor.
    if (running < 0xF0) f.cursor.channelStatus = static_cast<std::uint8_t>(running);
    // The bytes left in both buffers bound the count again (eight of both
    // per event, and a window's more of the input).
    const std::ptrdiff_t bytes =
        std::min(f.run.input.bufferEnd() - windowBytes - m.in, f.run.output.roomEnd() - (loaded + 1) - m.out);
    const std::ptrdiff_t bound = std::max<std::ptrdiff_t>(0, std::min(n - 1, bytes >> longestEventShift));
    count -= n - 1 - bound;
    n = bound;
    window.moveTo(m.in);
    out = m.out;
    running = stopped.byte;
    channelsUsed |= f.channels.track;
    plain = true;
  }
  state = {window, out, running, channelsUsed};
  left = n;
  return plain;
}

// The delta time of the event whose first byte is at `in` and whose delta
// time ends before `end`, as the event loop reads it (four bytes at most).
std::int32_t deltaOf(const unsigned char* in, const unsigned char* end) {
  std::int32_t delta = in[0] & 0x7F;
  for (const unsigned char* p = in + 1; p < end; ++p) delta = (delta << 7) | (*p & 0x7F);
  return delta;
}

// An exclusive event the loop stopped at, with its status byte, handed to
// handleExclusive as the event loop hands it, when its whole message lies
// in the input buffer (so that the handler reads nothing more into it and
// never meets the input's end, which is the event loop's); false otherwise.
[[gnu::noinline]] bool handOverExclusive(FileRun& f, const StoppedEvent& e, PlainState& state) {
  ConversionRun& run = f.run;
  InputStream& input = run.input;
  const unsigned char* p = e.data;
  std::uint32_t length = 0;
  for (int k = 0; k < 4; ++k) {
    if (p >= input.bufferEnd()) return false;
    length = (length << 7) | (*p & 0x7Fu);
    if ((*p++ & 0x80) == 0) break;
    if (k == 3) return false;  // a length of five bytes or more: the event loop's
  }
  if (length > static_cast<std::size_t>(input.bufferEnd() - p)) return false;
  OutputFile& output = run.output;
  const std::int32_t delta = deltaOf(state.in, state.in + (e.head - state.out));
  const std::int64_t deltaPos = output.positionAt(state.out);
  output.moveCursor(e.head);
  input.moveCursor(e.data + 1);
  f.cursor.ranOn(static_cast<std::uint8_t>(state.running), state.force);
  f.channels.track = static_cast<std::uint16_t>(state.channelsUsed);
  beginEvent(f.cursor, output, {deltaPos, delta, static_cast<std::uint8_t>(e.byte), e.data[0]},
             run.maps.statusOut);
  handleExclusive(f, e.data[0]);
  state = {input.cursor(), output.cursor(), f.cursor.status, f.channels.track, f.cursor.forceStatus};
  return true;
}

// A program change the loop stopped at, handed to its handler as the event
// loop hands it. Where its status byte is written (every program change
// forces the next event's, so nearly always) the loop writes it, and the
// program change is written from its kept selection or by its handler;
// otherwise the loop's running state goes into the run, the event is begun
// there (beginEvent, with its delta time as read), and the state comes back
// from it after the handler. False when the event is not one to hand over:
// then it is the event loop's, untouched. Inline: a call costs as much as the
// hand-over in a song of many program changes.
[[gnu::always_inline]] inline bool handOver(FileRun& f, const StoppedEvent& stopped, PlainState& state) {
  // Copies: the byte stores into the run below could change what a reference reads.
  const StoppedEvent e = stopped;
  const unsigned program = e.data[0];
  if (e.route->directHandler != programChangeHandler || program >= 0x80) return false;
  ConversionRun& run = f.run;
  OutputFile& output = run.output;
  const std::size_t status = e.status;
  if (e.byte >= 0x80 && (state.force || e.byte != state.running)) {
    // A status byte that is written, as beginEvent writes it (a program
    // change of a part merged into channel 10 is no direct handler's, so
    // its status is written as read). Of the cursor the loop's running
    // status is all that is read before the next event begins: the handler
    // reads none of it, breaks the running status (it always returns
    // statusBroken) and carries no delta time.
    *e.head = static_cast<unsigned char>(status);
    output.moveCursor(e.head + 1);
    run.input.moveCursor(e.data + 1);
    const int channel = static_cast<int>(status & 0x0F);
    if (!writeKeptProgramChange(run, channel, static_cast<int>(program))) {
      handleProgramChange(run, channel, static_cast<int>(program));
    }
    state = {e.data + 1, output.cursor(), status, state.channelsUsed | (1u << channel), true};
    return true;
  }
  // The delta time's bytes, as the event loop reads them (four at most).
  const unsigned char* const deltaEnd = state.in + (e.head - state.out);
  std::int32_t delta = state.in[0] & 0x7F;
  for (const unsigned char* p = state.in + 1; p < deltaEnd; ++p) delta = (delta << 7) | (*p & 0x7F);
  const std::int64_t deltaPos = output.positionAt(state.out);
  output.moveCursor(e.head);
  run.input.moveCursor(e.data + 1);
  f.cursor.ranOn(static_cast<std::uint8_t>(state.running), state.force);
  f.channels.track = static_cast<std::uint16_t>(state.channelsUsed);
  const std::uint8_t read =
      beginEvent(f.cursor, output,
                 {deltaPos, delta, static_cast<std::uint8_t>(e.byte), static_cast<std::uint8_t>(program)},
                 run.maps.statusOut);
  f.channels.mark(read & 0x0F);
  endEvent(f, handleProgramChange(run, static_cast<int>(e.status & 0x0F), static_cast<int>(program)));
  state = {run.input.cursor(), output.cursor(), f.cursor.status, f.channels.track, f.cursor.forceStatus};
  return true;
}

// The plain events from state.in on, and the program changes and exclusive
// messages among them, up to `count` events in all; returns how many were
// taken. `stopped`: the loop stopped at the event loop's event (else at the
// count, or short of the buffers' bytes after a handler or a message).
[[gnu::noinline]] std::ptrdiff_t plainEvents(FileRun& f, PlainState& state, std::ptrdiff_t count,
                                             bool& stopped) {
  stopped = false;
  if (count == 0) return 0;
  LoopState loop{Window(state.in), state.out, state.running, state.channelsUsed};
  bool force = state.force;
  std::ptrdiff_t left = count;
  std::ptrdiff_t taken = 0;
  StoppedEvent event;
  for (;;) {
    bool plain = true;
    if (force) {
      plain = plainEvent<true>(f, loop.window, loop.out, loop.running, loop.channelsUsed, event);
      if (plain) {
        --left;
        force = false;
      }
    }
    if (plain && runOfPlainEvents(f, loop, count, left, event)) break;
    PlainState s{loop.window.in, loop.out, loop.running, loop.channelsUsed, force};
    bool exclusive = false;
    if (!handOver(f, event, s)) {
      // A state of its own for the call, so that `s` stays in registers on
      // the program change's way.
      PlainState x = s;
      exclusive = (event.byte == 0xF0 || event.byte == 0xF7) && handOverExclusive(f, event, x);
      if (!exclusive) {
        stopped = true;
        break;
      }
      s = x;
    }
    taken += count - left + 1;
    loop.out = s.out;
    loop.running = s.running;
    loop.channelsUsed = s.channelsUsed;
    force = s.force;
    // The handler wrote what it needed: the room left bounds the count again.
    const auto room = static_cast<std::ptrdiff_t>(f.run.output.room());
    count = std::min(left - 1, room < static_cast<std::ptrdiff_t>(outputMargin)
                                   ? 0
                                   : (room - loaded - 1) >> longestEventShift);
    if (exclusive) {
      // So do the input's bytes left past the message.
      const std::ptrdiff_t inputLeft = f.run.input.bufferEnd() - s.in;
      count = std::min(count, inputLeft < static_cast<std::ptrdiff_t>(margin)
                                  ? 0
                                  : (inputLeft - windowBytes) >> longestEventShift);
    }
    left = count;
    if (left == 0) {
      state = {s.in, loop.out, loop.running, loop.channelsUsed, force};
      return taken;
    }
    // The handler read on from where the window was (a few bytes): its mask
    // still holds, unless that spent it.
    const std::ptrdiff_t read = s.in - loop.window.in;
    if (read < static_cast<std::ptrdiff_t>(windowReach)) loop.window.advance(static_cast<unsigned>(read));
    if (read >= static_cast<std::ptrdiff_t>(windowReach) || loop.window.spent()) loop.window = Window(s.in);
  }
  state = {loop.window.in, loop.out, loop.running, loop.channelsUsed, force};
  return taken + count - left;
}

}  // namespace

void runPlainEvents(FileRun& f, const EventLoopCalls& calls, bool counting) {
  InputStream& input = f.run.input;
  OutputFile& output = f.run.output;

  for (;;) {
    // The step of the next event shows the figure: done now, the event has
    // taken its step and is not counted again.
    bool stepped = false;
    if (counting && f.progressCount == 100) {
      calls.progressStep(f, calls.context);
      stepped = true;
    }
    // The event loop's event: it takes its step (unless taken) and is read whole.
    auto eventLoopEvent = [&] {
      if (counting && !stepped) calls.progressStep(f, calls.context);
      return calls.event(f, calls.context);
    };
    if (static_cast<std::size_t>(input.bufferEnd() - input.cursor()) < margin) input.fill(margin);
    if (output.room() < outputMargin) output.reserve(outputMargin);
    const std::ptrdiff_t inputLeft = input.bufferEnd() - input.cursor();
    const auto room = static_cast<std::ptrdiff_t>(output.room());
    // A carried delta time is the event loop's, and so is an event near the end.
    if (f.cursor.pendingDelta != 0 || inputLeft < static_cast<std::ptrdiff_t>(margin) ||
        room < static_cast<std::ptrdiff_t>(outputMargin)) {
      if (eventLoopEvent() == LoopStep::stop) return;
      continue;
    }
    // Events that surely lie whole in the input buffer with a window's bytes
    // after their start, and fit the output buffer (one more byte for a
    // forced status), and that the progress count allows before the next
    // figure: one test per event.
    const std::ptrdiff_t allowed = counting ? (stepped ? 1 : 0) + 100 - f.progressCount : PTRDIFF_MAX;
    const std::ptrdiff_t count = std::min(
        {(inputLeft - windowBytes) >> longestEventShift, (room - loaded - 1) >> longestEventShift, allowed});
    PlainState s{input.cursor(), output.cursor(), f.cursor.status, f.channels.track, f.cursor.forceStatus};
    bool stopped = false;
    const std::ptrdiff_t handled = plainEvents(f, s, count, stopped);
    if (handled > 0) {
      input.moveCursor(s.in);
      output.moveCursor(s.out);
      f.cursor.ranOn(static_cast<std::uint8_t>(s.running), s.force);
      f.channels.track = static_cast<std::uint16_t>(s.channelsUsed);
      if (counting)
        f.progressCount = static_cast<std::uint16_t>(f.progressCount + handled - (stepped ? 1 : 0));
      stepped = false;
    }
    // Stopped at an event that is not the loop's: it is the event loop's.
    if (stopped && eventLoopEvent() == LoopStep::stop) return;
  }
}

}  // namespace tonewarp
