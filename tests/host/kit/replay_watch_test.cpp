// The watch of a record: the watcher's keys steer it and never reach the run,
// and while it is paused the record's keys go one step at a time.
#include "host/kit/replay_watch.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/machine/key_codes.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

// A display whose player types one text of watcher's keys at each look, then
// nothing.
class TypingDisplay final : public Display {
 public:
  explicit TypingDisplay(std::vector<std::string> looks, int *polls)
      : looks_(std::move(looks)), polls_(polls) {}
  void Show(const Console &) override {}
  void PollKeys(std::deque<uint8_t> &keys) override {
    if (next_ < looks_.size()) keys.insert(keys.end(), looks_[next_].begin(), looks_[next_].end());
    ++next_;
    ++*polls_;
  }
  bool WaitForKeys(std::deque<uint8_t> &) override {
    ADD_FAILURE() << "the watch waits for the watcher's keys by looking";
    return false;
  }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool) override {}
  void Finish(int) override {}

 private:
  std::vector<std::string> looks_;
  size_t next_ = 0;
  int *polls_;
};

TEST(WatchPaceTest, KeysSteerThePace) {
  struct Case {
    std::string typed;
    bool paused;
    double speed;
    int steps;  // steps waiting
    bool ended;
  };
  const std::string right(1, static_cast<char>(kKeyRight));
  const std::vector<Case> cases = {
      {"", false, 1, 0, false},
      {" ", true, 1, 0, false},
      {"  ", false, 1, 0, false},
      {" ..", true, 1, 2, false},
      {" " + right, true, 1, 1, false},
      {"..", false, 1, 0, false},    // a step is for a paused watch
      {" .. ", false, 1, 0, false},  // resumed: the steps asked are void
      {"++", false, 4, 0, false},
      {"+-", false, 1, 0, false},
      {"-", false, 0.5, 0, false},
      {std::string(40, '+'), false, kFastestWatch, 0, false},
      {std::string(40, '-'), false, kSlowestWatch, 0, false},
      {"xq", false, 1, 0, true},
      {"Q", false, 1, 0, true},
      {"\x1B", false, 1, 0, true},
  };
  for (const Case &c : cases) {
    WatchPace pace(1);
    for (char byte : c.typed) pace.Take(static_cast<uint8_t>(byte));
    EXPECT_EQ(pace.Paused(), c.paused) << c.typed;
    EXPECT_EQ(pace.Speed(), c.speed) << c.typed;
    EXPECT_EQ(pace.Ended(), c.ended) << c.typed;
    int steps = 0;
    while (pace.TakeStep()) ++steps;
    EXPECT_EQ(steps, c.steps) << c.typed;
  }
  EXPECT_EQ(WatchPace(10).KeySeconds(), kReplayKeySeconds / 10);
  // Speed 0 starts paused; resumed, it keeps the record's own pace.
  WatchPace stopped(0);
  EXPECT_TRUE(stopped.Paused());
  stopped.Take(kWatchPause);
  EXPECT_FALSE(stopped.Paused());
  EXPECT_EQ(stopped.KeySeconds(), kReplayKeySeconds);
}

// Paused before its first key, the watch types the record's keys one a step,
// and only them.
TEST(ReplayWatchTest, StepsThroughTheRecordAndKeepsTheWatchersKeys) {
  int polls = 0;
  auto watch = WatchReplay(std::make_unique<TypingDisplay>(
                               std::vector<std::string>{" ", "", "", ".", "", "+.", "."}, &polls),
                           "ab\r", 1, false);
  std::deque<uint8_t> keys;
  ASSERT_TRUE(watch->WaitForKeys(keys));
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "a");
  EXPECT_EQ(polls, 4);  // paused at the first look, stepped at the fourth
  keys.clear();
  watch->PollKeys(keys);  // the run polls: the watcher's "" is no key of the run's
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(watch->WaitForKeys(keys));
  ASSERT_TRUE(watch->WaitForKeys(keys));
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "b\r");
  EXPECT_EQ(polls, 7);
  // Paused still, with no more steps coming: only the end would go on; the
  // record has run out by then, as the headless replay's script does.
}

TEST(ReplayWatchTest, TheWatchersEndEndsTheRunWithNought) {
  int polls = 0;
  auto watch = WatchReplay(
      std::make_unique<TypingDisplay>(std::vector<std::string>{" ", "q"}, &polls), "ab", 1, false);
  std::deque<uint8_t> keys;
  try {
    watch->WaitForKeys(keys);
    FAIL() << "the watch went on";
  } catch (const RunEnded &ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_TRUE(keys.empty());
}

TEST(ReplayWatchTest, ARecordRunOutIsTheEndOfItsKeys) {
  int polls = 0;
  auto watch = WatchReplay(
      std::make_unique<TypingDisplay>(std::vector<std::string>{" ", "."}, &polls), "", 1, false);
  std::deque<uint8_t> keys;
  EXPECT_FALSE(watch->WaitForKeys(keys));
}

}  // namespace
}  // namespace velk
