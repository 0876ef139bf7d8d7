// The three displays, made by the entry point from the command line.
#pragma once

#include <memory>
#include <string>

#include "host/display.h"

namespace velk {

struct DisplayOptions {
  int scale = 2;            // window: pixels per screen pixel
  bool fullscreen = false;  // window: start in fullscreen
  bool fast = false;        // every pause and bell as short as the display allows
  bool mute = false;        // no sound
  std::string title;        // window title: the program and the two files
};

// The scripted player: the keys are the bytes given, typed one at a time when asked for.
std::unique_ptr<Display> MakeHeadlessDisplay(const std::string& keys);

// The terminal display; nothing when standard input or output is no terminal.
std::unique_ptr<Display> MakeTerminalDisplay(const DisplayOptions& options);

// The window display; nothing when no graphical display can be opened.
std::unique_ptr<Display> MakeWindowDisplay(const DisplayOptions& options);

}  // namespace velk
