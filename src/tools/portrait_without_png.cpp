// The page's build has no libpng (it would have to be downloaded): its maker draws the
// portrait on the screen, and --portrait is refused with the reason.
#include "console/services/messages.h"
#include "tools/make_character.h"

namespace velk::tools {

std::optional<PortraitRows> PortraitFromPng(const std::string& path, std::string& error) {
  error =
      FormatText(_("cannot read %s as a PNG picture (this build has no PNG reader)"), path.c_str());
  return std::nullopt;
}

}  // namespace velk::tools
