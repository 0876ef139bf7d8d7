/*
 * While the mode is on, input goes through the composer; while off, it bypasses it.
 */
#include "host/kit/kana_keys.h"

#include "console/services/encoding.h"

namespace velk {

std::string KanaKeys::Switch(bool kanaKey) {
  // SwitchKanaMode's text still needs converting, unlike the results of KanaModeKey and
  // KanaModeText.
  return Cp932FromUtf8(SwitchKanaMode(kanaKey, on_, kana_));
}

std::string KanaKeys::Key(const std::string& bytes) {
  if (!on_) return bytes;
  return KanaModeKey(kana_, bytes);
}

std::string KanaKeys::Text(std::string_view utf8) {
  if (!on_) return Cp932FromUtf8(utf8);
  return KanaModeText(kana_, utf8);
}

std::string KanaKeys::Flush() {
  if (!on_) return "";
  return Cp932FromUtf8(kana_.Flush());
}

}  // namespace velk
