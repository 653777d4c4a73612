#include "driver/interruption.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "driver/platform.h"

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The names a stop removes: the temporary output, the temporary template, and
// room to spare. A slot's name counts only while its flag is set: the name is
// written first and the flag set after it, and the flag cleared before the
// slot is used again, so that the handler never reads a name being written.
struct RemovalSlots {
  static constexpr int count = 4;
  static constexpr std::size_t nameCapacity = 4096;
  std::array<std::array<char, nameCapacity>, count> names{};
  std::array<volatile sig_atomic_t, count> inUse{};
};
RemovalSlots removalSlots;  // the one mutable global: see the header

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : stopSignals) sigaddset(&set, signal);
  return set;
}

extern "C" void onStopSignal(int signal) {
  for (int i = 0; i < RemovalSlots::count; ++i) {
    if (removalSlots.inUse[static_cast<std::size_t>(i)] != 0)
      ::unlink(removalSlots.names[static_cast<std::size_t>(i)].data());
  }
  ::_exit(128 + signal);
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
  for (const int signal : stopSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &stop, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = stopSignalSet();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool RemovedOnInterrupt::set(const std::string& name) {
  clear();
  if (name.empty() || name.size() >= RemovalSlots::nameCapacity) return false;
  for (int i = 0; i < RemovalSlots::count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (removalSlots.inUse[slot] != 0) continue;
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
  slot_ = -1;
}

StopPoints StopPoints::fromEnvironment() {
  StopPoints points;
  const std::string at = environmentValue("TONEWARP_TEST_STOP_AT");
  if (at.empty()) return points;
  points.target_ = std::strtol(at.c_str(), nullptr, 10);
  const std::string signal = environmentValue("TONEWARP_TEST_STOP_SIGNAL");
  if (!signal.empty()) points.signal_ = static_cast<int>(std::strtol(signal.c_str(), nullptr, 10));
  return points;
}

void StopPoints::passed() {
  if (target_ <= 0) return;
  if (++count_ == target_) ::raise(signal_);
}
