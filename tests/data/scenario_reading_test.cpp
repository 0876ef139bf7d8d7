// The interpreter and --check read a scenario alike: the same command lines, in the same
// order, and the same end (an END, or the end of the file).
//
// Each quest is walked by --check (OutlineScenario) and run by the interpreter in-process,
// one command line at a time (ReadCommandLine, then RunCommand, so that the line of a
// command that ends the run is seen too), with a player that always has the answer. Each
// side gives the line and keyword of every command it ran, and how the run ended: END ends
// it with status 0, the end of the file with ERR=62. The walk's END line must be the line
// of the last command; for the hand-made quests the table gives the whole outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/interpreter.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/files.h"
#include "console/services/run_end.h"
#include "data/cell_picture.h"
#include "data/character_file.h"
#include "data/game.h"
#include "data/scenario_commands.h"
#include "support/game_harness.h"
#include "tools/check.h"
#include "tools/text_reader.h"

namespace velk::testing {
namespace {

using namespace std::string_literals;
using tools::ScenarioOutline;

// A player that answers every key wait with Z (a single key, and the first tactic of a
// battle) and every password prompt with the next password and Return.
class Player : public Display {
 public:
  void Expect(std::deque<std::string> passwords) {
    passwords_ = std::move(passwords);
    waits_ = 0;
  }

  void Show(const Console&) override {}
  void PollKeys(std::deque<uint8_t>&) override {}
  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    if (++waits_ > kMostWaits) return false;  // a run that goes on and on fails, not hangs
    std::string typed = "Z";
    if (TextBeforeCursor().ends_with("[PASSWORD]") && !passwords_.empty()) {
      typed = passwords_.front() + "\r";
      passwords_.pop_front();
    }
    keys.insert(keys.end(), typed.begin(), typed.end());
    return true;
  }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool) override {}
  void Finish(int) override {}

 private:
  static constexpr int kMostWaits = 10000;

  static std::string TextBeforeCursor() {
    const TextRow& row = console.text.cells[static_cast<size_t>(console.text.row - 1)];
    std::string text;
    for (int column = 1; column < console.text.column; ++column) {
      text.push_back(static_cast<char>(row[static_cast<size_t>(column - 1)].byte));
    }
    return text;
  }

  std::deque<std::string> passwords_;
  int waits_ = 0;
};

bool IsKeyword(const std::string& line) { return FindCommand(line).has_value(); }

// A character that gets through every gate and battle of the quests: a high level, and no
// attack or defence, so that an opponent made with "-" and an amount starts the amount
// below the character and is hit for the whole amount.
std::string StrongCharacter() {
  CharacterSpec spec;
  spec.hitPoints = " 100 ";
  spec.attack = " 0 ";
  spec.defence = " 0 ";
  spec.level = " 50 ";
  return CharacterBytes(spec);
}

// The line and keyword of each command the interpreter ran, then how the run ended.
std::string RunInterpreter(const std::string& quest, Player& player,
                           std::deque<std::string> passwords) {
  ScratchDir dir;
  dir.Write("HERO.KMB", StrongCharacter());
  dir.Write("QUEST.VLK", quest);
  player.Expect(std::move(passwords));
  RunSettings settings;
  settings.noShell = true;
  settings.clock = TimeOfDay{12, 0, 0, 0};
  SetUpConsole(player, settings);
  game = Game{};
  game.characterFileName = LoadCharacter("HERO.KMB");
  CapturePortrait(game.characterPortrait);
  CloseAllFiles();
  OpenForReading("QUEST.VLK", kScenarioFile);
  const tools::TextReader lines(quest);  // for the line numbers of the bytes
  std::string ran;
  try {
    for (;;) {
      const std::string& line = ReadCommandLine();
      if (IsKeyword(line)) {
        ran += std::to_string(lines.LineOf(LastReadStart(kScenarioFile))) + ":" +
               Utf8FromCp932(line) + " ";
      }
      RunCommand(line);
    }
  } catch (const RunEnded& end) {
    ran += end.status == 0 ? "/ END" : "/ ended with status " + std::to_string(end.status);
  } catch (const FatalError& error) {
    ran += error.number == 62 ? "/ end of file"
                              : "/ stopped with ERR=" + std::to_string(error.number);
  }
  CloseAllFiles();
  return ran;
}

std::string EndName(ScenarioOutline::End end) {
  return end == ScenarioOutline::End::kEnd ? "END" : "end of file";
}

