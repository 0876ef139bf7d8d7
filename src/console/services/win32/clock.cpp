// The host's clock on Windows: the local time to the millisecond.
#include "console/services/clock.h"

#include <windows.h>

namespace velk {

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

}  // namespace velk
