// src/driver/program.cpp
#include "driver/program.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "driver/check.h"
#include "driver/identify.h"
#include "driver/interruption.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/platform.h"
#include "driver/settings_list.h"
#include "rewriter/converter_state.h"

namespace tonewarp {

namespace {

// Turns a command line into an exit status. runTonewarp prepares interrupt handling and the
// console, then runWithConsole reads the environment, parses the arguments against it and sends
// the run to one action. Requests that only print, list, check or identify leave early; what
// remains is a conversion, which alone gets the converter state. The console is handed over by
// value, so the stream changes made for a conversion stay inside runWithConsole.
constexpr int exitSuccess = 0;
constexpr int exitFatal = 1;

// There is no default label, so a compiler's switch warning can point at an enumerator added later
// without a text. unknownOption and none leave the switch and share the return after it.
Text usageErrorText(UsageError error) {
  switch (error) {
    case UsageError::gluedNameNotMidi:
      return Text::gluedNameNotMidi;
    case UsageError::longOptionWithOneDash:
      return Text::longOptionWithOneDash;
    case UsageError::ambiguousOption:
      return Text::ambiguousOption;
    case UsageError::missingValue:
      return Text::missingValue;
    case UsageError::valueIsOption:
      return Text::valueIsOption;
    case UsageError::unexpectedValue:
      return Text::unexpectedValue;
    case UsageError::emptyName:
      return Text::emptyName;
    case UsageError::emptyArgument:
      return Text::emptyArgument;
    case UsageError::badJobCount:
      return Text::badJobCount;
    case UsageError::noSuchArgument:
      return Text::noSuchArgument;
    case UsageError::secondSettings:
      return Text::secondSettings;
    case UsageError::checkNeedsSettings:
      return Text::checkNeedsSettings;
    case UsageError::checkTakesSettings:
      return Text::checkTakesSettings;
    case UsageError::standardInputTwice:
      return Text::standardInputTwice;
    case UsageError::standardInputUnnamed:
      return Text::standardInputUnnamed;
    case UsageError::standardOutputTaken:
      return Text::standardOutputTaken;
    case UsageError::outputIsFolder:
      return Text::outputIsFolder;
    case UsageError::badResetGap:
      return Text::badResetGap;
    case UsageError::badFamily:
      return Text::badFamily;
    case UsageError::toWithSettings:
      return Text::toWithSettings;
    case UsageError::identifyTakesSongs:
      return Text::identifyTakesSongs;
    case UsageError::unknownOption:
    case UsageError::none:
      break;
  }
  return Text::unknownOption;
}

void reportIgnored(const Console& console, const CommandLine& line) {
  for (const IgnoredArgument& ignored : line.ignored)
    printDiagnostic(console, Text::ignoredFile, {ignored.argument});
}

// The state is allocated before the arguments are looked at, so a lack of memory ends even a help
// or version request with exitFatal. The unique_ptr frees it on every return.
int runWithConsole(Console console, int argc, char** argv) {
  // Everything of the run lives here, on the heap: the tables are large.
  const std::unique_ptr<ConverterState> state(new (std::nothrow) ConverterState);
  // The nothrow form gives null when the storage cannot be had. A bad_alloc thrown later in the
  // run goes to the handler in runTonewarp instead.
  if (state == nullptr) {
    printDiagnostic(console, Text::outOfMemory, {});
    return exitFatal;
  }
  // This also covers an argc of 0, where argv + 1 would lie past argv + argc and the range built
  // below would be invalid.
  if (argc < 2) {
    printUsage(console);
    return exitFatal;
  }
  const Environment environment = readEnvironment();
  const CommandLine line =
      readCommandLine(std::vector<std::string>(argv + 1, argv + argc), environment, probeNamedFile);
  // Only Request::convert goes on past the switch. Checking and identifying are flags of that
  // request, not requests of their own, so they are tested after it.
  switch (line.request) {
    case Request::usageError:
      printUsageError(console, usageErrorText(line.usageError), line.errorMarks);
      return exitFatal;
    case Request::help:
      printHelp(console, optionHelp());
      return exitSuccess;
    case Request::version:
      printVersion(console);
      return exitSuccess;
    case Request::listSettings:
      return listSettings(console, environment.libraryDirs);
    case Request::convert:
      break;
  }
  // Checking is tested first and so wins if both flags are set. Both return before the console is
  // redirected below.
  if (line.check) return runCheck(console, line, environment);
  if (line.identify) return runIdentify(console, line, environment);
  // With the converted song or the JSON report on standard output, the
  // console's lines go to standard error; the banner and the progress are
  // shown on a terminal only, and never beside the song.
  const bool outputTaken = line.songToStandardOutput() || line.reportJson == "-";
  // The escape flag has to move with the stream: it tells whether that stream is a terminal, and
  // the value found for standard output says nothing about standard error.
  if (outputTaken) {
    console.out = stderr;
    console.escapeOut = console.escapeErr;
  }
  // This must follow the redirection, since isTerminal has to look at the stream that will really
  // be written.
  console.progress = !line.quiet && !outputTaken && isTerminal(console.out);
  reportIgnored(console, line);
  return runConversion(console, *state, line, environment);
}

// The language and character set of the console, from the locale variables.
ConsoleLocale consoleLocale() {
  LocaleVariables variables;
  variables.lcAll = environmentValue("LC_ALL");
  variables.lcMessages = environmentValue("LC_MESSAGES");
  variables.lang = environmentValue("LANG");
  variables.language = environmentValue("LANGUAGE");
  variables.lcCtype = environmentValue("LC_CTYPE");
  return chooseConsoleLocale(variables, localeCodeset());
}

}  // namespace

int runTonewarp(int argc, char** argv) {
  installInterruptHandling();
  Console console;
  const ConsoleLocale locale = consoleLocale();
  console.language = locale.language;
  console.charset = locale.charset;
  // Each stream is asked for itself, because a shell can redirect one and leave the other on the
  // terminal.
  console.escapeOut = isTerminal(console.out);
  console.escapeErr = isTerminal(console.err);
  // Memory that cannot be had ends the run, as at start-up; the conversion
  // itself reports it as its result.
  try {
    return runWithConsole(console, argc, argv);
  } catch (const std::bad_alloc&) {
    printDiagnostic(console, Text::outOfMemory, {});
    return exitFatal;
  }
}

}  // namespace tonewarp
