// tests/program/test_hooks.cpp
// The test hooks of tonewarp_testing, the program that the end-to-end tests
// run when they steer a run from outside (io/test_hooks.h). The orders come
// from the environment, read once, at the first call:
//   TONEWARP_TEST_FAIL=CALL:N[+][:ERROR][,CALL:N...]
//     the Nth call of CALL (open, read, write, close, ftruncate, fsync,
//     rename, link, unlink; counted from 1 over the whole run, in every
//     thread) fails with ERROR: EIO unless given, as a name (ENOSPC, EACCES,
//     EPERM, EROFS, EDQUOT, EIO) or a number. With "+" every later call of
//     CALL fails too.
//   TONEWARP_TEST_STOP_AT=N, TONEWARP_TEST_STOP_SIGNAL=S
//     the run sends itself S (SIGKILL unless given) as it passes its Nth step
//     (driver/interruption.h).
#include "io/test_hooks.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tonewarp {

namespace {

constexpr const char* callNames[] = {"open",  "read",   "write", "close", "ftruncate",
                                     "fsync", "rename", "link",  "unlink"};
constexpr int callCount = sizeof callNames / sizeof callNames[0];

struct FaultOrder {
  int call = 0;
  long at = 0;
  bool onward = false;
  int error = EIO;
};

int errorNumber(std::string_view text) {
  struct Named {
    const char* name;
    int number;
  };
  constexpr Named names[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EACCES", EACCES},
                             {"EPERM", EPERM}, {"EROFS", EROFS},   {"EDQUOT", EDQUOT}};
  for (const Named& n : names) {
    if (text == n.name) return n.number;
  }
  const int number = std::atoi(std::string(text).c_str());
  return number > 0 ? number : EIO;
}

// "read:3+:ENOSPC" -> {read, 3, onward, ENOSPC}; false when the call is unknown.
bool parseOrder(std::string_view text, FaultOrder& order) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view call = text.substr(0, colon);
  order.call = -1;
  for (int i = 0; i < callCount; ++i) {
    if (call == callNames[i]) order.call = i;
  }
  if (order.call < 0) return false;
  std::string_view rest = text.substr(colon + 1);
  const std::size_t second = rest.find(':');
  std::string_view count = rest.substr(0, second);
  if (!count.empty() && count.back() == '+') {
    order.onward = true;
    count.remove_suffix(1);
  }
  order.at = std::atol(std::string(count).c_str());
  if (second != std::string_view::npos) order.error = errorNumber(rest.substr(second + 1));
  return order.at > 0;
}

// The orders of the environment, and how many calls of each kind were made.
struct Orders {
  Orders();
  std::vector<FaultOrder> faults;
  StopRequest stop;
  std::atomic<long> made[callCount] = {};
};

Orders::Orders() {
  if (const char* fail = std::getenv("TONEWARP_TEST_FAIL")) {
    std::string_view list = fail;
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      FaultOrder order;
      if (parseOrder(list.substr(0, comma), order)) faults.push_back(order);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  if (const char* at = std::getenv("TONEWARP_TEST_STOP_AT"); at != nullptr && *at != '\0') {
    stop.atStep = std::strtol(at, nullptr, 10);
    const char* signal = std::getenv("TONEWARP_TEST_STOP_SIGNAL");
    if (signal != nullptr && *signal != '\0')
      stop.signal = static_cast<int>(std::strtol(signal, nullptr, 10));
  }
}

Orders& orders() {
  static Orders read;
  return read;
}

}  // namespace

int injectedFault(SystemCall call) {
  Orders& o = orders();
  if (o.faults.empty()) return 0;
  const int index = static_cast<int>(call);
  const long number = o.made[index].fetch_add(1) + 1;
  for (const FaultOrder& order : o.faults) {
    if (order.call == index && (number == order.at || (order.onward && number > order.at)))
      return order.error;
  }
  return 0;
}

StopRequest requestedStop() { return orders().stop; }

}  // namespace tonewarp
