#include "driver/interruption.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "driver/placing_jobs.h"
#include "io/test_hooks.h"

namespace tonewarp {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The names a stop removes: the temporary output and the temporary template
// of every file in hand, one per job, and room to spare (a backup copy is
// made while stops are held back, and removed by its maker). A
// slot is claimed by one thread at a time (claimed); its name counts only
// while its flag is set: the name is written first and the flag set after
// it, and the flag cleared before the slot is given up, so that the handler
// never reads a name being written. Pages of slots never used are never
// touched.
struct RemovalSlots {
  static constexpr int count = 2 * static_cast<int>(maxJobs) + 4;
  static constexpr std::size_t nameCapacity = 4096;
  std::array<std::array<char, nameCapacity>, count> names{};
  std::array<volatile sig_atomic_t, count> inUse{};
  std::array<std::atomic<bool>, count> claimed{};
};
// A stop that came while another thread held the signals back waits in
// `pending` for the last of the holders; see InterruptsHeld.
struct StopState {
  std::atomic<int> holders{0};
  std::atomic<int> pending{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");
RemovalSlots removalSlots;  // the process-wide state a handler can reach: see the header
StopState stopState;
// The holds of this thread: only the outermost counts in `holders`.
thread_local int holdDepth = 0;

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : stopSignals) sigaddset(&set, signal);
  return set;
}

// Removes every registered file and ends the process: async-signal-safe.
[[noreturn]] void stopNow(int signal) {
  for (int i = 0; i < RemovalSlots::count; ++i) {
    if (removalSlots.inUse[static_cast<std::size_t>(i)] != 0)
      ::unlink(removalSlots.names[static_cast<std::size_t>(i)].data());
  }
  ::_exit(128 + signal);
}

// The stop is noted first and the holders read after it, as a holder leaving
// lowers its count first and reads the note after it: whichever comes second
// sees the other, so a stop is never lost and never cuts a held step.
extern "C" void onStopSignal(int signal) {
  stopState.pending.store(signal);
  if (stopState.holders.load() == 0) stopNow(signal);
}

}  // namespace

void installInterruptHandling() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  stop.sa_mask = stopSignalSet();  // one stop at a time
  stop.sa_flags = SA_RESTART;      // a stop noted during a hold lets the step go on
  for (const int signal : stopSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &stop, nullptr);
  }
}

// No signal mask is changed: a stop that comes during a hold, in any thread,
// finds the count above 0 and waits in `pending` for the hold to end. A
// system call fewer on each step of every file.
//
// A stop that found no holder may still be unlinking the registered names
// when another thread begins a hold: that thread must not start its step
// (a backup linked and then cut off from its rename by the exit). The count
// is raised first and the note read after it, as the handler notes first and
// reads the count after: one of the two sees the other. A hold that sees a
// stop gives its count back and, unless another hold is left to carry the
// stop out, carries it out itself; the step never begins.
InterruptsHeld::InterruptsHeld() {
  if (holdDepth++ > 0) return;
  stopState.holders.fetch_add(1);
  if (const int signal = stopState.pending.load(); signal != 0) {
    if (stopState.holders.fetch_sub(1) == 1) stopNow(signal);
    for (;;) ::pause();  // another hold ends, and with it the process
  }
}

InterruptsHeld::~InterruptsHeld() {
  if (--holdDepth > 0) return;
  if (stopState.holders.fetch_sub(1) == 1) {
    if (const int signal = stopState.pending.load(); signal != 0) stopNow(signal);
  }
}

bool RemovedOnInterrupt::set(const std::string& name) {
  clear();
  if (name.empty() || name.size() >= RemovalSlots::nameCapacity) return false;
  for (int i = 0; i < RemovalSlots::count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    bool free = false;
    if (!removalSlots.claimed[slot].compare_exchange_strong(free, true)) continue;
    std::memcpy(removalSlots.names[slot].data(), name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before it counts
    removalSlots.inUse[slot] = 1;
    slot_ = i;
    return true;
  }
  return false;
}

void RemovedOnInterrupt::clear() {
  if (slot_ < 0) return;
  removalSlots.inUse[static_cast<std::size_t>(slot_)] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removalSlots.claimed[static_cast<std::size_t>(slot_)].store(false);
  slot_ = -1;
}

StopPoints StopPoints::asRequested() {
  StopPoints points;
  const StopRequest request = requestedStop();
  points.target_ = request.atStep;
  points.signal_ = request.signal;
  return points;
}

void StopPoints::passed() {
  if (target_ <= 0) return;
  if (count_.fetch_add(1) + 1 == target_) ::raise(signal_);
}

}  // namespace tonewarp
