// src/driver/console_capture.cpp
#include "driver/console_capture.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

namespace tonewarp {

ConsoleCapture::ConsoleCapture(const Console& real) : console_(real) {
  console_.out = open_memstream(&outBytes_, &outSize_);
  console_.err = open_memstream(&errBytes_, &errSize_);
  if (console_.out == nullptr || console_.err == nullptr) {
    // The destructor does not run: what was opened is closed here.
    if (console_.out != nullptr) std::fclose(console_.out);
    if (console_.err != nullptr) std::fclose(console_.err);
    std::free(outBytes_);
    std::free(errBytes_);
    throw std::bad_alloc();
  }
}

ConsoleCapture::~ConsoleCapture() {
  std::fclose(console_.out);
  std::fclose(console_.err);
  std::free(outBytes_);
  std::free(errBytes_);
}

void ConsoleCapture::writeTo(const Console& real) {
  std::fflush(console_.out);
  std::fflush(console_.err);
  // The file's lines as a serial run writes them: each stream's in its order.
  writeText(real.out, std::string_view(outBytes_, outSize_));
  std::fflush(real.out);
  writeText(real.err, std::string_view(errBytes_, errSize_));
  std::fflush(real.err);
}

}  // namespace tonewarp
