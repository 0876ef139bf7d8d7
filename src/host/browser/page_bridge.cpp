#include "host/browser/page_bridge.h"

#include <emscripten.h>

#include <vector>

// clang-format off
EM_JS(void, JsPageDraw, (const uint8_t* rgba, int size), { Module.page.draw(HEAPU8.subarray(rgba, rgba + size)); });
EM_JS(int, JsPageNextEvent, (char* buffer, int room), { return Module.page.takeEvent(buffer, room); });
EM_ASYNC_JS(void, JsPageWaitForEvent, (int timeoutMs), { await Module.page.waitForEvent(timeoutMs); });
EM_JS(void, JsPageWaitingForKey, (int waiting), { Module.page.waitingForKey(waiting); });
EM_JS(void, JsPageBell, (int toneMs), { Module.page.bell(toneMs); });
EM_JS(void, JsPageTitle, (const char* utf8), { Module.page.title(UTF8ToString(utf8)); });
EM_JS(void, JsPageStopReason, (const char* utf8), { Module.page.stopReason(UTF8ToString(utf8)); });
EM_JS(void, JsPageFinish, (int status), { Module.page.finish(status); });
EM_JS(void, JsPageScreenText, (const char* utf8), { Module.page.screenText(UTF8ToString(utf8)); });
EM_JS(double, JsPageNow, (), { return performance.now(); });
// clang-format on

namespace velk {

// The canvas takes RGBA: the pixels are widened here, in compiled code, so that the page
// only copies them (a loop over them in the page's script, cold at the first frame, takes
// longer than the rest of that frame's drawing).
void PageDraw(const uint8_t* rgb, int size) {
  static std::vector<uint8_t> rgba;
  const size_t pixels = static_cast<size_t>(size) / 3;
  rgba.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    rgba[i * 4] = rgb[i * 3];
    rgba[i * 4 + 1] = rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  JsPageDraw(rgba.data(), static_cast<int>(rgba.size()));
}
int PageNextEvent(char* buffer, int room) { return JsPageNextEvent(buffer, room); }
void PageWaitForEvent(int timeoutMs) { JsPageWaitForEvent(timeoutMs); }
void PageWaitingForKey(int waiting) { JsPageWaitingForKey(waiting); }
void PageBell(int toneMs) { JsPageBell(toneMs); }
void PageTitle(const char* utf8) { JsPageTitle(utf8); }
void PageStopReason(const char* utf8) { JsPageStopReason(utf8); }
void PageFinish(int status) { JsPageFinish(status); }
void PageScreenText(const char* utf8) { JsPageScreenText(utf8); }
double PageNow() { return JsPageNow(); }

}  // namespace velk
