// tests/driver/options_test.cpp
#include "driver/options.h"

#include <gtest/gtest.h>

#include <map>

#include "support/bytes.h"

namespace tonewarp {

namespace {

// Builds the environment the reader is handed, so that no test sets real variables. An empty
// string stands for a variable that gives nothing: with it the cases expect no default settings
// name and a plain NEW.MID.
Environment environmentWith(const std::string& settings, const std::string& newMidDir) {
  Environment environment;
  environment.settings = settings;
  environment.newMidDir = newMidDir;
  return environment;
}

// The files the reader may ask about: anything else is absent.
const std::map<std::string, NamedFile> files = {
    {"g.mi_", NamedFile::midi},   {"old/song.bak", NamedFile::midi}, {"notes.txt", NamedFile::other},
    {"songs", NamedFile::folder}, {"outdir", NamedFile::folder},     {"gs2xg", NamedFile::other},
};
// Stands in for the look at the disk, by exact name. The answer changes how a name without a known
// extension is read: "g.mi_" is midi and becomes an input, "notes.txt" is other and is passed
// over, "gs2gm" is absent and becomes gs2gm.cfg. Adding a name to the table can therefore change
// what other tests expect.
NamedFile probe(const std::string& name) {
  const auto found = files.find(name);
  return found == files.end() ? NamedFile::absent : found->second;
}

// Hands the reader all it depends on, the words, the environment and the probe, so a result
// follows from the arguments of the test alone. Without a second argument the environment is a
// default one, which the usage cases rely on: "--check" alone must find no settings there.
CommandLine read(const std::vector<std::string>& arguments, const Environment& environment = {}) {
  return readCommandLine(arguments, environment, probe);
}

// One accepted command line and what must be read from it. The fields are filled by position in
// the table, so their order here must match the columns.
struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  Environment environment;
  // expected
  OutputMode outputMode;
  std::string output;  // outputName or outputDir, by the mode
  // Empty when neither a word nor the environment names a settings file.
  std::string settingsName;
  std::vector<std::string> patterns;
};

// The table fixes how a word is told from a name. "/fOUT.MID" is the option f with its value, but
// "/fdir/b.MID" has a second slash and is an input path, while with a dash "-f/tmp/out.mid" is
// still the option. In a bundle the last letter may take a value: "-kqo" followed by "x.mid" sets
// k and q and gives x.mid to o, and "-qdout" gives "out" to d. Of several output options the later
// one decides both mode and name.
TEST(CommandLine, OutputsPatternsAndSettings) {
  const Environment none;
  // The two spellings of the folder must give the same /srv/out/NEW.MID, so a slash is added only
  // where the value does not end in one. Only the fixed name of /n is joined to it: names given
  // with /f or -o stay as typed.
  const Environment outDir = environmentWith("", "/srv/out");
  const Environment outDirSlash = environmentWith("", "/srv/out/");
  // The settings name from the environment is a default: it holds with "a.mid" alone and gives way
  // to "b.cfg" without counting as a second settings file.
  const Environment defaults = environmentWith("env.cfg", "");
  // Short names keep the table rows narrow; dir is used again in the loop to choose the field that
  // is compared.
  constexpr OutputMode inPlace = OutputMode::inPlace, named = OutputMode::toOutputName,
                       dir = OutputMode::toOutputDir;
  // clang-format off
  const OptionsCase cases[] = {
      {"nothing but options",      {"/b", "-p"},                  none,        inPlace, "",                 "",        {}},
      {"/n in the current dir",    {"a.mid", "/n"},               none,        named,   "NEW.MID",          "",        {"a.mid"}},
      {"/N and -n alike",          {"a.mid", "-N"},               none,        named,   "NEW.MID",          "",        {"a.mid"}},
      {"--new is /n",              {"--new"},                     outDir,      named,   "/srv/out/NEW.MID", "",        {}},
      {"/n joins SMF_NEWMIDDIR",   {"/n"},                        outDir,      named,   "/srv/out/NEW.MID", "",        {}},
      {"... with its own slash",   {"/n"},                        outDirSlash, named,   "/srv/out/NEW.MID", "",        {}},
      {"/f is not joined",         {"/fOUT.MID"},                 outDir,      named,   "OUT.MID",          "",        {}},
      {"-f takes an absolute name", {"-f/tmp/out.mid"},           none,        named,   "/tmp/out.mid",     "",        {}},
      {"/f with any MIDI kind",    {"/fx.KAR"},                   none,        named,   "x.KAR",            "",        {}},
      {"-o and its value",         {"-o", "x.mid", "a.mid"},      outDir,      named,   "x.mid",            "",        {"a.mid"}},
      {"-o with the value joined", {"-ox.mid"},                   none,        named,   "x.mid",            "",        {}},
      {"-o, any name",             {"-o", "x.txt"},               none,        named,   "x.txt",            "",        {}},
      {"-o - is standard output",  {"-o", "-"},                   none,        named,   "-",                "",        {}},
      {"--output=NAME",            {"--output=-x.mid"},           none,        named,   "-x.mid",           "",        {}},
      {"--output NAME",            {"--output", "./-q"},          none,        named,   "./-q",             "",        {}},
      {"-d DIR",                   {"-d", "out", "a.mid"},        none,        dir,     "out",              "",        {"a.mid"}},
      {"--output-dir=DIR",         {"--output-dir=/o/"},          none,        dir,     "/o/",              "",        {}},
      {"a unique beginning",       {"--output-d", "o", "--templ"}, none,       dir,     "o",                "",        {}},
      {"a later /f replaces /n",   {"/n", "/fX.MID"},             none,        named,   "X.MID",            "",        {}},
      {"a later -d replaces -o",   {"-o", "X.MID", "-d", "o"},    none,        dir,     "o",                "",        {}},
      {"a later /n replaces -d",   {"-d", "o", "/n"},             none,        named,   "NEW.MID",          "",        {}},
      {"letters bundle",           {"-kqo", "x.mid"},             none,        named,   "x.mid",            "",        {}},
      {"... the value glued on",   {"-qdout"},                    none,        dir,     "out",              "",        {}},
      {"absolute paths are files", {"/home/me/a.mid", "/x.cfg"},  none,        inPlace, "",                 "/x.cfg",  {"/home/me/a.mid"}},
      {"/f.../x is a path",        {"/fdir/b.MID"},               none,        inPlace, "",                 "",        {"/fdir/b.MID"}},
      {"SMF_CONFIG by default",    {"a.mid"},                     defaults,    inPlace, "",                 "env.cfg", {"a.mid"}},
      {"a .cfg replaces it",       {"a.mid", "b.cfg"},            defaults,    inPlace, "",                 "b.cfg",   {"a.mid"}},
      {"a name without extension is NAME.cfg", {"a.mid", "gs2xg.x/xg2gs"}, none, inPlace, "",             "gs2xg.x/xg2gs.cfg", {"a.mid"}},
      {"every MIDI file adds a pattern", {"b.MID", "x.smf", "*.Mid", "dir/a.mid", "k.KAR", "m.midi"}, none, inPlace, "", "",
       {"b.MID", "x.smf", "*.Mid", "dir/a.mid", "k.KAR", "m.midi"}},
      {"a named file of MIDI content", {"g.mi_", "old/song.bak"}, none,       inPlace, "",                 "",        {"g.mi_", "old/song.bak"}},
      {"- is standard input",      {"-", "x.cfg"},                none,        inPlace, "",                 "x.cfg",   {"-"}},
      {"-- ends the options",      {"--", "-fvictim.mid", "--new.mid"}, none, inPlace, "",             "",        {"-fvictim.mid", "--new.mid"}},
      {"options before -- count",  {"/n", "--", "-o.mid"},        none,        named,   "NEW.MID",          "",        {"-o.mid"}},
      {".rmi is a MIDI file too",  {"a.rmi", "*.RMI", "b.Mid"},   none,        inPlace, "",                 "",        {"a.rmi", "*.RMI", "b.Mid"}},
  };
  // clang-format on
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = read(c.arguments, c.environment);
    // A refused line fails here first and shows the first mark of its error. The test for empty is
    // needed because some errors, such as emptyArgument, carry no marks.
    EXPECT_EQ(line.request, Request::convert) << (line.errorMarks.empty() ? "" : line.errorMarks[0]);
    EXPECT_EQ(line.outputMode, c.outputMode);
    // Only the field that belongs to the mode is compared. For inPlace that is outputName, which
    // must then be empty.
    EXPECT_EQ(c.outputMode == dir ? line.outputDir : line.outputName, c.output);
    EXPECT_EQ(line.settingsName, c.settingsName);
    // The vectors are compared whole, so the inputs must keep the order of the command line, and a
    // wildcard such as "*.Mid" must arrive unexpanded.
    EXPECT_EQ(line.inputPatterns, c.patterns);
  }
}

