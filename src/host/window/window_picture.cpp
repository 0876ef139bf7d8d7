/*
 * Scales and centres the texture for the renderer's present output size, worked out anew at each
 * paint, so a resize needs only another call.
 */
#include "host/window/window_picture.h"

#include "host/kit/window_picture_fit.h"

namespace velk {

void PaintCentred(SDL_Renderer* renderer, SDL_Texture* texture) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
  const PictureRect fit = FitPicture(width, height);
  if (fit.width == 0) return;
  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // Clears the whole output first, since the picture may leave borders.
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
}

}  // namespace velk
