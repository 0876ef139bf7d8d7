// Where an error stop is shown besides the game's screen: the display is told the error's
// line (the one standard error gets after the run) before the stop waits for its key, so
// that the window's title and the page show it; and the file prompt's hint on standard
// error when the name was typed with the extension that the prompt adds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/run.h"
#include "host/headless/headless_display.h"
#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

// The headless player, noting each reason it is told and how many key waits came before.
class ReasonWatch final : public Display {
 public:
  explicit ReasonWatch(const std::string& keys) : player_(MakeHeadlessDisplay(keys)) {}

  void Show(const Console& shown) override { player_->Show(shown); }
  void PollKeys(std::deque<uint8_t>& keys) override { player_->PollKeys(keys); }
  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    ++waits_;
    return player_->WaitForKeys(keys);
  }
  void SoundBell() override { player_->SoundBell(); }
  void Pause(PauseKind kind) override { player_->Pause(kind); }
  void SetGraphicsHidden(bool hidden) override { player_->SetGraphicsHidden(hidden); }
  void Finish(int status) override { player_->Finish(status); }
  void ShowStopReason(const std::string& utf8Reason) override {
    reasons_.push_back(utf8Reason);
    waitsAtReason_ = waits_;
  }

  const std::vector<std::string>& reasons() const { return reasons_; }
  int waits() const { return waits_; }
  int waitsAtReason() const { return waitsAtReason_; }

 private:
  std::unique_ptr<Display> player_;
  std::vector<std::string> reasons_;
  int waits_ = 0;
  int waitsAtReason_ = -1;
};

TEST(ErrorStopShown, TheDisplayIsToldTheErrorsLineBeforeTheStopsKey) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("COLOUR.VLK", CrLf({"PRINT", "hello", "COLOR", "33", "END"}));
  dir.Write("NOEND.VLK", CrLf({"PRINT", "hello", "WAIT", "a comment"}));
  dir.Write("FINE.VLK", CrLf({"PRINT", "hello", "END"}));
  const struct {
    std::string tail;
    int status;
    int waitsBefore;     // the key waits of the quest before the stop
    std::string reason;  // empty: none is told
  } cases[] = {
      {"HERO COLOUR", 5, 0, "velk: COLOUR.VLK:4: 引数が許される範囲ではありません(ERR=5)"},
      {"HERO NOEND", 62, 1, "velk: NOEND.VLK:4: ファイルの終わりに達しました(ERR=62)"},
      {"NOBODY COLOUR", 53, 0, "velk: NOBODY.KMB: ファイルが見つかりません(ERR=53)"},
      {"HERO FINE", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    ReasonWatch watch("\r\r\r");
    EXPECT_EQ(RunGame(watch, RunSettings{}, c.tail), c.status);
    if (c.reason.empty()) {
      EXPECT_TRUE(watch.reasons().empty());
      continue;
    }
    ASSERT_EQ(watch.reasons(), std::vector<std::string>{c.reason});
    EXPECT_EQ(watch.waitsAtReason(), c.waitsBefore);
    EXPECT_EQ(watch.waits(), c.waitsBefore + 1) << "the stop's own key wait comes after";
  }
}

// Each prompt adds its extension to the name typed. Typed with it, the name names a file
// that is not there: when the name as typed is there, a second line after the error's says
// so. Any other missing name gets the error's line alone, and the screen's texts are the
// game's own either way.
TEST(ErrorStopShown, ThePromptHintsAtANameTypedWithItsExtension) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("FINE.VLK", CrLf({"PRINT", "hello", "END"}));
  dir.Write("NOTES", "not a quest");
  const struct {
    std::vector<std::string> words;
    std::string keys;
    int status;
    std::string errors;
  } cases[] = {
      {{"HERO"},
       "fine.vlk\\r\\r",
       53,
       "velk: fine.vlk.VLK: ファイルが見つかりません(ERR=53)\n"
       "velk: hint: the prompt adds .VLK to the name typed: fine.vlk.VLK is not there, but "
       "fine.vlk is (type fine)\n"},
      {{},
       "HERO.KMB\\r\\r",
       53,
       "velk: HERO.KMB.KMB: ファイルが見つかりません(ERR=53)\n"
       "velk: hint: the prompt adds .KMB to the name typed: HERO.KMB.KMB is not there, but "
       "HERO.KMB is (type HERO)\n"},
      {{"HERO"},
       "notes\\r\\r",
       53,
       "velk: notes.VLK: ファイルが見つかりません(ERR=53)\n"
       "velk: hint: the prompt adds .VLK to the name typed: notes.VLK is not there, but notes "
       "is\n"},
      {{"HERO"}, "other.vlk\\r\\r", 53, "velk: other.vlk.VLK: ファイルが見つかりません(ERR=53)\n"},
      {{"HERO"}, "fine\\r\\r", 0, ""},
      // A word of the command line finds the file with its extension: nothing to hint at.
      {{"HERO", "fine.vlk"}, "\\r", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::vector<std::string> arguments = {"--display=headless", "--keys=" + c.keys,
                                          "--transcript=shown.txt"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const ProgramRun run = RunProgram(arguments, dir.path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(dir.Read("shown.txt").find("hint"), std::string::npos) << "the screen got the hint";
  }
}

}  // namespace
}  // namespace velk::testing
