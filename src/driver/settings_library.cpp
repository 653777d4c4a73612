// src/driver/settings_library.cpp
#include "driver/settings_library.h"

#include "driver/platform.h"

#ifndef TONEWARP_SETTINGS_LIBRARY
// Finds settings files in the library directories and explains a search that failed.
// readEnvironment collects the directories, using this macro as the configured one, and the two
// look-up functions search them in order through findInLibrary. Their LibraryLookup carries the
// name given, the path to open and the places tried, which explainLookup turns into diagnostics
// after a failed load.
#define TONEWARP_SETTINGS_LIBRARY ""
#endif

namespace tonewarp {

// The variable replaces the whole list. Otherwise the directory beside the program comes before
// the configured one, and the first match wins.
std::vector<std::string> settingsLibraryDirs(const std::string& variable, const std::string& programPath,
                                             const std::string& configured) {
  if (!variable.empty()) return {variable};
  std::vector<std::string> dirs;
  std::string programDir(directoryPart(programPath));  // "/opt/tw/bin/"
  if (!programDir.empty()) {
    programDir.pop_back();
    // "/opt/tw/bin/" loses its slash and then its last part, leaving "/opt/tw/". A program
    // directly in "/" leaves an empty string, for which "/" is put back.
    const std::string parent = programDir.empty() ? std::string("/") : std::string(directoryPart(programDir));
    dirs.push_back(parent + "share/tonewarp/cfg");
  }
  // Avoids searching the same directory twice; only an identical spelling counts as the same.
  if (!configured.empty() && (dirs.empty() || dirs.front() != configured)) dirs.push_back(configured);
  return dirs;
}

Environment readEnvironment() {
  Environment environment;
  environment.settings = environmentValue("SMF_CONFIG");
  environment.newMidDir = environmentValue("SMF_NEWMIDDIR");
  environment.libraryDirs = settingsLibraryDirs(environmentValue("TONEWARP_SETTINGS_DIR"), executablePath(),
                                                TONEWARP_SETTINGS_LIBRARY);
  return environment;
}

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text.append(text.empty() ? "" : ", ").append(name);
  return text;
}

// The library's file of that name, added to `lookup`; false when none is.
bool findInLibrary(LibraryLookup& lookup, const std::string& name,
                   const std::vector<std::string>& libraryDirs) {
  for (const std::string& libraryDir : libraryDirs) {
    if (libraryDir.empty()) continue;
    const std::string path = inDirectory(libraryDir, name);
    // Recorded before the test, so a failed search can name this path. The scan in any case below
    // adds nothing to the list.
    lookup.tried.push_back(path);
    if (isRegularFile(path)) {
      lookup.path = path;
      return true;
    }
    // Names from the old system come in any case: GS2XG.CFG finds gs2xg.cfg.
    for (const std::string& candidate : findMatchingFiles(inDirectory(libraryDir, "*"))) {
      if (equalsIgnoringCase(fileNamePart(candidate), name)) {
        lookup.path = candidate;
        return true;
      }
    }
  }
  // The path is left as the caller set it, and each caller has its own fallback.
  return false;
}

}  // namespace

LibraryLookup lookUpInLibrary(const std::string& name, const std::vector<std::string>& libraryDirs) {
  LibraryLookup lookup{name, name, {name}};
  // Only a bare name that does not exist as given is searched for. If the search fails, path is
  // still the name itself.
  if (name.empty() || !directoryPart(name).empty() || pathExists(name)) return lookup;
  findInLibrary(lookup, name, libraryDirs);
  return lookup;
}

// Never tries the name as given, only the library. On failure the first place tried becomes the
// path, so a later load has a full name to fail on.
LibraryLookup lookUpShipped(const std::string& name, const std::vector<std::string>& libraryDirs) {
  LibraryLookup lookup{name, "", {}};
  if (!findInLibrary(lookup, name, libraryDirs) && !lookup.tried.empty()) lookup.path = lookup.tried.front();
  return lookup;
}

std::vector<Diagnostic> explainLookup(const Console& console, const LibraryLookup& lookup, LoadResult load) {
  std::vector<Diagnostic> printed;
  if (load.systemError() != 0) {
    const Text reason = load == LoadResult::readFailed ? Text::cannotRead : Text::cannotOpen;
    printed.push_back({reason, {lookup.given, systemReason(load.systemError())}});
  } else if (pathExists(lookup.path)) {
    printed.push_back({Text::notRegularFile, {lookup.given}});
  }
  // With one place tried that equals the name given, the list would tell the user nothing new.
  if (lookup.tried.size() > 1 || (lookup.tried.size() == 1 && lookup.tried.front() != lookup.given))
    printed.push_back({Text::placesTried, {lookup.given, joined(lookup.tried)}});
  for (const Diagnostic& d : printed) printDiagnostic(console, d.text, d.marks);
  return printed;
}

}  // namespace tonewarp
