// The files of a run kept whole by the real velk binary: an output option that names a file
// the run reads or writes is refused before anything is written; a character file is
// played by one run at a time (a second run is refused, or plays it as practice); a replay
// plays only on the files its record began with, and saves only beside its record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/processes.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace velk::testing {
namespace {

// A quest of one battle that is always won (so the character file is saved), with a shell
// line before its end when one is given.
std::string WonBattleQuest(const std::string& shell = "") {
  std::vector<std::string> lines = {"PRINT", "start", "VS", "OGRE", "-", "100000", "won", "lost"};
  lines.insert(lines.end(), 16, std::string(16, '1'));
  if (!shell.empty()) lines.insert(lines.end(), {"DOS", shell});
  lines.insert(lines.end(), {"PRINT", "over", "END"});
  return CrLf(lines);
}

const std::vector<std::string> kHeadless = {"--display=headless", "--fast", "--clock=12:00:00",
                                            "--keys=" + std::string(40, 'Z')};

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Every regular file of the folder and below, by its path there, with its bytes.
std::map<std::string, std::string> Contents(const ScratchDirectory& folder,
                                            const std::string& under = "") {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/" + under)) {
    const std::string name = under + entry.path().filename().string();
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      for (const auto& [inner, bytes] : Contents(folder, name + "/")) files[inner] = bytes;
    } else {
      files[name] = folder.Read(name);
    }
  }
  return files;
}

TEST(RunFilesTest, AnOutputThatNamesAFileOfTheRunIsRefusedAndEveryFileKept) {
  const struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string said;  // a part of the one line on stderr
    std::function<void(const ScratchDirectory&)> prepare = nullptr;
  } cases[] = {
      {"the character", {"--trace=HERO.KMB", "HERO", "QUEST"}, "--trace=HERO.KMB names HERO.KMB"},
      {"the quest", {"--record=QUEST.VLK", "HERO", "QUEST"}, "QUEST.VLK, the quest of this run"},
      {"a case variant", {"--transcript=hero.kmb", "HERO", "QUEST"}, "the character file"},
      {"another path", {"--trace=sub/../HERO.KMB", "HERO", "QUEST"}, "the character file"},
      {"a symbolic link", {"--trace=link.txt", "HERO", "QUEST"}, "the character file",
       [](const ScratchDirectory& folder) { symlink("HERO.KMB", (folder / "link.txt").c_str()); }},
      {"a hard link", {"--transcript=hard.txt", "HERO", "QUEST"}, "the quest",
       [](const ScratchDirectory& folder) {
         link((folder / "QUEST.VLK").c_str(), (folder / "hard.txt").c_str());
       }},
      {"a quest named through a link", {"--trace=real/q.vlk", "HERO", "Q"}, "the quest",
       [](const ScratchDirectory& folder) {
         mkdir((folder / "real").c_str(), 0755);
         folder.Write("real/q.vlk", WonBattleQuest());
         symlink("real/q.vlk", (folder / "Q.VLK").c_str());
       }},
      {"the snapshots' folder as the character", {"--snapshots=HERO.KMB", "HERO", "QUEST"},
       "--snapshots=HERO.KMB would write over HERO.KMB"},
      {"a snapshots' folder that holds a link to it", {"--snapshots=shots", "HERO", "QUEST"},
       "would write over HERO.KMB",
       [](const ScratchDirectory& folder) {
         mkdir((folder / "shots").c_str(), 0755);
         symlink("../HERO.KMB", (folder / "shots/frame-000001.png").c_str());
       }},
      {"the keys file", {"--keys-file=keys.txt", "--trace=keys.txt", "HERO", "QUEST"},
       "the keys file"},
      {"two outputs on one file", {"--trace=out.txt", "--record=./out.txt", "HERO", "QUEST"},
       "--record=./out.txt names the file of --trace too"},
      {"a file the prompt could choose", {"--trace=new.kmb"},
       "--trace=new.kmb could be chosen at the prompt for a .KMB file"},
      {"the character a maker makes", {"--make", "HERO", "--trace=HERO.KMB"},
       "the character file it makes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory folder;
    folder.Write("HERO.KMB", CharacterBytes({}));
    folder.Write("QUEST.VLK", WonBattleQuest());
    folder.Write("keys.txt", std::string(40, 'Z'));
    mkdir((folder / "sub").c_str(), 0755);
    if (c.prepare) c.prepare(folder);
    const auto before = Contents(folder);
    std::vector<std::string> arguments = {"--display=headless"};
    if (c.arguments.front().rfind("--keys-file", 0) != 0 && c.arguments.front() != "--make") {
      arguments.push_back("--keys=ZZZZ");
    }
    const ProgramRun run = RunProgram(With(arguments, c.arguments), folder.path());
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(Contents(folder), before);
  }
}

