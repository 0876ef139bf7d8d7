// A shared library opened on its first use rather than at start-up, and its functions
// looked up by name: what velk loads only for the runs that need it (SDL for the window,
// libpng for pictures) comes through here.
#pragma once

#include <dlfcn.h>

namespace velk {

// The library under its versioned name, else under its development name; null when
// neither opens.
inline void* OpenLibrary(const char* name, const char* fallback) {
  void* opened = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (opened == nullptr) opened = dlopen(fallback, RTLD_NOW | RTLD_LOCAL);
  return opened;
}

// The function `name` of an opened library, as a pointer of type Function; null when the
// library is not there or lacks it.
template <typename Function>
Function FindInLibrary(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace velk
