/*
 * Builds a time-stamped PNG name, saves the screen under it and returns title bar text for either
 * outcome.
 */
#include "host/kit/screenshot.h"

#include <ctime>
#include <filesystem>

#include "console/machine/screen_image.h"

namespace velk {

std::string SaveScreenshot(const Console& shown) {
  const std::time_t now = std::time(nullptr);
  // The run is one thread: localtime's shared result is read at once.
  const std::tm local = *std::localtime(&now);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("velk-") + stamp + ".png";
  std::error_code error;
  // A second shot within the same second gets "-2"; exists returns false on an error, which ends
  // the loop too.
  for (int n = 2; std::filesystem::exists(name, error); ++n) {
    name = std::string("velk-") + stamp + "-" + std::to_string(n) + ".png";
  }
  return SaveScreenPng(shown, name) ? " - screenshot saved: " + name
                                    : " - screenshot could not be saved: " + name;
}

}  // namespace velk