TEST(RunFilesTest, OutputsBesideTheRunsFilesAreWritten) {
  ScratchDirectory folder;
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", WonBattleQuest());
  mkdir((folder / "shots").c_str(), 0755);
  // A snapshot's name that is a link to a file of the run's elsewhere is replaced, never
  // written through.
  folder.Write("elsewhere.txt", "kept");
  symlink("../elsewhere.txt", (folder / "shots/frame-000001.png").c_str());
  const ProgramRun run =
      RunProgram(With(kHeadless, {"--trace=trace.txt", "--record=play.txt", "--transcript=t.txt",
                                  "--snapshots=shots", "HERO", "QUEST"}),
                 folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(folder.Read("trace.txt"), "");
  EXPECT_NE(folder.Read("play.txt"), "");
  EXPECT_NE(folder.Read("t.txt"), "");
  EXPECT_EQ(folder.Read("elsewhere.txt"), "kept");
  struct stat info;
  ASSERT_EQ(lstat((folder / "shots/frame-000001.png").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_NE(folder.Read("HERO.KMB"), CharacterBytes({}));  // the won battle was saved
}

// A velk run started in the background, standard input from /dev/null and its output in
// files of the folder.
pid_t StartBinary(const std::vector<std::string>& arguments, const std::string& folder,
                  const std::string& name) {
  return StartProgram(
      {.arguments = arguments, .folder = folder, .outputFile = folder + "/" + name + ".out"});
}

// A run that has won its battle and waits in a shell line until the test opens the gate.
struct WaitingRun {
  pid_t pid;
};

WaitingRun StartWaitingRun(const ScratchDirectory& folder) {
  unlink((folder / "started").c_str());
  const pid_t pid = StartBinary(With(kHeadless, {"HERO", "WAITS"}), folder.path(), "first");
  EXPECT_TRUE(WaitUntil([&] { return !folder.Read("started").empty(); }));
  return WaitingRun{pid};
}

// Lets a waiting run's shell line go on.
void OpenTheGate(const ScratchDirectory& folder) {
  const int gate = open((folder / "gate").c_str(), O_WRONLY);
  ASSERT_GE(gate, 0);
  close(gate);
}

TEST(RunFilesTest, ASecondRunOnACharacterIsRefusedOrPlaysAsPractice) {
  ScratchDirectory folder;
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("WAITS.VLK", WonBattleQuest("echo yes > started; read line < gate"));
  folder.Write("QUEST.VLK", WonBattleQuest());
  ASSERT_EQ(mkfifo((folder / "gate").c_str(), 0600), 0);

  const WaitingRun first = StartWaitingRun(folder);
  const std::string saved = folder.Read("HERO.KMB");  // the first run's won battle
  EXPECT_NE(saved, CharacterBytes({}));
  // Named on the command line: refused before anything is written (no trace).
  const ProgramRun second =
      RunProgram(With(kHeadless, {"--trace=trace.txt", "HERO", "QUEST"}), folder.path());
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.errors, "velk: HERO.KMB is being played by another run of velk (process " +
                               std::to_string(first.pid) +
                               "); wait until that run ends, or play it with --practice "
                               "(nothing is saved)\n");
  EXPECT_EQ(folder.Read("trace.txt"), "");
  // Chosen at the prompt: refused when start-up opens it.
  const ProgramRun prompted = RunProgram(
      {"--display=headless", "--fast", "--keys=hero\\r" + std::string(40, 'Z')}, folder.path());
  EXPECT_EQ(prompted.status, 2);
  EXPECT_NE(prompted.errors.find("is being played by another run of velk"), std::string::npos);
  // As practice it plays, and saves nothing.
  const ProgramRun practice =
      RunProgram(With(kHeadless, {"--practice", "HERO", "QUEST"}), folder.path());
  EXPECT_EQ(practice.status, 0) << practice.errors;
  EXPECT_EQ(folder.Read("HERO.KMB"), saved);
  OpenTheGate(folder);
  EXPECT_EQ(WaitForProgram(first.pid), 0);

  // A run killed outright lets go of the character with its death.
  const WaitingRun killed = StartWaitingRun(folder);
  kill(killed.pid, SIGKILL);
  EXPECT_EQ(WaitForProgram(killed.pid), 1000 + SIGKILL);
  const ProgramRun after = RunProgram(With(kHeadless, {"HERO", "QUEST"}), folder.path());
  EXPECT_EQ(after.status, 0) << after.errors;
  OpenTheGate(folder);  // the killed run's shell line, left waiting
}

TEST(RunFilesTest, RunsStartedTogetherOnOneCharacterLoseNoWonBattle) {
  ScratchDirectory together, oneByOne;
  for (const ScratchDirectory* folder : {&together, &oneByOne}) {
    folder->Write("HERO.KMB", CharacterBytes({}));
    folder->Write("QUEST.VLK", WonBattleQuest());
  }
  const std::vector<std::string> play = With(kHeadless, {"HERO", "QUEST"});
  int saved = 0;
  for (int round = 0; round < 15; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(StartBinary(play, together.path(), std::to_string(i)));
    for (size_t i = 0; i < runs.size(); ++i) {
      const int status = WaitForProgram(runs[i]);
      const std::string said = together.Read(std::to_string(i) + ".out");
      if (status == 0) {
        ++saved;
      } else {
        EXPECT_EQ(status, 2) << said;
        EXPECT_NE(said.find("is being played by another run of velk"), std::string::npos) << said;
      }
    }
  }
  // Every run that played saved its win on top of the one before: the character is the one
  // that as many runs one after the other make.
  for (int i = 0; i < saved; ++i) RunProgram(play, oneByOne.path());
  EXPECT_EQ(together.Read("HERO.KMB"), oneByOne.Read("HERO.KMB")) << saved << " runs saved";
}

// A record made in the folder, of a play of QUEST with HERO.
std::string RecordIn(const ScratchDirectory& folder) {
  const ProgramRun run =
      RunProgram(With(kHeadless, {"--record=play.txt", "HERO", "QUEST"}), folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  return folder.Read("play.txt");
}

TEST(RunFilesTest, AReplayPlaysOnlyOnTheFilesItsRecordBeganWithAndSavesBesideIt) {
  ScratchDirectory folder;
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", WonBattleQuest());
  const std::string record = RecordIn(folder);
  const std::string grown = folder.Read("HERO.KMB");
  EXPECT_NE(record.find("\ncharacter "), std::string::npos) << record;
  EXPECT_NE(record.find("\nquest "), std::string::npos) << record;

  // The character has grown since: refused, and the file kept.
  ProgramRun replay = RunProgram({"--replay=play.txt", "--trace=trace.txt"}, folder.path());
  EXPECT_EQ(replay.status, 2);
  EXPECT_NE(replay.errors.find("play.txt:4: HERO.KMB is not the character this play began with"),
            std::string::npos)
      << replay.errors;
  EXPECT_EQ(folder.Read("trace.txt"), "");
  EXPECT_EQ(folder.Read("HERO.KMB"), grown);
  // --force plays it all the same.
  replay = RunProgram({"--replay=play.txt", "--force"}, folder.path());
  EXPECT_EQ(replay.status, 0) << replay.errors;

  // As it began: the replay plays and saves, beside its record.
  folder.Write("HERO.KMB", CharacterBytes({}));
  replay = RunProgram({"--replay=play.txt"}, folder.path());
  EXPECT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(folder.Read("HERO.KMB"), grown);

  // Another quest of the same name: refused.
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", WonBattleQuest("echo changed"));
  replay = RunProgram({"--replay=play.txt"}, folder.path());
  EXPECT_EQ(replay.status, 2);
  EXPECT_NE(replay.errors.find("QUEST.VLK is not the quest this play began with"),
            std::string::npos)
      << replay.errors;
  folder.Write("QUEST.VLK", WonBattleQuest());

  // A record from another folder saves nowhere but with --practice, which saves nothing.
  ScratchDirectory away;
  away.Write("play.txt", record);
  replay = RunProgram({"--replay=" + away.path() + "/play.txt"}, folder.path());
  EXPECT_EQ(replay.status, 2);
  EXPECT_NE(replay.errors.find("which is not in the record's folder"), std::string::npos)
      << replay.errors;
  replay = RunProgram({"--replay=" + away.path() + "/play.txt", "--practice"}, folder.path());
  EXPECT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(folder.Read("HERO.KMB"), CharacterBytes({}));
}

}  // namespace
}  // namespace velk::testing
