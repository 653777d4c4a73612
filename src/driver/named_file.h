// src/driver/named_file.h
// What a name on the command line that has no extension the reader knows
// leads to (driver/options.h asks): nothing, a MIDI song by its first bytes
// (MThd, RIFF RMID, or a MacBinary header around one), a folder, or any
// other file. The probe reads at most the first 132 bytes; it writes nothing.
#pragma once

#include <functional>
#include <string>

namespace tonewarp {

// What a name that the reader cannot place by its extension leads to.
enum class NamedFile {
  absent,  // nothing of that name
  midi,    // a file that holds a MIDI song (MThd, RIFF RMID, or MacBinary around one)
  folder,
  other,  // a file of any other content, or one that cannot be read
};
using FileProbe = std::function<NamedFile(const std::string& name)>;
// The probe of the program: the file system, and the first bytes of a file.
NamedFile probeNamedFile(const std::string& name);

}  // namespace tonewarp
