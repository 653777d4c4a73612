// tests/settings/loaded_settings.h
// The settings tests' fixtures: tables loaded from settings text through the
// reader, and the text of the reader's worked example.
#pragma once

#include <memory>
#include <string>

#include "settings/conversion_tables.h"
#include "settings/settings_reader.h"
#include "support/bytes.h"

namespace tonewarp {

// The settings file of the reader's worked example, with CR LF line ends.
inline std::string workedExample() {
  return settingsText({
      ";  Example",
      "[SOURCE]",
      "MIDI,41,0",
      "[DESTINATION]",
      "MIDI,43,0",
      "[CC CHANGE]",
      "CC#  7,  7, 80,  0,0",
      "CC# 11, 11,100, 10,2",
      "[NRPN CHANGE]",
      "NRPN No. 0, 1,  8,100,  0,0",
      "[RPN CHANGE]",
      "RPN No. 0, 0,  0, 50,  0,0",
      "[VOICE RESERVE] parts 1-16",
      "VOICE RESERVE,2,2,2,2,2,2,2,2,2,8",
      "[EXCLUSIVE]",
      "(No.0  ,F0,7D,01,100,F7",
      " No.0  ,F0,7D,02,100,F7",
      "[EXC VALUE]",
      "EXC VALUE,100,50,0,0",
      "[VELOCITY]",
      "VELOCITY,90,5,0",
      "[TEMPO CHANGE]",
      "TEMPO,110",
      "[TITLE]",
      "TITLE,Demo song",
      "[ADJUST]",
      "TONE    ,    0,  0, 24,     0,   0,  0, 25 ,   0,   0,   0,   0",
      "TONE    ,    8,  0, 24,   -10,   0,  0, 25 ,  12,1064,   0,   0",
      "[DRUMS]",
      "(DRUM   ,    0,  0, 16,     0,   0,  0, 16 ,   0,   0,   0,   0",
      "NOTE # 35, 35,  0, 36",
      "NOTE # 40, 40,-10, 38",
      ";",
  });
}

// Tables with record storage held, loaded from settings text written to a
// temporary file.
class LoadedSettings {
 public:
  LoadedSettings() : tables_(std::make_unique<ConversionTables>()), storage_(*tables_) { storage_.obtain(); }

  LoadResult load(const std::string& text) {
    writeFile(path(), text);
    return loadSettings(*tables_, path());
  }
  LoadResult loadFile(const std::string& fileName) { return loadSettings(*tables_, fileName); }
  std::string path() const { return dir_.file("settings.cfg"); }
  const TempDir& dir() const { return dir_; }
  ConversionTables& tables() { return *tables_; }

 private:
  TempDir dir_;
  std::unique_ptr<ConversionTables> tables_;
  RecordStorage storage_;
};

}  // namespace tonewarp
