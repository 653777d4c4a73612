// tests/driver/run_program.h
// Runs the built program (TONEWARP_PROGRAM) as a child process for the
// end-to-end tests: in a given directory, with an explicit environment, its
// standard output and error captured, optionally as the unprivileged user
// 65534, under a file size limit (with SIGXFSZ ignored, so that writes fail
// instead of killing it) or killed with SIGKILL after a given time. fork and
// exec, no shell: arguments reach the program as they are.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes.h"

namespace e2e {

constexpr uid_t scratchUid = 65534;  // nobody
constexpr gid_t scratchGid = 65534;

struct RunOptions {
  std::string program = TONEWARP_PROGRAM;
  std::string workDir;  // the child's current directory
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin",
                                          "TONEWARP_SETTINGS_DIR=/nonexistent"};
  bool unprivileged = false;                     // as root: run as scratchUid / scratchGid
  rlim_t fileSizeLimit = RLIM_INFINITY;          // RLIMIT_FSIZE of the child
  std::chrono::microseconds killAfter{0};        // SIGKILL after this long; 0: never
  std::chrono::seconds timeout{60};              // SIGKILL after this long in any case
};

struct ProgramRun {
  int exitStatus = -1;  // -1 when the child ended by a signal
  int signal = 0;       // the signal that ended it, if any
  bool timedOut = false;
  std::string out, err;
};

inline std::string readText(const std::string& path) { return textOf(readFile(path)); }

// Runs TONEWARP_PROGRAM with `arguments`.
inline ProgramRun runProgram(const std::vector<std::string>& arguments, const RunOptions& options) {
  const TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");

  std::vector<std::string> argvStrings = {options.program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = options.environment;
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(125);
    if (options.fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    }
    if (options.unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(scratchGid) != 0 || setuid(scratchUid) != 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  ProgramRun run;
  if (pid < 0) return run;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool killed = false;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!killed && options.killAfter.count() > 0 && elapsed >= options.killAfter) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (!killed && elapsed >= options.timeout) {
      kill(pid, SIGKILL);
      killed = true;
      run.timedOut = true;
    }
    // Poll finely while a kill is due, so that its moment is kept.
    std::this_thread::sleep_for(options.killAfter.count() > 0 && !killed ? std::chrono::microseconds(50)
                                                                          : std::chrono::microseconds(500));
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = readText(outPath);
  run.err = readText(errPath);
  return run;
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
  const ProgramRun probe = runProgram({}, options);
  if (probe.exitStatus != 0) {
    why = "the program does not run as user 65534 (status " + std::to_string(probe.exitStatus) + ")";
    return false;
  }
  return true;
}

}  // namespace e2e
