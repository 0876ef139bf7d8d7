// The page's side of the browser display (web/velk-page.js, as Module.page): each call is
// one call into the page, so that the JavaScript stays in one place (page_bridge.cpp).
#pragma once

#include <cstdint>

namespace velk {

// The composed screen (640 x 400 RGB) into the canvas.
void PageDraw(const uint8_t* rgb, int size);
// The next queued event as UTF-8 into buffer; its length, or -1 when none is queued.
int PageNextEvent(char* buffer, int room);
// Yields to the browser until an event is queued, or timeoutMs have passed (never, for -1).
void PageWaitForEvent(int timeoutMs);
// The run waits for a single key (1) or for a key of a line's entry (2), or has its key
// (0): for the page's taps on the screen and the scripts that drive the page.
void PageWaitingForKey(int waiting);
void PageBell(int toneMs);
void PageTitle(const char* utf8);
// Where and why the run stops on an error, for the page's message area.
void PageStopReason(const char* utf8);
void PageFinish(int status);
// The rows of the text window as UTF-8 text, one line each, for the page's text region.
void PageScreenText(const char* utf8);
// The page's clock, in milliseconds.
double PageNow();

}  // namespace velk
