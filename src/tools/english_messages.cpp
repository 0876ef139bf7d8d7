#include "tools/english_messages.h"

#include <clocale>

namespace velk::tools {

// The "C" locale's messages are the untranslated ones, and under it gettext passes over
// LANGUAGE too.
EnglishMessages::EnglishMessages() {
  if (const char* now = std::setlocale(LC_MESSAGES, nullptr)) was_ = now;
  std::setlocale(LC_MESSAGES, "C");
}

EnglishMessages::~EnglishMessages() {
  if (!was_.empty()) std::setlocale(LC_MESSAGES, was_.c_str());
}

}  // namespace velk::tools
