// tests/driver/interruption_test.cpp
// The stop handlers, each case in a child process of its own (handlers are
// process-wide): what a stop removes, when it waits, and what it ignores.
#include "driver/interruption.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "support/conversion.h"

namespace tonewarp {

namespace {

struct ChildEnd {
  int exitStatus = -1;
  int signal = 0;
};

// Runs `body` in a child process after installInterruptHandling; the child
// ends with status 0 when `body` returns.
ChildEnd inChild(const std::function<void()>& before, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    before();
    installInterruptHandling();
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildEnd end;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

TEST(Interruption, AStopRemovesTheRegisteredFilesAndEndsWith128PlusTheSignal) {
  TempDir dir;
  const std::string registered = dir.file(".tonewarp-a"), cleared = dir.file(".tonewarp-b");
  struct StopCase {
    const char* name;
    std::function<void()> before;  // before the handlers are installed
    std::function<void()> body;
    int exitStatus;
    bool registeredLeft, clearedLeft;
  };
  const auto nothing = [] {};
  const StopCase cases[] = {
      {"SIGTERM", nothing,
       [&] {
         RemovedOnInterrupt a, b;
         a.set(registered);
         b.set(cleared);
         b.clear();
         raise(SIGTERM);
       },
       128 + SIGTERM, false, true},
      {"SIGINT", nothing,
       [&] {
         RemovedOnInterrupt a;
         a.set(registered);
         raise(SIGINT);
       },
       128 + SIGINT, false, true},
      {"a held signal waits until the steps are done", nothing,
       [&] {
         RemovedOnInterrupt a;
         a.set(registered);
         const InterruptsHeld held;
         raise(SIGHUP);
         a.clear();  // renamed into place, say: no longer to be removed
       },
       128 + SIGHUP, true, true},
      {"a SIGHUP ignored at the start stays ignored", [] { signal(SIGHUP, SIG_IGN); },
       [&] {
         RemovedOnInterrupt a;
         a.set(registered);
         raise(SIGHUP);
       },
       0, true, true},
      {"SIGPIPE and SIGXFSZ are ignored", nothing,
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(9);
         close(ends[0]);
         if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(8);
         raise(SIGXFSZ);
       },
       0, true, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(registered, std::string("a"));
    writeFile(cleared, std::string("b"));
    const ChildEnd end = inChild(c.before, c.body);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitStatus, c.exitStatus);
    EXPECT_EQ(fileExists(registered), c.registeredLeft);
    EXPECT_EQ(fileExists(cleared), c.clearedLeft);
  }
}

}  // namespace

}  // namespace tonewarp
