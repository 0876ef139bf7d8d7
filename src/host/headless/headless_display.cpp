// The scripted player: shows nothing, and types the next scripted key each time the run
// waits for one, so that keys are never typed ahead and nothing is discarded.
#include <memory>
#include <string>

#include "host/headless/headless_display.h"
#include "host/kit/scripted_keys.h"

namespace velk {
namespace {

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(std::string keys) : keys_(std::move(keys)) {}

  void Show(const Console&) override {}
  void PollKeys(std::deque<uint8_t>&) override {}
  bool WaitForKeys(std::deque<uint8_t>& keys) override { return keys_.TypeNext(keys); }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool) override {}
  void Finish(int) override {}

 private:
  ScriptedKeys keys_;
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay(const std::string& keys) {
  return std::make_unique<HeadlessDisplay>(keys);
}

}  // namespace velk
