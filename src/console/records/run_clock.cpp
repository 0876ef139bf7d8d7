#include "console/records/run_clock.h"

#include <optional>

#include "console/machine/console.h"
#include "console/records/play_record.h"

namespace velk {

// A replay gives its recorded readings; a record keeps every reading but --clock's, which
// its head holds once.
TimeOfDay ReadTimeOfDay() {
  if (console.settings.clock) return *console.settings.clock;
  const std::optional<TimeOfDay> replayed = NextReplayedTime();
  const TimeOfDay time = replayed ? *replayed : LocalTimeOfDay();
  RecordTimeReading(time);
  return time;
}

}  // namespace velk
