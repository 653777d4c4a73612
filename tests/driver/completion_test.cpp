// tests/driver/completion_test.cpp
// The bash completion file: sourced into bash, without the bash-completion
// package, with the built program first on PATH, a settings library of two
// files and a folder of files of every kind; each case completes one word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_program.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

TEST(Completion, OptionsFilesAndTheSettingsLibrary) {
  TempDir library, work;
  writeFile(library.file("gs2xg.cfg"), settingsText({"; gs2xg.cfg: TONEWARP settings for GS songs"}));
  writeFile(library.file("xg2gs.cfg"), settingsText({"; xg2gs.cfg: TONEWARP settings for XG songs"}));
  for (const char* name : {"song.mid", "Old.MID", "take.rmi", "mine.cfg", "tracks.trk", "notes.txt"}) {
    writeFile(work.file(name), std::string("x"));
  }
  ASSERT_EQ(mkdir(work.file("songs").c_str(), 0755), 0);
  const std::string programDir =
      std::string(TONEWARP_PROGRAM).substr(0, std::string(TONEWARP_PROGRAM).rfind('/'));
  // clang-format off
  const struct { std::vector<std::string> words; std::string completions; } cases[] = {
      {{"--rep"},          "--replace-backup --report --report-json="},
      {{"--output-d"},     "--output-dir="},
      {{"-"},              "-V -d -h -j -k -o -q"},  // the letters; the long options follow them
      {{""},               "Old.MID mine.cfg song.mid songs/ take.rmi tracks.trk gs2xg.cfg xg2gs.cfg"},
      {{"g"},              "gs2xg.cfg"},
      {{"s"},              "song.mid songs/"},
      {{"-d", ""},         "songs"},
      {{"-j", "1"},        "1 16"},
      {{"--output-dir=s"}, "--output-dir=songs"},
      {{"--id"},           "--identify"},
      {{"--an"},           "--any-source"},
      {{"--to", "g"},      "gs gm gm2"},
      {{"--to=x"},         "--to=xg"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string words = "tonewarp";
    for (const std::string& w : c.words) words += " '" + w + "'";
    SCOPED_TRACE(words);
    const std::string script = "source '" TONEWARP_SOURCE_DIR "/completion/tonewarp.bash'; COMP_WORDS=(" +
                               words + "); COMP_CWORD=" + std::to_string(c.words.size()) +
                               "; _tonewarp; echo \"${COMPREPLY[*]}\"";
    e2e::RunOptions options;
    options.program = "/bin/bash";
    options.workDir = work.path();
    options.environment = e2e::withSanitizerOptions(
        {"PATH=" + programDir + ":/usr/bin:/bin", "TONEWARP_SETTINGS_DIR=" + library.path(), "LC_ALL=C"});
    const e2e::ProgramRun got = e2e::runProgram({"-c", script}, options);
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    std::string reply = got.out;
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    if (c.words.front() == "-") reply = reply.substr(reply.find(" -V"));  // past the long options
    if (c.words.front() == "-") reply.erase(0, 1);
    EXPECT_EQ(reply, c.completions);
  }
}

}  // namespace

}  // namespace tonewarp
