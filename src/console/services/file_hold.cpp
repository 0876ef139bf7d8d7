/*
 * Builds the one-line refusal for a character file that another run holds, naming the process only
 * when its id is known.
 */
#include "console/services/file_hold.h"

#include <string>

#include "console/services/escaped_text.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"

namespace velk {

std::string HeldFileRefusal(const std::string& hostPath, pid_t holder) {
  const std::string name = EscapeControls(Utf8OfHostName(hostPath));
  // HoldFile gives 0 for an unknown holder; a negative id is treated alike.
  if (holder <= 0) {
    return FormatText(_("%s is being played by another run of velk; wait until that run "
                        "ends, or play it with --practice (nothing is saved)"),
                      name.c_str());
  }
  // The cast matches %ld, since pid_t has no printf conversion of its own.
  return FormatText(_("%s is being played by another run of velk (process %ld); wait until "
                      "that run ends, or play it with --practice (nothing is saved)"),
                    name.c_str(), static_cast<long>(holder));
}

}  // namespace velk
