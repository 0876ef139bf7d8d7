// SDL2 loaded when the window is first asked for, not when velk starts: the SDL library
// pulls in some fifty libraries of the desktop (X11, Wayland, sound servers), and loading
// them at every start would cost a headless or terminal run several milliseconds. Each
// SDL function the window uses is defined here and passes its call on to the library.
// When the library cannot be loaded, setting up SDL fails as SDL itself fails, and the
// window is not offered.
#include <SDL.h>

#include "console/services/library_on_demand.h"
#include "console/services/messages.h"

namespace {

// The handle is asked for on the first call and kept for the whole run, whatever came of it: after
// a failed load, later calls get the same answer and do not try again.
void* Library() {
  static void* const handle = velk::OpenLibrary("libSDL2-2.0.so.0", "libSDL2.so");
  return handle;
}

// Function is the pointer type the SDL header gives the function of that name, so a wrapper and
// the call it passes on are held to the same declaration.
template <typename Function>
Function Find(const char* name) {
  return velk::FindInLibrary<Function>(Library(), name);
}

}  // namespace

// The call passed on, or `failed` when SDL is not there.
#define VELK_SDL(name, failed, ...)                                    \
  static const auto function = Find<decltype(&name)>(#name);          \
  if (function == nullptr) return failed;                             \
  return function(__VA_ARGS__)
// For functions that return nothing: without the library the call has no effect. As in VELK_SDL,
// each wrapper has a `function` of its own, looked up on its first call, and a null result is kept
// too. The call goes through this pointer because the plain name would mean the wrapper itself,
// which would then call itself without end.
#define VELK_SDL_VOID(name, ...)                                       \
  static const auto function = Find<decltype(&name)>(#name);          \
  if (function != nullptr) function(__VA_ARGS__)

extern "C" {

// -1 is negative as SDL's own failures are; WindowBell::Open takes anything but 0 as a failed
// start.
int SDL_InitSubSystem(Uint32 flags) { VELK_SDL(SDL_InitSubSystem, -1, flags); }
void SDL_QuitSubSystem(Uint32 flags) { VELK_SDL_VOID(SDL_QuitSubSystem, flags); }
// No flag set means nothing is up, which sends WindowBell::Open on to SDL_InitSubSystem, where the
// failure shows.
Uint32 SDL_WasInit(Uint32 flags) { VELK_SDL(SDL_WasInit, 0, flags); }
void SDL_Quit(void) { VELK_SDL_VOID(SDL_Quit); }
SDL_bool SDL_SetHint(const char* name, const char* value) {
  VELK_SDL(SDL_SetHint, SDL_FALSE, name, value);
}
// The comma at the end hands the macro an empty last argument, so the call becomes function().
Uint64 SDL_GetTicks64(void) { VELK_SDL(SDL_GetTicks64, 0, ); }
// WindowDisplay::Open copies this text when no other reason was noted, so a library that is not
// there still gives a reason to show.
const char* SDL_GetError(void) { VELK_SDL(SDL_GetError, _("the SDL2 library cannot be loaded"), ); }
const char* SDL_GetKeyName(SDL_Keycode key) { VELK_SDL(SDL_GetKeyName, "", key); }
int SDL_PushEvent(SDL_Event* event) { VELK_SDL(SDL_PushEvent, -1, event); }

// 0 means no event: the loop in HandlePendingEvents ends at once, and the event, which nothing has
// filled in, is not read.
int SDL_PollEvent(SDL_Event* event) { VELK_SDL(SDL_PollEvent, 0, event); }
int SDL_WaitEvent(SDL_Event* event) { VELK_SDL(SDL_WaitEvent, 0, event); }
// 0 reads as time run out, though without the library the answer comes at once, with no sleep.
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  VELK_SDL(SDL_WaitEventTimeout, 0, event, timeout);
}
void SDL_StartTextInput(void) { VELK_SDL_VOID(SDL_StartTextInput); }
// Null makes Paste return before it reads or frees anything.
char* SDL_GetClipboardText(void) { VELK_SDL(SDL_GetClipboardText, nullptr, ); }
// Memory that SDL handed out, such as the clipboard's text, must go back through SDL's own free,
// so this one is looked up in the same library.
void SDL_free(void* memory) { VELK_SDL_VOID(SDL_free, memory); }

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  VELK_SDL(SDL_CreateWindow, nullptr, title, x, y, w, h, flags);
}
void SDL_DestroyWindow(SDL_Window* window) { VELK_SDL_VOID(SDL_DestroyWindow, window); }
void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
  VELK_SDL_VOID(SDL_SetWindowTitle, window, title);
}
void SDL_SetWindowMinimumSize(SDL_Window* window, int minW, int minH) {
  VELK_SDL_VOID(SDL_SetWindowMinimumSize, window, minW, minH);
}
void SDL_ShowWindow(SDL_Window* window) { VELK_SDL_VOID(SDL_ShowWindow, window); }
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  VELK_SDL(SDL_SetWindowFullscreen, -1, window, flags);
}
Uint32 SDL_GetWindowFlags(SDL_Window* window) { VELK_SDL(SDL_GetWindowFlags, 0, window); }
// On -1 the rect is left unwritten; OpenOnce reads it only when the result is 0.
int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
  VELK_SDL(SDL_GetDisplayUsableBounds, -1, displayIndex, rect);
}

