// src/io/test_hooks.h
// The two hooks by which the end-to-end tests steer a run from outside: a
// system call made to fail, and a stop at a step the test names. Only the
// test build of the program (tonewarp_testing, which the tests build beside
// build/tonewarp) gives them a body, in tests/program/test_hooks.cpp, which
// reads its orders from the environment once. The released program links
// io/released_hooks.cpp instead: no fault, no stop, and no environment read.
// The build chooses by the TONEWARP_TEST_HOOKS property of the program
// (CMakeLists.txt); every other program and test links the released hooks.
#pragma once

#include <csignal>

namespace tonewarp {

// The calls of io/system_calls.h, each counted on its own.
enum class SystemCall { open, read, write, close, ftruncate, fsync, rename, link, unlink };

// 0: the call is made. Otherwise the errno with which the call fails without
// being made (the test build: TONEWARP_TEST_FAIL, see test_hooks.cpp). The
// call concerns the file `path` (open, rename, link, unlink: the first name)
// or the descriptor `fd` (the others); -1 and null where it has none.
int injectedFault(SystemCall call, int fd, const char* path);
// An open of `path` gave `fd`, so that later calls on it know its name.
void fileOpened(int fd, const char* path);

// The step of the run at which it sends itself `signal`; 0: none (the test
// build: TONEWARP_TEST_STOP_AT and TONEWARP_TEST_STOP_SIGNAL).
struct StopRequest {
  long atStep = 0;
  int signal = SIGKILL;
};
StopRequest requestedStop();

}  // namespace tonewarp
