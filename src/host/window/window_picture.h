// The window's picture: painted at the largest whole scale that fits, and saved as a
// screenshot.
#pragma once

#include <SDL.h>

#include <string>

namespace velk {

struct Console;

// Paints the texture (the 640 x 400 picture) at the largest whole scale that fits, centred
// on black; a window smaller than the picture gets it shrunk to fit.
void PaintCentred(SDL_Renderer* renderer, SDL_Texture* texture);

// The composed screen as a PNG in the current directory, under a name of the time of day
// that no file there has yet; what the title bar says of it.
std::string SaveScreenshot(const Console& shown);

}  // namespace velk
