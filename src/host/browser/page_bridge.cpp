#include "host/browser/page_bridge.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, JsPageDraw, (const uint8_t* rgb, int size), { Module.page.draw(HEAPU8.subarray(rgb, rgb + size)); });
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

void PageDraw(const uint8_t* rgb, int size) { JsPageDraw(rgb, size); }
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
