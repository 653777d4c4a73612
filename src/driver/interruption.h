// src/driver/interruption.h
// How a run ends when it is stopped from outside. SIGPIPE and SIGXFSZ are
// ignored: a console pipe that closes or a file size limit then turns into a
// failed write, which the run handles like any other. SIGINT, SIGTERM and
// SIGHUP remove the files the run is writing that have not taken their final
// names (the temporary output and template) and end the run with status 128
// plus the signal number; every input stays as it is. A signal that the run
// was started with ignored (nohup's SIGHUP) stays ignored.
//
// A handler runs between any two instructions, so it does only what is
// async-signal-safe: it unlinks the names registered here and calls _exit.
// Nothing but static storage can reach it, so the registered names are the
// program's one piece of process-wide mutable state: fixed buffers, each
// with a flag of type sig_atomic_t that is set only once its name is whole,
// so that the handler never reads half a name. Steps that must not be parted
// by a stop (making a file and registering it; the renames that put a file
// in place and the record that it is there) run under an InterruptsHeld: a
// stop that comes meanwhile, in any thread, is noted by the handler and
// carried out as the last hold ends.
// A SIGKILL cannot be handled: it may leave a temporary file behind.
#pragma once

#include <signal.h>

#include <atomic>
#include <string>

namespace tonewarp {

// Installs the handlers and ignores SIGPIPE and SIGXFSZ; once, at start-up.
void installInterruptHandling();

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, in every thread: a
// stop that arrives meanwhile, in this thread or another, waits until the
// last such hold ends; a hold begun while a stop is under way never returns
// (the process ends first), so that no held step is begun and cut off.
// Nests.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// A file that a stop removes while it is registered here; any thread may
// register one.
class RemovedOnInterrupt {
 public:
  RemovedOnInterrupt() = default;
  ~RemovedOnInterrupt() { clear(); }
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

  // Registers `name` (in place of what this held). False when no slot is free
  // or the name does not fit one; the file is then not removed by a stop.
  bool set(const std::string& name);
  // The file has its final name, or is gone: a stop leaves it alone.
  void clear();

 private:
  int slot_ = -1;
};

// The stops of the file-safety tests: in the test build of the program
// (io/test_hooks.h), the run sends itself a signal as it passes the step the
// test names: a temporary file made, a piece of a conversion written, a
// conversion complete, a backup made or copied, a file renamed. The tests
// choose their stopping points by what the run has done, not by the clock.
// In the released program no stop is ever asked for, and passed() does
// nothing.
class StopPoints {
 public:
  StopPoints() = default;
  StopPoints(StopPoints&& other) noexcept
      : target_(other.target_), count_(other.count_.load()), signal_(other.signal_) {}
  static StopPoints asRequested();
  void passed();

 private:
  long target_ = 0;  // 0: never
  std::atomic<long> count_{0};
  int signal_ = SIGKILL;
};

}  // namespace tonewarp
