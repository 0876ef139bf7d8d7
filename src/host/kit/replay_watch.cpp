#include "host/kit/replay_watch.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

#include "console/machine/key_codes.h"
#include "console/services/run_end.h"
#include "host/kit/scripted_keys.h"

namespace velk {

void WatchPace::Take(uint8_t byte) {
  switch (byte) {
    case kWatchPause:
      paused_ = !paused_;
      steps_ = 0;
      break;
    case kWatchStep:
    case kKeyRight:
      if (paused_) ++steps_;
      break;
    case kWatchFaster:
      speed_ = std::min(speed_ * 2, kFastestWatch);
      break;
    case kWatchSlower:
      speed_ = std::max(speed_ / 2, kSlowestWatch);
      break;
    case kWatchEnd:
    case 'Q':
    case kKeyEscape:
      ended_ = true;
      break;
    default:
      break;
  }
}

bool WatchPace::TakeStep() {
  if (steps_ == 0) return false;
  --steps_;
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the watch looks at the watcher's keys while a recorded key waits.
constexpr auto kLookInterval = std::chrono::milliseconds(10);

class ReplayWatch final : public Display {
 public:
  ReplayWatch(std::unique_ptr<Display> shown, std::string keys, double speed, bool fast)
      : shown_(std::move(shown)), keys_(std::move(keys)), pace_(speed), fast_(fast) {}

  void Show(const Console &console) override { shown_->Show(console); }

  // The run sees no key but the record's; the watcher's are read all the same,
  // so that a pause or an end typed while the run works is kept.
  void PollKeys(std::deque<uint8_t> &) override { LookAtWatcher(); }

  bool WaitForKeys(std::deque<uint8_t> &keys) override {
    Clock::time_point due = Clock::now() + Seconds(pace_.KeySeconds());
    for (;;) {
      const double before = pace_.Speed();
      const bool wasPaused = pace_.Paused();
      LookAtWatcher();
      if (pace_.Paused()) {
        if (pace_.TakeStep()) break;
      } else if (wasPaused || pace_.Speed() != before) {
        // Resumed, or the speed changed: the key waits its new time from now.
        due = Clock::now() + Seconds(pace_.KeySeconds());
      } else if (Clock::now() >= due) {
        break;
      }
      // The display's own pause keeps its screen drawn and its device heard.
      shown_->Pause(PauseKind::kFlash);
      if (fast_) std::this_thread::sleep_for(kLookInterval);
    }
    return keys_.TypeNext(keys);
  }

  void SoundBell() override { shown_->SoundBell(); }
  void Pause(PauseKind kind) override { shown_->Pause(kind); }
  void SetGraphicsHidden(bool hidden) override { shown_->SetGraphicsHidden(hidden); }
  void Finish(int status) override { shown_->Finish(status); }
  void SetEntryCursor(bool on, int row, int column) override {
    shown_->SetEntryCursor(on, row, column);
  }
  void TakingKey() override { shown_->TakingKey(); }
  void SetTitle(const std::string &utf8Title) override { shown_->SetTitle(utf8Title); }
  // The record was made, or is replayed, as the headless run plays the empty
  // DOS line.
  bool RunInteractiveShell() override { return false; }

 private:
  static Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  void LookAtWatcher() {
    std::deque<uint8_t> typed;
    shown_->PollKeys(typed);
    for (uint8_t byte : typed) pace_.Take(byte);
    if (pace_.Ended()) throw RunEnded{0};
  }

  std::unique_ptr<Display> shown_;
  ScriptedKeys keys_;
  WatchPace pace_;
  bool fast_;
};

}  // namespace

std::unique_ptr<Display> WatchReplay(std::unique_ptr<Display> shown, std::string keys, double speed,
                                     bool fast) {
  return std::make_unique<ReplayWatch>(std::move(shown), std::move(keys), speed, fast);
}

}  // namespace velk
