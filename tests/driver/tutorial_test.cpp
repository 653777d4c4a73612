// tests/driver/tutorial_test.cpp
// The README's tutorial, run as a reader runs it: every ```sh and ```console
// block between "<!-- tutorial -->" and "<!-- end of tutorial -->", in
// order, in one bash whose output is a terminal, from a scratch folder made
// to look like the top of a clone (build, cfg and examples linked into it).
// An ```sh block must print nothing; in a ```console block each "$ " line is
// a command, and the lines after it are what the terminal then shows. In
// those lines "..." alone stands for any number of lines, and a line that
// ends in "..." for any line that begins so; the scratch folder is shown as
// /src/tonewarp, the place of the clone in the README. The blocks are read
// from README.md itself, so the two cannot drift apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/run_program.h"
#include "driver/terminal_screen.h"
#include "support/bytes.h"

namespace tonewarp {

namespace {

struct Step {
  std::string command;                // one or more lines of shell
  std::vector<std::string> expected;  // what the terminal shows after it
  int line = 0;                       // of the README, for the failure message
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      if (at < text.size()) lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<Step> tutorialSteps(const std::string& readme) {
  std::vector<Step> steps;
  const std::vector<std::string> lines = linesOf(readme);
  bool inTutorial = false;
  enum class Block { none, sh, console, other } block = Block::none;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const int number = static_cast<int>(n) + 1;
    if (block == Block::none) {
      if (line == "<!-- tutorial -->") inTutorial = true;
      if (line == "<!-- end of tutorial -->") inTutorial = false;
      if (line.rfind("```", 0) != 0) continue;
      const std::string info = line.substr(3);
      block = !inTutorial         ? Block::other
              : info == "sh"      ? Block::sh
              : info == "console" ? Block::console
                                  : Block::other;
      if (block == Block::sh) steps.push_back({"", {}, number + 1});
      continue;
    }
    if (line == "```") {
      block = Block::none;
      continue;
    }
    if (block == Block::sh) {
      steps.back().command += line + "\n";
    } else if (block == Block::console) {
      if (line.rfind("$ ", 0) == 0) {
        steps.push_back({line.substr(2) + "\n", {}, number});
      } else if (!steps.empty()) {
        steps.back().expected.push_back(line);
      }
    }
  }
  return steps;
}

// Whether `actual` shows what `expected` says, "..." as above.
bool shows(const std::vector<std::string>& expected, std::size_t e, const std::vector<std::string>& actual,
           std::size_t a) {
  if (e == expected.size()) return a == actual.size();
  if (expected[e] == "...") {
    for (std::size_t skip = a; skip <= actual.size(); ++skip) {
      if (shows(expected, e + 1, actual, skip)) return true;
    }
    return false;
  }
  if (a == actual.size()) return false;
  const std::string& want = expected[e];
  const bool prefix = want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0;
  const bool same = prefix ? actual[a].rfind(want.substr(0, want.size() - 3), 0) == 0 : actual[a] == want;
  return same && shows(expected, e + 1, actual, a + 1);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Tutorial, EveryCommandOfTheReadmeShowsWhatItSays) {
  const std::string readme = textOf(readFile(TONEWARP_SOURCE_DIR "/README.md"));
  const std::vector<Step> steps = tutorialSteps(readme);
  ASSERT_GT(steps.size(), 20u) << "the README's tutorial markers are missing";

  // The top of a clone: the build, the settings library and the examples.
  TempDir top;
  for (const auto& [name, target] : {std::pair<std::string, std::string>{"build", TONEWARP_BUILD_DIR},
                                     {"cfg", TONEWARP_SOURCE_DIR "/cfg"},
                                     {"examples", TONEWARP_SOURCE_DIR "/examples"}}) {
    ASSERT_EQ(symlink(target.c_str(), top.file(name).c_str()), 0) << name;
  }
  ASSERT_EQ(mkdir(top.file("tmp").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(top.file("home").c_str(), 0700), 0);

  // One script: each step after a marker line of its own, which keeps the
  // status of the step before it for an "echo $?".
  std::string script = "cd '" + top.path() + "'\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    script +=
        "status=$?; printf '\\036%d\\036\\n' " + std::to_string(i) + "; (exit $status)\n" + steps[i].command;
  }
  script += "printf '\\036end\\036\\n'\n";
  writeFile(top.file("tutorial.sh"), script);

  e2e::RunOptions options;
  options.program = "/bin/bash";
  options.workDir = top.path();
  options.console = e2e::Console::terminal;
  options.timeout = std::chrono::seconds(120);
  options.environment = e2e::withSanitizerOptions(
      {"PATH=/usr/bin:/bin", "HOME=" + top.file("home"), "TMPDIR=" + top.file("tmp"), "TERM=dumb"});
  const e2e::ProgramRun got = e2e::runProgram({"--norc", "--noprofile", top.file("tutorial.sh")}, options);
  ASSERT_FALSE(got.timedOut);

  // What the terminal shows, step by step.
  std::string top_path = top.path();
  const std::vector<std::string> screen = linesOf(replaced(screenText(got.out), top_path, "/src/tonewarp"));
  std::vector<std::vector<std::string>> shown(steps.size());
  int current = -1;
  for (const std::string& line : screen) {
    // A marker ends its line; what a step left without a line end comes before it.
    const std::size_t marker = line.find('\036');
    if (marker == std::string::npos) {
      if (current >= 0) shown[static_cast<std::size_t>(current)].push_back(line);
      continue;
    }
    if (marker > 0 && current >= 0)
      shown[static_cast<std::size_t>(current)].push_back(line.substr(0, marker));
    const std::size_t close = line.find('\036', marker + 1);
    const std::string id = line.substr(marker + 1, close - marker - 1);
    current = id == "end" ? -1 : std::stoi(id);
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    std::string actual;
    for (const std::string& line : shown[i]) actual += line + "\n";
    EXPECT_TRUE(shows(step.expected, 0, shown[i], 0))
        << "README.md:" << step.line << ": " << step.command << "showed:\n"
        << actual;
  }
}

// The help the reference shows, in both languages, is the program's own.
TEST(Tutorial, TheReadmeShowsTheHelpAsItIs) {
  const std::string readme = textOf(readFile(TONEWARP_SOURCE_DIR "/README.md"));
  for (const auto& [heading, language] :
       {std::pair<std::string, ConsoleLanguage>{"The help (`tonewarp --help`):", ConsoleLanguage::english},
        {"In Japanese (`LANG=ja_JP.UTF-8 tonewarp --help`):", ConsoleLanguage::japaneseUtf8}}) {
    SCOPED_TRACE(heading);
    const std::size_t at = readme.find(heading + "\n\n```\n");
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + heading.size() + 6;
    const std::size_t to = readme.find("```\n", from);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(readme.substr(from, to - from), helpText(language, optionHelp()));
  }
}

}  // namespace

}  // namespace tonewarp
