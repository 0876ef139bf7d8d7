// The window's picture: painted at the largest whole scale that fits.
#pragma once

#include <SDL.h>

namespace velk {

// Paints the texture (the 640 x 400 picture) at the largest whole scale that fits, centred
// on black; a window smaller than the picture gets it shrunk to fit.
void PaintCentred(SDL_Renderer* renderer, SDL_Texture* texture);

}  // namespace velk
