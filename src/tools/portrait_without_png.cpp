// The page's build has no libpng (it would have to be downloaded): its maker draws the
// portrait on the screen, and --portrait is refused with the reason.
#include "tools/make_character.h"

namespace velk::tools {

std::optional<PortraitRows> PortraitFromPng(const std::string& path, std::string& error) {
  error = "cannot read " + path + " as a PNG picture (this build has no PNG reader)";
  return std::nullopt;
}

}  // namespace velk::tools
