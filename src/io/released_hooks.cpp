// src/io/released_hooks.cpp
// The test hooks of the released program: none. This file holds nothing else,
// so that the test build, which links its own definitions, never needs it.
#include "io/test_hooks.h"

namespace tonewarp {

int injectedFault(SystemCall, int, const char*) { return 0; }

void fileOpened(int, const char*) {}

StopRequest requestedStop() { return {}; }

}  // namespace tonewarp
