// The time of day as the run reads it: --clock's fixed time, the replay's readings, or the
// host's local time, which the play record keeps.
#pragma once

#include "console/services/clock.h"

namespace velk {

TimeOfDay ReadTimeOfDay();

}  // namespace velk
