// The browser build has no PNG writer (its libpng would have to be downloaded): snapshots
// are a native feature, and a run asked for them stops as one whose snapshots cannot be
// written.
#include <cstdint>
#include <string>
#include <vector>

#include "console/services/png_file.h"

namespace velk {

bool WritePngFile(const std::string&, const std::vector<uint8_t>&, int, int) { return false; }

}  // namespace velk
