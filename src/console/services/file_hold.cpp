#include "console/services/file_hold.h"

#include <string>

#include "console/services/escaped_text.h"
#include "console/services/host_files.h"

namespace velk {

std::string HeldFileRefusal(const std::string& hostPath, pid_t holder) {
  const std::string who =
      "another run of velk" + (holder > 0 ? " (process " + std::to_string(holder) + ")" : "");
  return EscapeControls(Utf8OfHostName(hostPath)) + " is being played by " + who +
         "; wait until that run ends, or play it with --practice (nothing is saved)";
}

}  // namespace velk