TEST(CommandLine, ConversionFlagsByWordAndByLongOption) {
  // With no option given every flag must be off. The lists below switch the same eight on, so a
  // flag that was on by default could not pass there unnoticed.
  const CommandLine none = read({"a.mid"});
  EXPECT_FALSE(none.options.mergeRhythmToCh10);
  EXPECT_FALSE(none.options.bankSelectException);
  EXPECT_FALSE(none.options.pedalToNotes);
  EXPECT_FALSE(none.options.keepMacBinary);
  EXPECT_FALSE(none.writeTemplate);
  EXPECT_FALSE(none.keepGoing);
  EXPECT_FALSE(none.quiet);
  EXPECT_FALSE(none.force);

  // Four spellings of the same eight flags: words with a slash or a dash, long options in full,
  // unique beginnings of them in either case, and words again with two letters bundled as "-qk".
  // The beginnings are cut with care: "--te" is enough for --template, while "--t" would also fit
  // --to, and "--keep" alone would fit two options.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/JV", "-b", "/P", "-MAC", "/Cfg", "-k", "-q", "--force"},
        std::vector<std::string>{"--merge-rhythm", "--bank-exception", "--pedal-to-notes", "--keep-macbinary",
                                 "--template", "--keep-going", "--quiet", "--FORCE"},
        std::vector<std::string>{"--MERGE", "--bank", "--ped", "--keep-m", "--te", "--keep-g", "--Q", "--fo"},
        std::vector<std::string>{"-jv", "/b", "-p", "/mac", "-cfg", "-qk", "--force"}}) {
    // The first word differs in each of the four lists, so it is enough to tell them apart in a
    // failure.
    SCOPED_TRACE(arguments.front());
    const CommandLine all = read(arguments);
    EXPECT_EQ(all.request, Request::convert);
    EXPECT_TRUE(all.options.mergeRhythmToCh10);
    EXPECT_TRUE(all.options.bankSelectException);
    EXPECT_TRUE(all.options.pedalToNotes);
    EXPECT_TRUE(all.options.keepMacBinary);
    EXPECT_TRUE(all.writeTemplate);
    EXPECT_TRUE(all.keepGoing);
    EXPECT_TRUE(all.quiet);
    EXPECT_TRUE(all.force);
    // None of these flags may touch the output mode or the job count, which stay at their defaults
    // of inPlace and 1.
    EXPECT_EQ(all.outputMode, OutputMode::inPlace);
    EXPECT_EQ(all.jobs, 1u);
  }
  // The number may be glued to the letter, follow a bundle as the next word, or stand after "=".
  // 64 is the largest count accepted: 65 and 0 are expected to give badJobCount in UsageErrors.
  EXPECT_EQ(read({"-j4"}).jobs, 4u);
  EXPECT_EQ(read({"-kj", "12"}).jobs, 12u);
  EXPECT_EQ(read({"--jobs=64"}).jobs, 64u);
  EXPECT_TRUE(read({"a.mid", "--replace-backup"}).replaceBackup);
  EXPECT_EQ(read({"--report-json=-q"}).reportJson, "-q");  // after "=", anything
  // A lone dash is a value and not an option, so it may stand as a separate word, where "-q" in
  // the same place gives valueIsOption.
  EXPECT_EQ(read({"--report-json", "-"}).reportJson, "-");
}

