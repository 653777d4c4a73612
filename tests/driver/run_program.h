// tests/driver/run_program.h
// Runs the built program (TONEWARP_PROGRAM, or its test build
// TONEWARP_TEST_PROGRAM, which obeys the test hooks of io/test_hooks.h) as a
// child process for the end-to-end tests: in a given directory, with an
// explicit environment, its standard input a file (or /dev/null), its
// standard output and error captured (or its standard output a pipe nobody
// reads, or /dev/full, or both a terminal: a pseudo-terminal whose bytes are
// captured as they come), optionally as the unprivileged user 65534 or under
// a file size limit. The child starts with SIGPIPE and SIGXFSZ at their
// defaults, so that a test sees whether the program itself ignores them.
// fork and exec, no shell: arguments reach the program as they are. Two
// programs can run at once (startProgram, then finishProgram for each). The
// wait blocks on SIGCHLD: no polling, and no clock but the hang guard.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/conversion.h"

namespace tonewarp {

namespace e2e {

constexpr uid_t scratchUid = 65534;  // nobody
constexpr gid_t scratchGid = 65534;

enum class Console { captured, closedPipe, full, terminal };

// The child's environment unless a test gives another: a Japanese locale in
// UTF-8, PATH and a settings library that does not exist.
inline const std::vector<std::string> defaultEnvironment = {"LC_ALL=ja_JP.UTF-8", "PATH=/usr/bin:/bin",
                                                            "TONEWARP_SETTINGS_DIR=/nonexistent"};
// The same with the console in English.
inline const std::vector<std::string> englishEnvironment = {"LANG=en_US.UTF-8", "PATH=/usr/bin:/bin",
                                                            "TONEWARP_SETTINGS_DIR=/nonexistent"};

// The sanitizer options of this process that are set (ASAN_OPTIONS,
// UBSAN_OPTIONS, LSAN_OPTIONS), by name and value, to pass on to a child.
inline std::vector<std::pair<std::string, std::string>> sanitizerOptions() {
  std::vector<std::pair<std::string, std::string>> options;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) options.emplace_back(name, value);
  }
  return options;
}

// `environment` (NAME=value) with the sanitizer options of this process after it.
inline std::vector<std::string> withSanitizerOptions(std::vector<std::string> environment) {
  for (const auto& [name, value] : sanitizerOptions()) environment.push_back(name + "=" + value);
  return environment;
}

// Whether `text` holds `part`.
inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The test build of the program: the released one, and the test hooks.
inline const std::string testBuild = TONEWARP_TEST_PROGRAM;

struct RunOptions {
  std::string program = TONEWARP_PROGRAM;  // or testBuild
  std::string workDir;                     // the child's current directory
  std::vector<std::string> environment = defaultEnvironment;
  bool unprivileged = false;             // as root: run as scratchUid / scratchGid
  rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE of the child
  Console console = Console::captured;   // what standard output is
  std::string inputFile;                 // standard input; empty: /dev/null
  std::chrono::seconds timeout{60};      // a hang guard: SIGKILL after this long
};

struct ProgramRun {
  int exitStatus = -1;  // -1 when the child ended by a signal
  int signal = 0;       // the signal that ended it, if any
  bool timedOut = false;
  std::string out, err;  // on a terminal: `out` holds both, as the terminal got them
};

inline std::string readText(const std::string& path) { return textOf(readFile(path)); }

// A child that has been started and not yet waited for.
struct StartedProgram {
  pid_t pid = -1;
  std::unique_ptr<TempDir> capture;  // its standard output and error
  std::chrono::seconds timeout{60};
  int terminal = -1;  // the master side of its terminal, if it has one
};

// Everything the child writes to its terminal, until it has ended and closed
// it (EIO on the master side then), or the guard runs out.
inline std::string readTerminal(int master, std::chrono::steady_clock::time_point deadline) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// SIGCHLD held back in this process while it lives, so that a child's end is
// waited for with sigtimedwait and never missed.
class ChildSignalHeld {
 public:
  ChildSignalHeld() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set_, &previous_);
  }
  ~ChildSignalHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  const sigset_t& set() const { return set_; }
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t set_, previous_;
};