// The walk's commands and end in the form RunInterpreter gives.
std::string Commands(const ScenarioOutline& outline) {
  std::string out;
  for (const tools::CommandAt& command : outline.commands) {
    out += std::to_string(command.line) + ":" + Utf8FromCp932(command.keyword) + " ";
  }
  return out + "/ " + EndName(outline.end);
}

// The whole outline: "LINE:KEYWORD ... / END at LINE".
std::string Described(const ScenarioOutline& outline) {
  std::string out;
  for (const tools::CommandAt& command : outline.commands) {
    out += std::to_string(command.line) + ":" + Utf8FromCp932(command.keyword) + " ";
  }
  return out + "/ " + EndName(outline.end) + " at " + std::to_string(outline.endLine);
}

// The lines as a text editor shows them: CR LF, a lone LF and a lone CR each end one.
std::vector<std::string> EditorLines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(bytes[i]);
    }
  }
  return lines;
}

// The password of each PASS, in order: the line after it.
std::deque<std::string> Passwords(const ScenarioOutline& outline, const std::string& bytes) {
  const std::vector<std::string> lines = EditorLines(bytes);
  std::deque<std::string> passwords;
  for (const tools::CommandAt& command : outline.commands) {
    if (command.keyword != RowOf(Command::kPass).keyword) continue;
    const size_t next = static_cast<size_t>(command.line);  // the line after, from 0
    passwords.push_back(next < lines.size() ? lines[next] : "");
  }
  return passwords;
}

// Reads the quest both ways, expects them to agree and gives the walk's outline.
ScenarioOutline ExpectReadAlike(const std::string& quest, Player& player) {
  const ScenarioOutline outline = tools::OutlineScenario(quest);
  EXPECT_EQ(RunInterpreter(quest, player, Passwords(outline, quest)), Commands(outline));
  if (outline.end == ScenarioOutline::End::kEnd) {
    EXPECT_EQ(outline.commands.back().keyword, RowOf(Command::kEnd).keyword);
    EXPECT_EQ(outline.endLine, outline.commands.back().line) << "the END line";
  }
  return outline;
}

std::string ReadExample(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> PortraitRows() {
  return std::vector<std::string>(kPortraitRows, "0123456789012345");
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(ScenarioReading, TheBundledQuestsReadAlike) {
  Player player;
  int quests = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELK_SOURCE_DIR "/examples")) {
    if (entry.path().extension() != ".VLK") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++quests;
    const ScenarioOutline outline = ExpectReadAlike(ReadExample(entry.path()), player);
    EXPECT_EQ(outline.end, ScenarioOutline::End::kEnd) << "a bundled quest ends at its END";
    EXPECT_GT(outline.commands.size(), 10u);
  }
  EXPECT_GT(quests, 0);
}

