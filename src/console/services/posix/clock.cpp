/*
 * Reads the wall clock once and splits it into local time, with microseconds cut down to
 * hundredths (987654 gives 98).
 */
#include "console/services/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace velk {

TimeOfDay LocalTimeOfDay() {
  timeval now;
  gettimeofday(&now, nullptr);
  tm local;
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_usec / 10000)};
}

}  // namespace velk