// /jv and --no-merge-rhythm ask the opposite: the later one decides.
TEST(CommandLine, RhythmMergeAndResetOptions) {
  // With neither option both keepRhythmApart and mergeRhythmToCh10 are off, so "not asked" is a
  // third state beside the two requests.
  const CommandLine none = read({"a.mid"});
  EXPECT_FALSE(none.options.keepRhythmApart);
  EXPECT_FALSE(none.options.addReset);
  EXPECT_EQ(none.options.resetGapMs, 0);

  // Both flags are checked because the later option has to do two things: set its own flag and
  // clear the one that /jv had set. Otherwise both would be on at once.
  const CommandLine apart = read({"/jv", "--no-merge-rhythm"});
  EXPECT_TRUE(apart.options.keepRhythmApart);
  EXPECT_FALSE(apart.options.mergeRhythmToCh10);
  // The same pair in the other order, here with a beginning of the long option in capitals.
  const CommandLine mergedAgain = read({"--NO-MERGE", "/jv"});
  EXPECT_FALSE(mergedAgain.options.keepRhythmApart);
  EXPECT_TRUE(mergedAgain.options.mergeRhythmToCh10);

  const CommandLine resets = read({"--add-reset", "--reset-gap=50"});
  EXPECT_EQ(resets.request, Request::convert);
  EXPECT_TRUE(resets.options.addReset);
  EXPECT_EQ(resets.options.resetGapMs, 50);
  // 10000 and 0 are the two ends of the accepted range; 10001 and -5 are refused with badResetGap,
  // as is a number followed by a unit.
  EXPECT_EQ(read({"--reset-gap", "10000"}).options.resetGapMs, 10000);
  EXPECT_EQ(read({"--reset-gap=0"}).options.resetGapMs, 0);
}