TEST(ScenarioReading, HandMadeQuestsReadAlike) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string outline;  // LINE:KEYWORD ... / END at LINE, or / end of file at LINE
  } cases[] = {
      {"comments and near misses",
       CrLf({"A quest", "print", " PRINT", "ＰＲＩＮＴ", "PRINT ", "Print", "松風石 ", "PRINTS",
             "WAIT", "END"}),
       "9:WAIT 10:END / END at 10"},
      {"text commands",
       CrLf({"PRINT", "hello", "WAIT", "CLS", "0", "CLS", "2", "CLS", "7", "COLOR", "6", "BEEP",
             "PRINT", "END", "END"}),
       "1:PRINT 3:WAIT 4:CLS 6:CLS 8:CLS 10:COLOR 12:BEEP 13:PRINT 15:END / END at 15"},
      {"pictures of the sizes 0, 2.5 and 1, and page copies",
       CrLf({"CG", "0", "5", "PRINT", "after", "CG", "2.5", "10", "12", "34", "CG", "1", "3", "7",
             "PCOPY", "RECOPY", "END"}),
       "1:CG 4:PRINT 6:CG 11:CG 15:PCOPY 16:RECOPY 17:END / END at 17"},
      {"picture rows that spell keywords are rows",
       CrLf({"CG", "2", "3", "END", "WAIT", "BEEP", "END"}), "1:CG 6:BEEP 7:END / END at 7"},
      {"gates and the hidden command",
       CrLf({"PASS", "open", "PASS", "", "LVL", "3", "LVL", "0", "松風石", "PASS", "END", "END"}),
       "1:PASS 3:PASS 5:LVL 7:LVL 9:松風石 10:PASS 12:END / END at 12"},
      {"shell lines, run by nobody",
       CrLf({"DOS", "echo hi", "DOS", "", "DOS", std::string(124, 'x'), "DOS", "END", "END"}),
       "1:DOS 3:DOS 5:DOS 7:DOS 9:END / END at 9"},
      {"battles won at once, and portrait rows that spell keywords",
       CrLf(Join({{"VS", "Ogre", "-", "1000", "You won.", "You lost."},
                  PortraitRows(),
                  {"VS", "Imp", "-", "500", "END", "VS"},
                  std::vector<std::string>(kPortraitRows, "END"),
                  {"END"}})),
       "1:VS 23:VS 45:END / END at 45"},
      {"number lines with more than the number",
       CrLf({"CLS", "0 PRINT", "shifted", "COLOR", "5,6", "CG", "2,5", "12", "34", "LVL", "1 END"}),
       "1:CLS 2:PRINT 4:COLOR 6:CG 10:LVL 11:END / END at 11"},
      {"number lines with blanks and no number",
       CrLf({"CLS", "   1   ", "COLOR", "x", "CLS", "", "WAIT", "END"}),
       "1:CLS 3:COLOR 5:CLS 7:WAIT 8:END / END at 8"},
      {"no END", CrLf({"PRINT", "hi", "WAIT", "a comment"}),
       "1:PRINT 3:WAIT / end of file at 4"},
      {"cut short inside the text of PRINT", "PRINT\r\n", "1:PRINT / end of file at 1"},
      {"cut short inside a picture", CrLf({"WAIT", "CG", "3", "5", "111"}),
       "1:WAIT 2:CG / end of file at 5"},
      {"cut short inside the number of CLS, after blanks", "CLS\r\n   ",
       "1:CLS / end of file at 2"},
      {"cut short inside a VS definition", CrLf({"VS", "Ogre", "-", "1000", "You won."}),
       "1:VS / end of file at 5"},
      {"the last line without CR LF", "WAIT\r\nEND", "1:WAIT 2:END / END at 2"},
      {"NUL bytes are dropped", "PR\0INT\r\nhi\r\n\0\0WA\0IT\r\0\nEND\0\r\n"s,
       "1:PRINT 3:WAIT 5:END / END at 5"},
      {"lines that end with a lone LF",
       "PRINT\r\nfirst\nsecond\r\nWAIT\nEND\r\nBEEP\n\r\nEND\r\n",
       "1:PRINT / end of file at 8"},
      {"a 0x1A ends the file", "PRINT\r\nhi\r\nWAIT\x1A\r\nEND\r\n",
       "1:PRINT 3:WAIT / end of file at 3"},
      {"a 0x1A at the start of a line", "BEEP\r\n\x1A" "END\r\n", "1:BEEP / end of file at 1"},
      {"bytes 0xFD to 0xFF are no lead bytes and no letters",
       "VS\xFD\r\n\xFE" "END\r\nPRINT\xFF\r\nBEEP\r\nEND\r\n", "4:BEEP 5:END / END at 5"},
      {"the hidden command in UTF-8 is a comment",
       "\xE6\x9D\xBE\xE9\xA2\xA8\xE7\x9F\xB3\r\nEND\r\n",
       "2:END / END at 2"},
      {"a comment line longer than any read window",
       std::string(200000, 'x') + "\r\nPRINT\r\n" + std::string(100000, 'y') + "\r\nEND\r\n",
       "2:PRINT 4:END / END at 4"},
  };
  Player player;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Described(ExpectReadAlike(test.bytes, player)), test.outline);
  }
}

TEST(ScenarioReading, RunNextCommandGivesBackTheLineItRan) {
  Player player;
  ScratchDir dir;
  dir.Write("QUEST.VLK", CrLf({"PRINT", "hello", "note", "WAIT", "END"}));
  player.Expect({});
  SetUpConsole(player, RunSettings{});
  game = Game{};
  OpenForReading("QUEST.VLK", kScenarioFile);
  EXPECT_EQ(RunNextCommand(), "PRINT");
  EXPECT_EQ(RunNextCommand(), "note") << "the PRINT took its text";
  EXPECT_EQ(RunNextCommand(), "WAIT");
  try {
    RunNextCommand();
    ADD_FAILURE() << "END came back";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, 0);
  }
  CloseAllFiles();
}

}  // namespace
}  // namespace velk::testing
