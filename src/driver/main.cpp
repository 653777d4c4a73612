// src/driver/main.cpp
#include "driver/program.h"

// The process's exit status is whatever runTonewarp returns, passed on unchanged.
int main(int argc, char** argv) { return tonewarp::runTonewarp(argc, argv); }
