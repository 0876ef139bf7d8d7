// The window's bell: a short square-wave tone through SDL audio. The device is opened for
// the first bell and let go once the last one has been heard.
#pragma once

#include <SDL.h>

#include "console/machine/display.h"

namespace velk {

// One bell: a tone, then silence until the next may start, so that a run of bells is
// heard one by one.
constexpr Uint64 kBellToneMs = kBellToneMilliseconds;
constexpr Uint64 kBellGapMs = PauseMilliseconds(PauseKind::kBellGap) - kBellToneMs;

class WindowBell {
 public:
  ~WindowBell() { Close(); }

  // Opens the audio device for a bell; false when there is no sound to be had, and then
  // the bells keep their rhythm in silence. A run without a device says so in one line,
  // once.
  bool Open();
  bool IsOpen() const { return audio_ != 0; }
  // Nothing of an earlier tone is still to be heard.
  bool Quiet() const { return SDL_GetQueuedAudioSize(audio_) == 0; }
  void QueueTone(Uint64 toneMs, Uint64 silenceMs);
  // Lets the device go once the tones are heard and the bell's time (bellEnd) is over, so
  // that a long wait for a key keeps no sound thread busy.
  void ReleaseIdle(Uint64 bellEnd);
  void Close();

 private:
  SDL_AudioDeviceID audio_ = 0;
  bool noAudio_ = false;  // the device could not be opened: not tried again for every bell
};

}  // namespace velk
