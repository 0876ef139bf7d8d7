// --calm: a hit flash shows as one steady frame as long as the flashing one, and ends as it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "battle/rounds.h"
#include "console/machine/console.h"

namespace velk {
namespace {

// A display that notes what the screen shows in the hit box and every pause.
class FlashWatch final : public Display {
 public:
  void Show(const Console& shown) override {
    const int colour = shown.graphics.pages[0][25 * kPlaneWidth + 175];
    if (colours.empty() || colours.back() != colour) colours.push_back(colour);
  }
  void PollKeys(std::deque<uint8_t>&) override {}
  bool WaitForKeys(std::deque<uint8_t>&) override { return false; }
  void SoundBell() override {}
  void Pause(PauseKind kind) override { pauses.push_back(kind); }
  void SetGraphicsHidden(bool) override {}
  void Finish(int) override {}

  std::vector<int> colours;  // the box's colour each time it changed on the screen
  std::vector<PauseKind> pauses;
};

TEST(CalmFlashTest, OneSteadyFrameOfTheSameLengthAndTheSameEnd) {
  struct Case {
    const char* name;
    bool calm;
    std::vector<int> colours;
  };
  std::vector<int> flashing;
  for (int cycle = 0; cycle < 10; ++cycle) {
    for (int colour : {4, 2, 1}) flashing.push_back(colour);
  }
  const Case cases[] = {
      {"default: ten cycles of red, green, blue", false, flashing},
      {"--calm: red, held, then the same blue end", true, {4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlashWatch watch;
    RunSettings settings;
    settings.calm = c.calm;
    SetUpConsole(watch, settings);
    ShowHitFlash(Side::kOpponent);
    watch.colours.erase(watch.colours.begin());  // the blank screen before the flash
    EXPECT_EQ(watch.colours, c.colours);
    EXPECT_EQ(watch.pauses, std::vector<PauseKind>(20, PauseKind::kFlash));  // the same time
    EXPECT_EQ(console.graphics.pages[0][1 * kPlaneWidth + 150], 1);
    EXPECT_EQ(console.graphics.pages[0][50 * kPlaneWidth + 200], 1);
    EXPECT_EQ(console.graphics.pages[0][1 * kPlaneWidth + 149], 0);
  }
}

}  // namespace
}  // namespace velk
