// The window's bell: a short square-wave tone through the wave output. The device is opened
// for the first bell and let go once the last one has been heard.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "console/machine/display.h"

namespace velk {

class Win32Bell {
 public:
  ~Win32Bell() { Close(); }

  // Opens the wave output for a bell; false when there is no sound to be had, and then the
  // bells keep their rhythm in silence. A run without a device says so in one line, once.
  bool Open();
  bool IsOpen() const { return device_ != nullptr; }
  // Nothing of an earlier tone is still to be heard.
  bool Quiet() const;
  // A tone this long; the wave output plays it while the run goes on.
  void QueueTone(int toneMs);
  // Lets the device go once the tone is heard and the bell's time (bellEnd, in the
  // display's milliseconds) is over.
  void ReleaseIdle(uint64_t nowMs, uint64_t bellEnd);
  void Close();

 private:
  void Unprepare();

  HWAVEOUT device_ = nullptr;
  WAVEHDR header_{};
  bool prepared_ = false;
  std::vector<int16_t> samples_;
  bool noAudio_ = false;  // the device could not be opened: not tried again for every bell
};

}  // namespace velk
