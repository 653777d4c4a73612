// src/rewriter/plain_events.cpp
#include "rewriter/plain_events.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "mapping/control_change.h"
#include "mapping/notes.h"

namespace {

// How the plain path treats a controller below 128: written with its
// [CC CHANGE] value and nothing more; one of the four part controllers; bank
// select MSB or LSB (whose value positions are remembered); left to the
// handler always, with /p only (the sustain pedal), or for a maker-41
// destination only (71..74, which it turns into NRPNs).
enum ControllerKind : std::uint8_t {
  plainController,
  partController,
  bankMsbController,
  bankLsbController,
  handlerController,
  pedalController,
  soundController,
};

constexpr std::array<std::uint8_t, 128> controllerKinds = [] {
  std::array<std::uint8_t, 128> kinds{};
  for (const int c : {7, 10, 91, 93}) kinds[static_cast<std::size_t>(c)] = partController;
  kinds[0] = bankMsbController;
  kinds[32] = bankLsbController;
  for (const int c : {6, 98, 99, 100, 101}) kinds[static_cast<std::size_t>(c)] = handlerController;
  kinds[64] = pedalController;
  for (const int c : {71, 72, 73, 74}) kinds[static_cast<std::size_t>(c)] = soundController;
  return kinds;
}();

// Of the four part controllers, in partControllers order.
int partIndexOf(int controller) {
  switch (controller) {
    case 7: return 0;
    case 10: return 1;
    case 91: return 2;
    default: return 3;
  }
}



void prepareVelocityMap(ConversionRun& run) {
  const ConversionTables& tables = run.tables;
  const std::int64_t key = (static_cast<std::int64_t>(tables.velocityCurve) << 32) |
                           (static_cast<std::int64_t>(static_cast<std::uint16_t>(tables.velocityRate)) << 16) |
                           static_cast<std::uint16_t>(tables.velocityOffset);
  if (key == run.velocityMapKey) return;
  run.velocityMap[0] = 0;
  for (int v = 1; v < 256; ++v) run.velocityMap[v] = static_cast<std::uint8_t>(noteOnVelocity(tables, v));
  run.velocityMapKey = key;
}

}  // namespace

void preparePlainSetup(ConversionRun& run, PlainSetup& setup) {
  // [VELOCITY] may be set without a load (tables filled by hand): its table checks its own key.
  prepareVelocityMap(run);
  if (setup.valid && setup.load == run.tables.loadCount) return;
  setup.load = run.tables.loadCount;
  setup.valid = true;
  setup.merge = isOn(run.mergeRhythmToCh10);
  setup.pedal = isOn(run.pedalToNotes);
  setup.bankException = isOn(run.bankSelectException);
  setup.handlerKinds = (1u << 0xC) | (setup.pedal ? (1u << 0x8) | (1u << 0x9) : 0u);
  const bool soundNrpn = run.tables.destination.maker == makerGs;
  for (std::size_t c = 0; c < setup.controllers.size(); ++c) {
    std::uint8_t kind = controllerKinds[c];
    if ((kind == pedalController && setup.pedal) || (kind == soundController && soundNrpn)) {
      kind = handlerController;
    } else if (kind == pedalController || kind == soundController) {
      kind = plainController;
    }
    setup.controllers[c] = kind;
  }
}

