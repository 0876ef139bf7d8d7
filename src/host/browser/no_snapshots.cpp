// The browser build has no PNG writer (its libpng would have to be downloaded): snapshots
// are a native feature, and a run asked for them stops as one whose snapshots cannot be
// written.
#include <string>

#include "console/machine/screen_image.h"

namespace velk {

bool SaveScreenPng(const Console&, const std::string&) { return false; }

}  // namespace velk