TEST(CommandLine, TrackFilesInOrder) {
  // The extension is matched in either case, and the leading slash of "/abs/two.TRK" makes it a
  // path, not an option. The MIDI file between the two must not appear in the list or disturb its
  // order.
  const CommandLine line = read({"one.trk", "a.mid", "/abs/two.TRK"});
  EXPECT_EQ(line.trackFileNames(), (std::vector<std::string>{"one.trk", "/abs/two.TRK"}));
}

// A name with none of the extensions the program knows: a file of another
// kind is passed over (a shell pattern meets such files), and so is a pattern.
TEST(CommandLine, IgnoredArgumentsAreRecordedInOrder) {
  const CommandLine line = read({"notes.txt", "a.mid", "songs", "songs/*.txt", "--", "gs2xg"});
  EXPECT_EQ(line.request, Request::convert);
  std::vector<std::string> ignored;
  for (const IgnoredArgument& i : line.ignored) ignored.push_back(i.argument);
  EXPECT_EQ(ignored, (std::vector<std::string>{"notes.txt", "songs", "songs/*.txt", "gs2xg"}));
  // Had the probe found nothing under this name, it would have been read as gs2xg.cfg, the way
  // "gs2gm" is in UsageErrors.
  EXPECT_EQ(line.settingsName, "");  // gs2xg is a file here, of no MIDI content
}

