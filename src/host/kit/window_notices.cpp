/*
 * Turns translated UTF-8 messages into the locale's character set and writes them to standard
 * error.
 */
#include "host/kit/window_notices.h"

#include <cstdio>

#include "console/services/encoding.h"
#include "console/services/messages.h"

namespace velk {

void SayNoSoundDevice() {
  std::fputs(LocaleFromUtf8(_("velk: no sound device; the bell is silent\n")).c_str(), stderr);
}

void SayScaleTaken(int asked, int taken) {
  // The numbers go in first, so that the finished line is converted as a whole.
  std::fputs(LocaleFromUtf8(FormatText(_("velk: --scale=%d is larger than the screen allows; "
                                         "the window takes --scale=%d\n"),
                                       asked, taken))
                 .c_str(),
             stderr);
}

}  // namespace velk
