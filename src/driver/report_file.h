// src/driver/report_file.h
// The file of --report-json: standard output for "-", else a hidden
// temporary file made beside the name given (a TempOutput, which a stop
// removes) and renamed to that name when the run ends, so that a run that
// is stopped, or cannot write its report whole, leaves an earlier report of
// that name as it was. A name that is a symbolic link puts the report in
// place of the file it leads to, and the link stays; a name that leads to
// no regular file but to a device or a pipe (/dev/stdout) is written as it
// is, never replaced. One JSON line per input is written as the run goes.
#pragma once

#include <sys/types.h>

#include <string>

#include "driver/platform.h"

namespace tonewarp {

class ReportFile {
 public:
  // Makes the file for `name` ("-": standard output), with the permission
  // bits of the file of that name if there is one. 0, or the errno of the
  // call that failed.
  int open(const std::string& name, mode_t mask);
  // Appends `text`; a write that fails is remembered, and every later one
  // is skipped.
  void write(const std::string& text);
  // Whether a write has failed: the report cannot be whole.
  bool failed() const { return error_ != 0; }
  // Puts the report in place: 0, or the errno of the first write that
  // failed or of the rename (the temporary file is then removed).
  int finish();

  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

 private:
  std::string name_;  // where the temporary file goes at the end; empty: written as it is
  TempOutput temp_;
  int fd_ = -1;
  bool ownFile_ = false;  // fd_ is this report's to close
  int error_ = 0;
};

}  // namespace tonewarp