// Each bad word, with what it gives: a usage error (nothing is converted) and
// the names its message shows.
TEST(CommandLine, UsageErrors) {
  // One refused command line. A value glued to -o or -f must look like a MIDI name, which catches
  // mistyped words: "-kqoutput" is read as k, q and o with the value "utput", and gives
  // gluedNameNotMidi. As a separate word after -o any name will do, "x.txt" included. A long
  // option typed with one dash is recognized before its letters are, so "-dry-run" is not taken as
  // -d with the value "ry-run".
  struct UsageCase {
    std::vector<std::string> arguments;
    UsageError error;
    // The order matters, as the message shows them by position: for secondSettings the refused
    // file comes first and the one already taken second. An ambiguous option gives its candidates
    // as one string with a space between them. From a bundle such as "-qo" only the letter
    // concerned is shown, "-o".
    std::vector<std::string> marks;
  };
  using E = UsageError;
  // clang-format off
  const UsageCase cases[] = {
      {{"a.mid", "-x"},              E::unknownOption,    {"-x"}},
      {{"a.mid", "/x"},              E::unknownOption,    {"/x"}},
      {{"/nx", "a.mid"},             E::unknownOption,    {"/nx"}},
      {{"/version"},                 E::unknownOption,    {"/version"}},
      {{"--try-run", "a.mid"},       E::unknownOption,    {"--try-run"}},
      {{"-replace-backup"},          E::longOptionWithOneDash, {"-replace-backup", "--replace-backup"}},
      {{"a.mid", "-output=b.mid"},   E::longOptionWithOneDash, {"-output=b.mid", "--output=b.mid"}},  // not -o utput=b.mid
      {{"-output-dir=out"},          E::longOptionWithOneDash, {"-output-dir=out", "--output-dir=out"}},
      {{"-dry-run"},                 E::longOptionWithOneDash, {"-dry-run", "--dry-run"}},  // not -d ry-run
      {{"-Quiet"},                   E::longOptionWithOneDash, {"-Quiet", "--Quiet"}},
      {{"-jobs=4"},                  E::longOptionWithOneDash, {"-jobs=4", "--jobs=4"}},
      {{"a.mid", "-oout.txt"},       E::gluedNameNotMidi, {"-oout.txt", "out.txt", "out.txt"}},  // -o glued, as -f
      {{"a.mid", "-kqoutput"},       E::gluedNameNotMidi, {"-kqoutput", "utput", "utput"}},
      {{"-kx"},                      E::unknownOption,    {"-kx"}},         // every letter must be one
      {{"-K"},                       E::unknownOption,    {"-K"}},          // exactly
      {{"--=x"},                     E::unknownOption,    {"--=x"}},
      {{"a.mid", "-force"},          E::longOptionWithOneDash, {"-force", "--force"}},
      {{"a.mid", "-fx.txt"},         E::gluedNameNotMidi, {"-fx.txt", "x.txt", "x.txt"}},
      {{"/free"},                    E::gluedNameNotMidi, {"/free", "ree", "ree"}},
      {{"-fout"},                    E::gluedNameNotMidi, {"-fout", "out", "out"}},
      {{"--keep"},                   E::ambiguousOption,  {"--keep", "--keep-macbinary --keep-going"}},
      {{"--out=x.mid"},              E::ambiguousOption,  {"--out=x.mid", "--output --output-dir"}},
      {{"a.mid", "-o"},              E::missingValue,     {"-o"}},
      {{"--output-dir"},             E::missingValue,     {"--output-dir"}},
      {{"--report-json", "-q"},      E::valueIsOption,    {"--report-json", "-q", "--report-json", "-q"}},
      {{"-o", "--new", "a.mid"},     E::valueIsOption,    {"-o", "--new", "--output", "--new"}},
      {{"-qo", "-k"},                E::valueIsOption,    {"-o", "-k", "--output", "-k"}},
      {{"--quiet=yes"},              E::unexpectedValue,  {"--quiet=yes"}},
      {{"--new=X.MID"},              E::unexpectedValue,  {"--new=X.MID"}},
      {{"-f"},                       E::emptyName,        {"-f"}},
      {{"/f"},                       E::emptyName,        {"/f"}},
      {{"--output="},                E::emptyName,        {"--output="}},
      {{"-o", ""},                   E::emptyName,        {"-o"}},
      {{"--output-dir", ""},         E::emptyName,        {"--output-dir"}},
      {{"--report-json="},           E::emptyName,        {"--report-json="}},
      {{"a.mid", ""},                E::emptyArgument,    {}},
      {{"-j", "0"},                  E::badJobCount,      {"-j"}},
      {{"--jobs=65"},                E::badJobCount,      {"--jobs=65"}},
      {{"x.cgf", "a.mid"},           E::noSuchArgument,   {"x.cgf"}},
      {{"a.mid", "a.cfg", "b.cfg"},  E::secondSettings,   {"b.cfg", "a.cfg"}},
      {{"a.mid", "gs2xg.cfg", "x"},  E::secondSettings,   {"x.cfg", "gs2xg.cfg"}},
      {{"--check"},                  E::checkNeedsSettings, {}},
      {{"--check", "x.cfg", "a.mid"}, E::checkTakesSettings, {"a.mid"}},
      {{"notes.txt", "--check", "x.cfg"}, E::checkTakesSettings, {"notes.txt"}},
      {{"-", "-"},                   E::standardInputTwice, {}},
      {{"-", "-d", "out"},           E::standardInputUnnamed, {"--output-dir"}},
      {{"-", "--template", "-o", "x.mid"}, E::standardInputUnnamed, {"--template"}},
      {{"-", "--report-json=-"},     E::standardOutputTaken, {"--report-json=-"}},
      {{"a.mid", "-o", "-", "--report-json", "-"}, E::standardOutputTaken, {"--report-json=-"}},
      {{"a.mid", "-o", "out/"},      E::outputIsFolder,   {"out/", "out/"}},
      {{"a.mid", "-o", "outdir"},    E::outputIsFolder,   {"outdir", "outdir"}},
      {{"-y", "-z"},                 E::unknownOption,    {"-y"}},          // the first one is reported
      {{"--reset-gap=-5"},           E::badResetGap,      {"--reset-gap=-5"}},
      {{"--reset-gap=10001"},        E::badResetGap,      {"--reset-gap=10001"}},
      {{"--reset-gap=50ms"},         E::badResetGap,      {"--reset-gap=50ms"}},
      {{"--reset-gap="},             E::badResetGap,      {"--reset-gap="}},
      {{"--reset-gap"},              E::missingValue,     {"--reset-gap"}},
      {{"--add-reset=1"},            E::unexpectedValue,  {"--add-reset=1"}},
      {{"--to=sc55", "a.mid"},       E::badFamily,        {"--to=sc55"}},
      {{"--to", "korg", "a.mid"},    E::badFamily,        {"--to"}},        // no table converts to it
      {{"--to=mixed", "a.mid"},      E::badFamily,        {"--to=mixed"}},
      {{"--to=", "a.mid"},           E::emptyName,        {"--to="}},
      {{"--t", "a.mid"},             E::ambiguousOption,  {"--t", "--to --template"}},
      {{"--to=xg", "a.mid", "gs2gm"}, E::toWithSettings,  {"gs2gm.cfg"}},
      {{"a.mid", "t.trk", "--to", "gs"}, E::toWithSettings, {"t.trk"}},
      {{"--identify", "a.mid", "x.cfg"}, E::identifyTakesSongs, {"x.cfg"}},
      {{"--identify", "a.mid", "t.trk"}, E::identifyTakesSongs, {"t.trk"}},
      {{"--identify", "a.mid", "-d", "out"}, E::identifyTakesSongs, {"--output-dir"}},
      {{"--identify", "a.mid", "--new"}, E::identifyTakesSongs, {"--output"}},
      {{"--identify", "a.mid", "--to=gm"}, E::identifyTakesSongs, {"--to"}},
      {{"--identify", "a.mid", "/cfg"}, E::identifyTakesSongs, {"--template"}},
      {{"--identify", "--check", "a.cfg"}, E::identifyTakesSongs, {"--check"}},
  };
  // clang-format on
  for (const UsageCase& c : cases) {
    // The label is the whole command line, since many cases begin with the same word, such as
    // "a.mid" or "--identify".
    std::string line;
    for (const std::string& a : c.arguments) line += a + " ";
    SCOPED_TRACE(line);
    // Read with the default environment: a settings name from there would satisfy "--check", which
    // has to fail here for want of one.
    const CommandLine got = read(c.arguments);
    EXPECT_EQ(got.request, Request::usageError);
    // Where a line holds several errors the first is expected: "-y -z" reports "-y" alone.
    EXPECT_EQ(got.usageError, c.error);
    // Compared whole, so a mark too many fails as well as one missing, and errors without names
    // must leave the list empty.
    EXPECT_EQ(got.errorMarks, c.marks);
  }
}

