// src/driver/batch.h
// The batch driver: banner, usage, options and environment, the expansion of
// the input patterns, one conversion per listed file, the placement of each
// output and the console messages. Returns the exit status.
#pragma once

namespace tonewarp {

int runTonewarp(int argc, char** argv);

}  // namespace tonewarp
