#include "host/window/window_picture.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "console/machine/screen_image.h"

namespace velk {

void PaintCentred(SDL_Renderer* renderer, SDL_Texture* texture) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) return;
  const int whole = std::min(width / kImageWidth, height / kImageHeight);
  SDL_Rect target;
  if (whole >= 1) {
    target.w = kImageWidth * whole;
    target.h = kImageHeight * whole;
  } else {
    const double fit = std::min(static_cast<double>(width) / kImageWidth,
                                static_cast<double>(height) / kImageHeight);
    target.w = std::max(1, static_cast<int>(kImageWidth * fit));
    target.h = std::max(1, static_cast<int>(kImageHeight * fit));
  }
  target.x = (width - target.w) / 2;
  target.y = (height - target.h) / 2;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
}

std::string SaveScreenshot(const Console& shown) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("velk-") + stamp + ".png";
  std::error_code error;
  for (int n = 2; std::filesystem::exists(name, error); ++n) {
    name = std::string("velk-") + stamp + "-" + std::to_string(n) + ".png";
  }
  return SaveScreenPng(shown, name) ? " - screenshot saved: " + name
                                    : " - screenshot could not be saved: " + name;
}

}  // namespace velk
