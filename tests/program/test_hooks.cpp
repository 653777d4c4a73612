// tests/program/test_hooks.cpp
// The test hooks of tonewarp_testing, the program that the end-to-end tests
// run when they steer a run from outside (io/test_hooks.h). The orders come
// from the environment, read once, at the first call:
//   TONEWARP_TEST_FAIL=CALL[@NAME]:N[+][:ERROR][,...]
//     the Nth call of CALL (open, read, write, close, ftruncate, fsync,
//     rename, link, unlink) fails with ERROR: EIO unless given, as a name
//     (ENOSPC, EACCES, EPERM, EROFS, EDQUOT, EIO) or a number. With "+" every
//     later such call fails too. With @NAME only the calls on a file whose
//     name ends in NAME count ("read@song.mid:2": the second read of
//     song.mid); the calls are counted from 1 over the whole run, in every
//     thread.
//   TONEWARP_TEST_STOP_AT=N, TONEWARP_TEST_STOP_SIGNAL=S
//     the run sends itself S (SIGKILL unless given) as it passes its Nth step
//     (driver/interruption.h).
#include "io/test_hooks.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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
  std::string name;  // empty: every file
  long at = 0;
  bool onward = false;
  int error = EIO;
  std::unique_ptr<std::atomic<long>> made = std::make_unique<std::atomic<long>>(0);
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

// "read@song.mid:3+:ENOSPC" -> {read, song.mid, 3, onward, ENOSPC}; false
// when the call is unknown or the count no number.
bool parseOrder(std::string_view text, FaultOrder& order) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view call = text.substr(0, colon);
  if (const std::size_t at = call.find('@'); at != std::string_view::npos) {
    order.name = std::string(call.substr(at + 1));
    call = call.substr(0, at);
  }
  order.call = -1;
  for (int i = 0; i < callCount; ++i) {
    if (call == callNames[i]) order.call = i;
  }
  if (order.call < 0) return false;
  const std::string_view rest = text.substr(colon + 1);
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

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The orders of the environment, and the names of the open descriptors.
struct Orders {
  Orders();
  std::vector<FaultOrder> faults;
  StopRequest stop;
  std::mutex namesLock;
  std::array<std::string, 1024> names;  // by descriptor
};

Orders::Orders() {
  if (const char* fail = std::getenv("TONEWARP_TEST_FAIL")) {
    std::string_view list = fail;
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      FaultOrder order;
      if (parseOrder(list.substr(0, comma), order)) faults.push_back(std::move(order));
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

int injectedFault(SystemCall call, int fd, const char* path) {
  Orders& o = orders();
  if (o.faults.empty()) return 0;
  std::string name = path != nullptr ? path : "";
  if (path == nullptr && fd >= 0 && static_cast<std::size_t>(fd) < o.names.size()) {
    const std::lock_guard<std::mutex> lock(o.namesLock);
    name = o.names[static_cast<std::size_t>(fd)];
  }
  for (FaultOrder& order : o.faults) {
    if (order.call != static_cast<int>(call) || !endsWith(name, order.name)) continue;
    const long number = order.made->fetch_add(1) + 1;
    if (number == order.at || (order.onward && number > order.at)) return order.error;
  }
  return 0;
}

void fileOpened(int fd, const char* path) {
  Orders& o = orders();
  if (o.faults.empty() || fd < 0 || static_cast<std::size_t>(fd) >= o.names.size()) return;
  const std::lock_guard<std::mutex> lock(o.namesLock);
  o.names[static_cast<std::size_t>(fd)] = path;
}

StopRequest requestedStop() { return orders().stop; }

}  // namespace tonewarp
