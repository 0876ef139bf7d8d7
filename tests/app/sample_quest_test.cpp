// The bundled sample quest plays from start to end with its key script, and reads well on
// the screen: opponents with sensible values and no text over a picture.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "app/run.h"
#include "console/machine/console.h"
#include "console/records/frames.h"
#include "host/headless/headless_display.h"
#include "support/game_harness.h"

namespace velk::testing {
namespace {

std::string ReadSource(const std::string& name) {
  std::ifstream file(std::string(VELK_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// A scratch folder holding the bundled character, quest and key script.
class SampleQuest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HERO.KMB", "SAMPLE.VLK", "sample.keys"}) {
      dir_.Write(name, ReadSource(name));
    }
  }
  ScratchDir dir_;
};

TEST_F(SampleQuest, PlaysToTheEndAndGrowsTheCharacterTwice) {
  GameRun run = RunGame({"--clock=12:00:00.00", "--keys-file=sample.keys", "HERO", "SAMPLE"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.End().Text(), "");
  EXPECT_EQ(run.End().beeps, 1 + 51 + 51) << "two victories";
  const std::string hero = dir_.Read("HERO.KMB");
  EXPECT_NE(hero.find("\r\n 30 \r\n 3 \r\n"), std::string::npos) << "experience 30, level 3";
  bool sawTheEnd = false;
  for (const Frame& frame : run.frames) {
    sawTheEnd = sawTheEnd || frame.Text().find("クエスト達成！") != std::string::npos;
  }
  EXPECT_TRUE(sawTheEnd);
}

// The values of a status row of a battle, "[NAME  HP  ATTACK  DEFENCE ]".
struct StatusRow {
  std::string name;
  float values[3] = {0, 0, 0};
};

StatusRow ReadStatusRow(const std::string& row) {
  StatusRow status;
  std::istringstream in(row.substr(1, row.rfind(']') - 1));
  in >> status.name >> status.values[0] >> status.values[1] >> status.values[2];
  return status;
}

// Each opponent, as the table shows it at the first round of its battle, has hit points,
// attack and defence above zero and below the hero's, so that the hero can win, and each
// is stronger in all three than the one before it.
TEST_F(SampleQuest, OpponentsHaveSensibleValues) {
  GameRun run = RunGame({"--clock=12:00:00.00", "--keys-file=sample.keys", "HERO", "SAMPLE"});
  ASSERT_EQ(run.status, 0);
  std::vector<std::pair<StatusRow, StatusRow>> battles;  // hero and opponent, first round
  for (const Frame& frame : run.frames) {
    for (size_t row = 0; row + 2 < frame.rows.size(); ++row) {
      if (!frame.rows[row].starts_with("[名前")) continue;
      const StatusRow hero = ReadStatusRow(frame.rows[row + 1]);
      const StatusRow opponent = ReadStatusRow(frame.rows[row + 2]);
      if (battles.empty() || battles.back().second.name != opponent.name) {
        battles.emplace_back(hero, opponent);
      }
    }
  }
  const std::string names[] = {"スライム", "黒騎士"};
  ASSERT_EQ(battles.size(), std::size(names));
  const char* values[] = {"hit points", "attack", "defence"};
  for (size_t i = 0; i < battles.size(); ++i) {
    const auto& [hero, opponent] = battles[i];
    SCOPED_TRACE(opponent.name);
    EXPECT_EQ(opponent.name, names[i]);
    for (int value = 0; value < 3; ++value) {
      EXPECT_GT(opponent.values[value], 0) << values[value];
      EXPECT_LT(opponent.values[value], hero.values[value]) << values[value];
      if (i > 0) {
        EXPECT_GT(opponent.values[value], battles[i - 1].second.values[value]) << values[value];
      }
    }
  }
}

// The headless player of the key script, which also looks at every screen shown and notes
// each text cell whose character stands over a picture: a visible character (or a blank
// in reverse) with a pixel of another colour than 0 in its 8 x 16 cell.
class OverlapWatch final : public Display {
 public:
  explicit OverlapWatch(const std::string& keys) : player_(MakeHeadlessDisplay(keys)) {}

  void Show(const Console& shown) override {
    ++shows_;
    if (!shown.graphics.hidden) Look(shown);
    player_->Show(shown);
  }
  void PollKeys(std::deque<uint8_t>& keys) override { player_->PollKeys(keys); }
  bool WaitForKeys(std::deque<uint8_t>& keys) override { return player_->WaitForKeys(keys); }
  void SoundBell() override { player_->SoundBell(); }
  void Pause(PauseKind kind) override { player_->Pause(kind); }
  void SetGraphicsHidden(bool hidden) override { player_->SetGraphicsHidden(hidden); }
  void Finish(int status) override { player_->Finish(status); }

  int shows() const { return shows_; }
  const std::vector<std::string>& overlaps() const { return overlaps_; }

 private:
  static bool Visible(const TextRow& row, int column) {
    const TextCell& cell = row[static_cast<size_t>(column)];
    if (cell.colour & 8) return true;  // reverse: even a blank is a block of colour
    if (cell.kind == CellKind::kSingle) return cell.byte != ' ';
    // The full-width blank, 0x81 0x40, shows nothing in either half.
    const int lead = cell.kind == CellKind::kLead ? column : column - 1;
    return !(lead >= 0 && lead + 1 < kTextColumns && row[static_cast<size_t>(lead)].byte == 0x81 &&
             row[static_cast<size_t>(lead + 1)].byte == 0x40);
  }

  void Look(const Console& shown) {
    const auto& page = shown.graphics.pages[0];
    for (int row = 0; row < kWindowRows; ++row) {
      const TextRow& cells = shown.text.cells[static_cast<size_t>(row)];
      for (int column = 0; column < kTextColumns; ++column) {
        if (!Visible(cells, column)) continue;
        bool over = false;
        for (int y = row * 16; y < row * 16 + 16 && !over; ++y) {
          for (int x = column * 8; x < column * 8 + 8 && !over; ++x) {
            over = page[static_cast<size_t>(y * kPlaneWidth + x)] != 0;
          }
        }
        if (over && overlaps_.size() < 10) {
          overlaps_.push_back("screen " + std::to_string(shows_) + ", row " +
                              std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                              ": " + TraceRow(row + 1));
        }
        if (over) break;  // one note a row is enough
      }
    }
  }

  std::unique_ptr<Display> player_;
  int shows_ = 0;
  std::vector<std::string> overlaps_;
};

TEST_F(SampleQuest, NoTextIsWrittenOverAPicture) {
  OverlapWatch watch(ReadSource("sample.keys"));
  RunSettings settings;
  settings.clock = TimeOfDay{12, 0, 0, 0};
  ASSERT_EQ(velk::RunGame(watch, settings, "HERO SAMPLE"), 0);
  EXPECT_GT(watch.shows(), 100);
  std::string notes;
  for (const std::string& overlap : watch.overlaps()) notes += overlap + "\n";
  EXPECT_TRUE(watch.overlaps().empty()) << notes;
}

}  // namespace
}  // namespace velk::testing
