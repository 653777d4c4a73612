// src/driver/program.h
// The program: the console's language and character set from the locale,
// the command line and the environment read, and what they ask for done:
// the usage, the help, the version, the settings library listed, settings
// files checked, songs surveyed, or songs converted (driver/batch.h).
// Returns the exit status.
#pragma once

namespace tonewarp {

int runTonewarp(int argc, char** argv);

}  // namespace tonewarp
