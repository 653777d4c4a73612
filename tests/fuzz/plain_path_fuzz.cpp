// tests/fuzz/plain_path_fuzz.cpp
// The event loop's plain path against the handlers: a conversion case (the
// layout of fuzz_support.h, the corpus of convert_file_fuzz) is converted with
// the plain path and without it (the latter recording a report, which the
// bytes written never depend on), and both must give the same result code,
// the same output bytes, the same template and the same progress text.
// Both run in memory: the settings text, the SMF, the outputs and the
// templates never reach the disk.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "case_request.h"
#include "fuzz_support.h"
#include "mapping/conversion_report.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"

using namespace tonewarp;

namespace {

struct Outcome {
  ConvertResult result;
  fuzz::Bytes output;
  std::string templ;
  std::string progress;
};

Outcome convert(const fuzz::ConversionCase& c, const fuzz::Bytes& smf, bool plainPath) {
  auto state = std::make_unique<ConverterState>();
  Outcome got;
  fuzz::CaseRequest made(c, smf, "plain",
                         [&got](int percent) { got.progress += std::to_string(percent) + " "; });
  made.request.plainPath = plainPath;
  // The handlers' conversion records a report, which makes every part
  // set-up anew (none is written again from one kept): a report changes no
  // byte written.
  ConversionReport report;
  if (!plainPath) made.request.report = &report;
  got.result = convertFile(*state, made.request);
  got.output = std::move(made.output);
  got.templ = std::move(made.templateText);
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ConversionCase c = fuzz::splitCase(data, size);
  const fuzz::Bytes smf = fuzz::smfOfCase(c);

  const Outcome plain = convert(c, smf, true);
  const Outcome general = convert(c, smf, false);
  if (plain.result.code != general.result.code) {
    fuzz::propertyFailed("the result differs", std::to_string(static_cast<int>(plain.result.code)) +
                                                   " with, " +
                                                   std::to_string(static_cast<int>(general.result.code)) +
                                                   " without the plain path");
  }
  if (plain.output != general.output) {
    std::size_t at = 0;
    while (at < plain.output.size() && at < general.output.size() && plain.output[at] == general.output[at])
      ++at;
    fuzz::propertyFailed("the output differs", "from byte " + std::to_string(at) + " of " +
                                                   std::to_string(plain.output.size()) + " with, " +
                                                   std::to_string(general.output.size()) + " without");
  }
  if (plain.templ != general.templ) fuzz::propertyFailed("the template differs");
  if (plain.progress != general.progress) fuzz::propertyFailed("the progress text differs");
  return 0;
}
