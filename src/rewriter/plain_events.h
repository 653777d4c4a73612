// src/rewriter/plain_events.h
// The plain path of the event loop: a small loop that reads and writes the
// common events (notes, key pressure, pitch bends, and the controllers that
// keep no state) straight from the stream buffers, with the running state in
// locals and one bounds check per event. What an event becomes is mapping's
// to say: the loop writes a status byte and two data bytes through the routes
// that mapping keeps in the run's channel maps for it (which statuses it may
// write itself, and through which rows), under the event cursor's
// running-status rule (event_cursor.h). An exclusive message that no watcher
// can act on (exclusive_heads.h) is copied by the loop as it was read, and
// a lone rhythm-part message taken as handleExclusive takes it; a program
// change goes from the loop straight to its handler, begun as the event loop
// begins it, or is written from the selection kept for it
// (kept_program_change.h); any other exclusive message that lies whole in
// the input buffer goes straight to its handler too; every other event leaves
// the loop through an out-of-line call to the event loop, which reads it as a
// whole and hands it to its handler. The handlers stay the reference: a
// conversion can be run without this path, and the output is the same.
#pragma once

#include "rewriter/file_run.h"

namespace tonewarp {

enum class LoopStep { next, stop };

// The event loop's side: `event` reads one event from its first byte
// (readEventHead and its handler) and says whether the loop goes on;
// `progressStep` is the step every event takes before it is read, when
// progress is shown (it counts the event, and shows the figure every 101st).
struct EventLoopCalls {
  LoopStep (*event)(FileRun& f, void* context);
  void (*progressStep)(FileRun& f, void* context);
  void* context;
};

// Runs the event loop until `event` says stop. `counting`: progress is
// shown; the plain path counts its own events and leaves the step that shows
// the figure to `progressStep`.
void runPlainEvents(FileRun& f, const EventLoopCalls& calls, bool counting);

}  // namespace tonewarp
