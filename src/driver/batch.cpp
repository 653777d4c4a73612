// src/driver/batch.cpp
#include "driver/batch.h"

int runTonewarp(int /*argc*/, char** /*argv*/) { return 0; }