// The plain path of the event loop: handles, straight from the stream buffers
// and with the running state in locals, the events that need no step back and
// no further reading or writing than their own bytes: notes without /p, key
// and channel pressure, pitch bends, and controllers but data entry, the
// parameter selectors and those that /p or the destination claim. Each one is
// read and written exactly as readEventHead and its handler would. Stops
// before any other event, before an event that might not lie whole in the
// input buffer or fit the output buffer, and before an event whose progress
// display is due (the caller has counted the first event; each further one is
// counted here). Returns the number of events handled. The delta time and
// data byte of the event in hand are not kept in `run`: only the handlers read
// them.
[[gnu::noinline]] int runPlainEvents(ConversionRun& run, const PlainSetup& setup, bool counting) {
  constexpr std::ptrdiff_t maxEvent = 8;  // four delta bytes, a status and two data bytes, and one spare
  if (run.pendingDelta != 0) return 0;
  const unsigned char* in = run.input.cursor();
  const unsigned char* const inEnd = run.input.bufferEnd();
  unsigned char* out = run.output.cursor();
  unsigned char* const outEnd = out + run.output.room();

  // Events the progress count allows: the first, and one for each count left.
  const int limit = counting ? 101 - run.progressCount : std::numeric_limits<int>::max();
  int remaining = limit;
  std::uint8_t status = run.status;
  bool force = run.forceStatus == optionOn;
  bool writeStatus = false;

  // Events that surely lie whole in the input buffer and fit the output
  // buffer, counted afresh when used up: one test per event instead of three.
  std::ptrdiff_t sure = 0;
  for (;;) {
    if (sure == 0) {
      sure = std::min<std::ptrdiff_t>({remaining, (inEnd - in) / maxEvent, (outEnd - out) / maxEvent});
      if (sure <= 0) break;
    }
    int deltaLength = 1;
    if (in[0] >= 0x80) {
      while (deltaLength < 4 && (in[deltaLength - 1] & 0x80) != 0) ++deltaLength;
    }
    const unsigned char* data = in + deltaLength;
    std::uint8_t eventStatus = status;
    if (*data < 0x80) {
      if (status >= 0xF0) break;  // running status after a meta or exclusive event, or none
      writeStatus = force;
    } else {
      eventStatus = *data++;
      if (eventStatus >= 0xF0) break;
      writeStatus = force || !(eventStatus == status && mayRunOn(eventStatus));
    }
    const unsigned kind = eventStatus >> 4;
    if (((setup.handlerKinds >> kind) & 1) != 0) break;
    const std::uint8_t controllerKind =
        kind == 0xB && data[0] < 0x80 ? setup.controllers[data[0]] : std::uint8_t{plainController};
    if (controllerKind >= handlerController) break;

    const std::uint8_t sourceStatus = eventStatus;
    if (setup.merge && run.channels[eventStatus & 0x0F].isRhythm == rhythmPart) {
      eventStatus = static_cast<std::uint8_t>((eventStatus & 0xF0) | 9);
    }
    // The first note on a channel without a program change selects its entry there.
    if (kind <= 0x9 && run.channels[eventStatus & 0x0F].program == unset) break;
    run.markChannelUsed(sourceStatus & 0x0F);
    run.lastChannelStatus = sourceStatus;
    std::memcpy(out, in, 4);  // the delta time; what lies beyond it is overwritten
    out += deltaLength;
    *out = eventStatus;
    out += writeStatus ? 1 : 0;

    const unsigned first = data[0];
    const unsigned second = data[1];
    out[0] = static_cast<unsigned char>(first);
    if (kind <= 0x9) {
      int velocity = kind == 0x8 ? 0 : static_cast<int>(second);
      const ChannelState& channel = run.channels[eventStatus & 0x0F];
      if (channel.entryIndex != noEntry) {
        int v = velocity;
        out[0] = static_cast<unsigned char>(mapNote(run.tables, channel, static_cast<int>(first), v));
        velocity = v;
      }
      out[1] = run.velocityMap[static_cast<std::uint8_t>(velocity)];
      out += 2;
      in = data + 2;
    } else if (kind == 0xB) {
      const ConversionTables& tables = run.tables;
      const std::uint8_t m = tables.ccRuleCount == 0
                                 ? static_cast<std::uint8_t>(second)
                                 : mapController(tables, static_cast<int>(first), static_cast<int>(second));
      if (controllerKind == plainController) {
        out[1] = m;
      } else if (controllerKind == partController) {
        out[1] = adjustPartController(run, m, eventStatus & 0x0F, partIndexOf(static_cast<int>(first)));
      } else {
        out[1] = m;
        ChannelState& channel = run.channels[eventStatus & 0x0F];
        // The output's cursor is where this run of events began.
        const std::int64_t valuePosition = run.output.tell() + (out + 1 - run.output.cursor());
        if (controllerKind == bankMsbController) {
          channel.bankMsbPos = valuePosition;
          channel.bankMsb = m;
          // /b: an LSB that came before its MSB is taken for the MSB and the other way round.
          if (setup.bankException && channel.bankLsb != unset) {
            channel.bankMsb = channel.bankLsb;
            channel.bankLsb = m;
          }
        } else {
          channel.bankLsbPos = valuePosition;
          channel.bankLsb = m;
        }
      }
      out += 2;
      in = data + 2;
    } else if (kind == 0xD) {
      out += 1;
      in = data + 1;
    } else {  // 0xA, 0xE
      out[1] = static_cast<unsigned char>(second);
      out += 2;
      in = data + 2;
    }
    status = eventStatus;
    force = false;
    --remaining;
    --sure;
  }

  const int handled = limit - remaining;
  if (handled == 0) return 0;
  run.input.moveCursor(in);
  run.output.moveCursor(out);
  run.status = status;
  run.statusMode = writeStatus ? 1 : 0;
  run.forceStatus = optionOff;
  if (counting) run.progressCount = static_cast<std::uint16_t>(run.progressCount + handled - 1);
  return handled;
}
