// src/driver/main.cpp
#include "driver/batch.h"

int main(int argc, char** argv) { return tonewarp::runTonewarp(argc, argv); }
