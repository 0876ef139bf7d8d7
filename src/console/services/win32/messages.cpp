// velk.exe speaks English: MinGW has no gettext, and the messages' catalogs are the native
// build's.
#include "console/services/messages.h"

namespace velk {

void StartMessages() {}

const char* Translated(const char* english) { return english; }

const char* TranslatedPlural(const char* one, const char* many, unsigned long count) {
  return count == 1 ? one : many;
}

}  // namespace velk
