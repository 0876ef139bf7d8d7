// The command line through the real program: options before, between and after the names,
// "--", unknown options and bad values, -h and -V, names with their extensions and paths,
// clocks; each with its exit status, what it said on stderr, and whether the quest's shell
// line ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

// Each case runs the program in one shared directory and compares three things: exit status, the
// whole of stderr, and whether the quest's DOS line ran.
TEST(CommandLineBinary, OptionsAnywhereAndNamesAsGiven) {
  ScratchDir dir;
  // The two character files differ in folder and case, so that plain names, names in lower case
  // and a path can all be tried.
  dir.Write("HERO.KMB", CharacterBytes({}));
  std::filesystem::create_directory(dir / "quests");
  dir.Write("quests/Hero.kmb", CharacterBytes({}));
  // The touched file is the witness of the shell line: it exists after a run just when the quest
  // got that far with the shell allowed.
  dir.Write("T2.VLK", CrLf({"DOS", "touch ran.txt", "END"}));
  // The backslash is doubled for C++ only: the program gets the two characters \r and turns them
  // into a Return itself.
  const std::string headless = "--display=headless", key = "--keys=\\r";
  const std::string tryHelp = "; try 'velk --help'\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    bool shellRan;
  } cases[] = {
      {{headless, key, "HERO", "T2"}, 0, "", true},
      {{headless, key, "--no-shell", "HERO", "T2"}, 0, "", false},
      {{headless, "HERO", key, "--no-shell", "T2"}, 0, "", false},
      {{"HERO", "T2", headless, key, "--no-shell"}, 0, "", false},
      {{headless, key, "--", "HERO", "T2"}, 0, "", true},
      {{headless, key, "HERO", "T2", "--bogus"},
       2,
       "velk: unknown option '--bogus'" + tryHelp,
       false},
      {{headless, key, "-x", "HERO", "T2"}, 2, "velk: unknown option '-x'" + tryHelp, false},
      {{headless, key, "HERO", "T2", "--fast=yes"},
       2,
       "velk: the option '--fast' takes no value" + tryHelp,
       false},
      {{headless, key, "HERO", "T2", "--clock"},
       2,
       "velk: the option '--clock' needs a value" + tryHelp,
       false},
      {{headless, key, "--clock=12:00:00", "HERO", "T2"}, 0, "", true},
      {{headless, key, "--clock", "12:00:00.50", "HERO", "T2"}, 0, "", true},
      {{headless, key, "--clock=12:00", "HERO", "T2"},
       2,
       "velk: bad --clock '12:00' (HH:MM:SS or HH:MM:SS.hh)" + tryHelp,
       false},
      {{headless, key, "HERO.KMB", "T2.VLK"}, 0, "", true},
      {{headless, key, "hero.kmb", "t2.vlk"}, 0, "", true},
      {{headless, key, "quests/Hero.kmb", "T2"}, 0, "", true},
      {{headless, "--keys=\\r\\r", "NOBODY", "T2"}, 53,
       "velk: NOBODY.KMB: ファイルが見つかりません(ERR=53)\n", false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE(shown);
    // The cases share the directory, so a ran.txt left by the case before would pass for this
    // one's.
    std::filesystem::remove(dir / "ran.txt");
    // The UTF-8 locale fixes the bytes of the Japanese error text, which the last case compares in
    // full.
    const ProgramRun run = RunProgram(c.arguments, dir.path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(dir.Exists("ran.txt"), c.shellRan);
  }
}

TEST(CommandLineBinary, ShortHelpAndVersion) {
  ScratchDir dir;
  // "--he" is an abbreviation that fits --help alone.
  for (const char* help : {"-h", "--help", "--he"}) {
    const ProgramRun run = RunProgram({help}, dir.path());
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_TRUE(run.output.starts_with("usage: velk [OPTION...]")) << help << run.output;
  }
  for (const char* version : {"-V", "--version"}) {
    const ProgramRun run = RunProgram({version}, dir.path());
    EXPECT_EQ(run.status, 0) << version;
    // VELK_VERSION has to be a string literal here, since it is joined to its neighbours while
    // compiling.
    EXPECT_EQ(run.output, "velk " VELK_VERSION "\n") << version;
  }
}

}  // namespace
}  // namespace velk::testing