TEST(CommandLine, DestinationFamilyAndSurvey) {
  // The values are matched in either case. These four are the families that can be converted to;
  // "korg" and "mixed" are refused with badFamily.
  for (const auto& [value, family] : {std::pair<const char*, ModuleFamily>{"gs", ModuleFamily::gs},
                                      {"XG", ModuleFamily::xg},
                                      {"gm", ModuleFamily::gm},
                                      {"Gm2", ModuleFamily::gm2}}) {
    SCOPED_TRACE(value);
    // The environment names a settings file on purpose. The same file given as a word beside --to
    // would be refused with toWithSettings.
    const CommandLine line = read({"--to", value, "a.mid"}, environmentWith("env.cfg", ""));
    EXPECT_EQ(line.request, Request::convert);
    EXPECT_EQ(line.to, family);
    EXPECT_TRUE(line.settingsArguments.empty());  // SMF_CONFIG is no argument: --to passes it over
  }
  // Without --to the destination has no value at all, so the settings file alone decides.
  EXPECT_FALSE(read({"a.mid", "x.cfg"}).to);
  EXPECT_TRUE(read({"a.mid", "x.cfg", "--any-source"}).anySource);
  // A survey of standard input, its records on standard output: no song goes there.
  const CommandLine survey = read({"--identify", "-", "--report-json=-", "-j", "8"});
  // The same two dashes without --identify give standardOutputTaken, because the converted song
  // would then go to standard output as well.
  EXPECT_EQ(survey.request, Request::convert);
  EXPECT_TRUE(survey.identify);
  EXPECT_EQ(survey.jobs, 8u);
}

