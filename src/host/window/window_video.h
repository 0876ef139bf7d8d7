// Where the window's video comes from: the desktop the environment names.
#pragma once

#include <string>

namespace velk {

// Starts SDL's video on the desktop's driver; false (with the reason in error when velk
// has one of its own, else SDL's error stands) when none can be reached.
bool StartDesktopVideo(std::string& error);

// Whether DISPLAY names a local X server whose socket is there: one that is running, though
// perhaps too busy to answer at once.
bool LocalXServerThere();

}  // namespace velk