// OpenOnce meets a null here twice: after the first it asks for the software renderer, after the
// second it gives up.
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
  VELK_SDL(SDL_CreateRenderer, nullptr, window, index, flags);
}
void SDL_DestroyRenderer(SDL_Renderer* renderer) { VELK_SDL_VOID(SDL_DestroyRenderer, renderer); }
int SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
  VELK_SDL(SDL_GetRendererOutputSize, -1, renderer, w, h);
}
int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
  VELK_SDL(SDL_SetRenderDrawColor, -1, renderer, r, g, b, a);
}
int SDL_RenderClear(SDL_Renderer* renderer) { VELK_SDL(SDL_RenderClear, -1, renderer); }
int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                   const SDL_Rect* destination) {
  VELK_SDL(SDL_RenderCopy, -1, renderer, texture, source, destination);
}
void SDL_RenderPresent(SDL_Renderer* renderer) { VELK_SDL_VOID(SDL_RenderPresent, renderer); }
SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
  VELK_SDL(SDL_CreateTexture, nullptr, renderer, format, access, w, h);
}
void SDL_DestroyTexture(SDL_Texture* texture) { VELK_SDL_VOID(SDL_DestroyTexture, texture); }
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  VELK_SDL(SDL_UpdateTexture, -1, texture, rect, pixels, pitch);
}
int SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode scaleMode) {
  VELK_SDL(SDL_SetTextureScaleMode, -1, texture, scaleMode);
}

// The failure is 0 here and not -1: device ids are unsigned, and WindowBell keeps 0 for "no device
// open".
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowedChanges) {
  VELK_SDL(SDL_OpenAudioDevice, 0, device, iscapture, desired, obtained, allowedChanges);
}
void SDL_CloseAudioDevice(SDL_AudioDeviceID device) { VELK_SDL_VOID(SDL_CloseAudioDevice, device); }
void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pauseOn) {
  VELK_SDL_VOID(SDL_PauseAudioDevice, device, pauseOn);
}
int SDL_QueueAudio(SDL_AudioDeviceID device, const void* data, Uint32 length) {
  VELK_SDL(SDL_QueueAudio, -1, device, data, length);
}
// 0 counts as nothing left to play, so WindowBell::Quiet holds.
Uint32 SDL_GetQueuedAudioSize(SDL_AudioDeviceID device) {
  VELK_SDL(SDL_GetQueuedAudioSize, 0, device);
}

}  // extern "C"
