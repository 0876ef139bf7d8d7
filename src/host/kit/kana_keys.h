// The kana mode of a display, between its device's keys and the typed keys: off, keys and text pass
// as their CP932 bytes; on, romaji typed becomes kana (console/machine/kana_input.h). Every call
// gives the CP932 bytes it types, possibly none.
#pragma once

#include <string>
#include <string_view>

#include "console/machine/kana_input.h"

namespace velk {

class KanaKeys {
 public:
  // The mode's two keys: the kana key (on and off) or the katakana key.
  std::string Switch(bool kanaKey);
  // A key that types no character (its CP932 bytes).
  std::string Key(const std::string& bytes);
  // Typed text (UTF-8): a character, or what an input method composed.
  std::string Text(std::string_view utf8);
  // What is pending is typed as it stands (before text that does not go through the mode).
  std::string Flush();

  bool On() const { return on_; }
  KanaComposer& Composer() { return kana_; }
  const KanaComposer& Composer() const { return kana_; }
  // The title with the mode after it while it is on.
  std::string Title(const std::string& title) const { return TitleWithKana(title, on_, kana_); }

 private:
  bool on_ = false;
  KanaComposer kana_;
};

}  // namespace velk