TEST(CommandLine, CheckTakesSeveralSettingsFiles) {
  // A check accepts several settings files and track files together, where a conversion refuses a
  // second .cfg with secondSettings.
  const CommandLine line = read({"--check", "a.cfg", "b.cfg", "t.trk"});
  EXPECT_EQ(line.request, Request::convert);
  // settingsArguments holds the .cfg and .trk words together, in the order given.
  EXPECT_EQ(line.settingsArguments, (std::vector<std::string>{"a.cfg", "b.cfg", "t.trk"}));
  // A name from the environment is enough for a check; without it the same line gives
  // checkNeedsSettings.
  EXPECT_EQ(read({"--check"}, environmentWith("env.cfg", "")).request, Request::convert);  // SMF_CONFIG
}

TEST(CommandLine, StandardInputAndOutput) {
  // clang-format off
  const struct { std::vector<std::string> arguments; bool input, songOut; } cases[] = {
      {{"a.mid"},                  false, false},
      {{"-"},                      true,  true},
      {{"-", "-o", "x.mid"},       true,  false},
      {{"-", "--new"},             true,  false},
      {{"a.mid", "-o", "-"},       false, true},
      {{"a.mid", "-o-"},           false, true},
      {{"a.mid", "--output=-"},    false, true},
      {{"--", "-"},                true,  true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CommandLine line = read(c.arguments);
    EXPECT_EQ(line.request, Request::convert);
    // This holds after "--" too: a lone dash there is still standard input and not a file of that
    // name.
    EXPECT_EQ(line.standardInput, c.input);
    // The answer is derived from input and output together. Standard input with no output option
    // sends the song to standard output; -o with a name or --new takes it away from there; "-o -"
    // sends it there even for a named file. The glued form "-o-" is accepted although a dash has
    // no MIDI extension.
    EXPECT_EQ(line.songToStandardOutput(), c.songOut);
  }
}

// Words are read from left to right and the first that settles the outcome wins, be it a request
// or an error: "--help -x" is help, "-x --help" is a usage error, and "a.mid -V --help" is
// version. A request letter counts inside a bundle too, as in "-qV". After "--" nothing is an
// option, so "--help.mid" is a file to convert.
TEST(CommandLine, HelpVersionAndListing) {
  struct RequestCase {
    std::vector<std::string> arguments;
    Request request;
  };
  // clang-format off
  const RequestCase cases[] = {
      {{"--help"}, Request::help},       {{"-h"}, Request::help},       {{"/?"}, Request::help},
      {{"--HELP"}, Request::help},       {{"/H"}, Request::help},       {{"--he"}, Request::help},
      {{"--version"}, Request::version}, {{"-V"}, Request::version},    {{"-v"}, Request::version},
      {{"--vers"}, Request::version},    {{"-qV"}, Request::version},
      {{"--list-settings"}, Request::listSettings}, {{"--list"}, Request::listSettings},
      {{"a.mid", "-V", "--help"}, Request::version},                    // the first one decides
      {{"--help", "-x"}, Request::help},
      {{"-x", "--help"}, Request::usageError},
      {{"--", "--help.mid"}, Request::convert},
  };
  // clang-format on
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    // Only the request is compared; what else was read from the line before it was decided is left
    // open here.
    EXPECT_EQ(read(c.arguments).request, c.request);
  }
}

}  // namespace

}  // namespace tonewarp
