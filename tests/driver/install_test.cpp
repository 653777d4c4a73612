// tests/driver/install_test.cpp
// An installed copy finds its settings library from where it is: the build is
// installed to a scratch prefix (cmake --install --prefix), and the installed
// program converts with a bare settings name, without TONEWARP_SETTINGS_DIR,
// from a directory that holds no settings file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/conversion.h"

namespace tonewarp {

namespace {

using e2e::contains;
using e2e::ProgramRun;

// No TONEWARP_SETTINGS_DIR: the installed program finds its library itself.
std::vector<std::string> plainEnvironment() {
  return e2e::withSanitizerOptions({"PATH=/usr/bin:/bin", "LANG=en_US.UTF-8"});
}

TEST(Install, FindsItsSettingsLibraryBesideItself) {
  TempDir prefix;
  e2e::RunOptions install;
  install.program = TONEWARP_CMAKE_COMMAND;
  install.environment = plainEnvironment();
  const ProgramRun installed =
      e2e::runProgram({"--install", TONEWARP_BUILD_DIR, "--prefix", prefix.path()}, install);
  ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;

  const std::string library = prefix.path() + "/share/tonewarp/cfg";
  ASSERT_TRUE(fileExists(library + "/gs2xg.cfg"));
  // The manual page names the library's configured place.
  const std::string manual = textOf(readFile(prefix.path() + "/share/man/man1/tonewarp.1"));
  EXPECT_TRUE(contains(manual, TONEWARP_CONFIGURED_LIBRARY)) << TONEWARP_CONFIGURED_LIBRARY;
  EXPECT_FALSE(contains(manual, "@"));
  // The bash completion goes where bash-completion looks for it.
  EXPECT_TRUE(fileExists(prefix.path() + "/share/bash-completion/completions/tonewarp"));
  // A settings file only this installation has: found there and nowhere else.
  writeFile(library + "/only-here.cfg", settingsText({"[TITLE]", "TITLE,Installed"}));

  TempDir work;
  const Bytes song = smfFile({hex("00 FF 03 02 41 42  00 90 3C 40  60 80 3C 40  00 FF 2F 00")});
  writeFile(work.file("a.mid"), song);
  writeFile(work.file("b.mid"), song);
  e2e::RunOptions options;
  options.program = prefix.path() + "/bin/tonewarp";
  options.workDir = work.path();
  options.environment = plainEnvironment();

  const ProgramRun bare = e2e::runProgram({"a.mid", "only-here.cfg"}, options);
  EXPECT_EQ(bare.exitStatus, 0) << bare.out << bare.err;
  EXPECT_TRUE(contains(textOf(readFile(work.file("a.mid"))), "Installed"));
  const ProgramRun anyCase = e2e::runProgram({"b.mid", "GS2XG.CFG"}, options);
  EXPECT_EQ(anyCase.exitStatus, 0) << anyCase.out << anyCase.err;
  EXPECT_EQ(readFile(work.file("b.mi_")), song);

  // A name found nowhere: every place tried is named, in order.
  const ProgramRun missing = e2e::runProgram({"b.mid", "missing.cfg"}, options);
  EXPECT_EQ(missing.exitStatus, 1);
  std::string tried = "missing.cfg, " + library + "/missing.cfg";
  if (std::string(TONEWARP_CONFIGURED_LIBRARY) != library)
    tried += ", " TONEWARP_CONFIGURED_LIBRARY "/missing.cfg";
  EXPECT_EQ(missing.err,
            "tonewarp: missing.cfg: cannot open: No such file or directory\n"
            "tonewarp: missing.cfg: looked for in: " +
                tried + "\n");
}

}  // namespace

}  // namespace tonewarp