inline StartedProgram startProgram(const std::vector<std::string>& arguments, const RunOptions& options) {
  StartedProgram started;
  started.capture = std::make_unique<TempDir>();
  started.timeout = options.timeout;
  const std::string outPath = started.capture->file("stdout");
  const std::string errPath = started.capture->file("stderr");

  std::vector<std::string> argvStrings = {options.program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = options.environment;
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int unread[2] = {-1, -1};  // a pipe whose reading end is closed before the child runs
  if (options.console == Console::closedPipe && pipe(unread) != 0) return started;
  int terminal[2] = {-1, -1};  // the master side, read by finishProgram, and the child's side
  if (options.console == Console::terminal) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    if (openpty(&terminal[0], &terminal[1], nullptr, nullptr, &size) != 0) return started;
    started.terminal = terminal[0];
  }
  const std::string inputPath = options.inputFile.empty() ? std::string("/dev/null") : options.inputFile;
  const ChildSignalHeld held;  // the child unblocks it before exec
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    int out = -1;
    if (options.console == Console::closedPipe) {
      close(unread[0]);
      out = unread[1];
    } else if (options.console == Console::full) {
      out = open("/dev/full", O_WRONLY);
    } else if (options.console == Console::terminal) {
      close(terminal[0]);
      setsid();
      ioctl(terminal[1], TIOCSCTTY, 0);
      out = terminal[1];
    } else {
      out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    }
    const int err = options.console == Console::terminal
                        ? terminal[1]
                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int in = open(inputPath.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(125);
    if (options.fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    sigprocmask(SIG_SETMASK, &held.previous(), nullptr);
    if (options.unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(scratchGid) != 0 || setuid(scratchUid) != 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (options.console == Console::closedPipe) {
    close(unread[0]);
    close(unread[1]);
  }
  if (options.console == Console::terminal) close(terminal[1]);
  started.pid = pid;
  return started;
}

inline ProgramRun finishProgram(StartedProgram& started) {
  ProgramRun run;
  if (started.pid < 0) return run;
  const ChildSignalHeld held;
  const auto deadline = std::chrono::steady_clock::now() + started.timeout;
  std::string terminalBytes;
  if (started.terminal >= 0) {
    terminalBytes = readTerminal(started.terminal, deadline);
    close(started.terminal);
    started.terminal = -1;
  }
  int status = 0;
  bool killed = false;
  while (waitpid(started.pid, &status, WNOHANG) != started.pid) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      if (!killed) kill(started.pid, SIGKILL);
      killed = true;
      run.timedOut = true;
      waitpid(started.pid, &status, 0);
      break;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec wait{
        static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
    sigtimedwait(&held.set(), nullptr, &wait);  // a child ended (perhaps another), or the guard ran out
  }
  started.pid = -1;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = readText(started.capture->file("stdout"));
  run.err = readText(started.capture->file("stderr"));
  if (!terminalBytes.empty()) run.out = terminalBytes;
  return run;
}

// Runs TONEWARP_PROGRAM with `arguments` to its end.
inline ProgramRun runProgram(const std::vector<std::string>& arguments, const RunOptions& options) {
  StartedProgram started = startProgram(arguments, options);
  return finishProgram(started);
}

// Runs TONEWARP_PROGRAM in `dir` with `environment`, the other options at
// their defaults.
inline ProgramRun runIn(const std::string& dir, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = defaultEnvironment) {
  RunOptions options;
  options.workDir = dir;
  options.environment = environment;
  return runProgram(arguments, options);
}

// The names in a directory (without "." and ".."), sorted.
inline std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every file of a directory and of its subdirectories, by its name relative
// to `dir` ("out/a.mid"), with its bytes.
inline std::map<std::string, Bytes> filesUnder(const std::string& dir, const std::string& prefix = "") {
  std::map<std::string, Bytes> files;
  for (const std::string& name : listing(dir + "/" + prefix)) {
    const std::string relative = prefix + name;
    struct stat st {};
    if (stat((dir + "/" + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      files.merge(filesUnder(dir, relative + "/"));
    } else {
      files[relative] = readFile(dir + "/" + relative);
    }
  }
  return files;
}

// A copy of the program in `dir` that every user may run: the build tree may
// lie where the scratch user cannot reach it.
inline std::string programCopyIn(const std::string& dir) {
  const std::string copy = dir + "/tonewarp";
  writeFile(copy, readFile(TONEWARP_PROGRAM));
  chmod(copy.c_str(), 0755);
  return copy;
}

// Whether the unprivileged cases can run here. As root they run as the
// scratch user; as anyone else permissions already apply to the test's own
// user, and what needs root to set up (chown) is skipped. `program` is a copy
// from programCopyIn.
inline bool canDropPrivileges(const std::string& program, std::string& why) {
  if (geteuid() != 0) return true;
  RunOptions options;
  options.program = program;
  options.unprivileged = true;
  options.workDir = "/";
  const ProgramRun probe = runProgram({"--version"}, options);
  if (probe.exitStatus != 0) {
    why = "the program does not run as user 65534 (status " + std::to_string(probe.exitStatus) + ")";
    return false;
  }
  return true;
}

}  // namespace e2e

}  // namespace tonewarp
