/*
 * Turns romaji typed a character at a time into UTF-8 kana, and for the displays into CP932 bytes.
 * KanaComposer::Type adds each letter to pending_, and Settle matches the pending letters against
 * kSyllables, giving out what is complete and keeping what may still grow. A character that cannot
 * be part of a syllable makes Type call Flush first, so that the text keeps its typed order.
 * KanaModeKey and KanaModeText work on the caller's composer, so a syllable may be spread over
 * several calls.
 */
#include "console/machine/kana_input.h"

#include <cstdint>
#include <cstring>

#include "console/services/encoding.h"
#include "console/machine/key_codes.h"

namespace velk {
namespace {

struct Syllable {
  const char* romaji;
  const char* kana;
};

// Every spelling and its hiragana. No spelling but "n" starts a longer one, so a match is
// complete as soon as it is typed; "n" waits for the letter after it.
constexpr Syllable kSyllables[] = {
    {"a", "あ"}, {"i", "い"}, {"u", "う"}, {"e", "え"}, {"o", "お"},
    {"ka", "か"}, {"ki", "き"}, {"ku", "く"}, {"ke", "け"}, {"ko", "こ"},
    {"kya", "きゃ"}, {"kyi", "きぃ"}, {"kyu", "きゅ"}, {"kye", "きぇ"}, {"kyo", "きょ"},
    {"ca", "か"}, {"cu", "く"}, {"co", "こ"}, {"qa", "くぁ"}, {"qi", "くぃ"}, {"qe", "くぇ"}, {"qo", "くぉ"},
    {"ga", "が"}, {"gi", "ぎ"}, {"gu", "ぐ"}, {"ge", "げ"}, {"go", "ご"},
    {"gya", "ぎゃ"}, {"gyi", "ぎぃ"}, {"gyu", "ぎゅ"}, {"gye", "ぎぇ"}, {"gyo", "ぎょ"},
    {"sa", "さ"}, {"si", "し"}, {"shi", "し"}, {"su", "す"}, {"se", "せ"}, {"so", "そ"},
    {"sya", "しゃ"}, {"syi", "しぃ"}, {"syu", "しゅ"}, {"sye", "しぇ"}, {"syo", "しょ"},
    {"sha", "しゃ"}, {"shu", "しゅ"}, {"she", "しぇ"}, {"sho", "しょ"},
    {"za", "ざ"}, {"zi", "じ"}, {"ji", "じ"}, {"zu", "ず"}, {"ze", "ぜ"}, {"zo", "ぞ"},
    {"zya", "じゃ"}, {"zyi", "じぃ"}, {"zyu", "じゅ"}, {"zye", "じぇ"}, {"zyo", "じょ"},
    {"ja", "じゃ"}, {"ju", "じゅ"}, {"je", "じぇ"}, {"jo", "じょ"},
    {"jya", "じゃ"}, {"jyi", "じぃ"}, {"jyu", "じゅ"}, {"jye", "じぇ"}, {"jyo", "じょ"},
    {"ta", "た"}, {"ti", "ち"}, {"chi", "ち"}, {"tu", "つ"}, {"tsu", "つ"}, {"te", "て"}, {"to", "と"},
    {"tya", "ちゃ"}, {"tyi", "ちぃ"}, {"tyu", "ちゅ"}, {"tye", "ちぇ"}, {"tyo", "ちょ"},
    {"cha", "ちゃ"}, {"chu", "ちゅ"}, {"che", "ちぇ"}, {"cho", "ちょ"},
    {"cya", "ちゃ"}, {"cyi", "ちぃ"}, {"cyu", "ちゅ"}, {"cye", "ちぇ"}, {"cyo", "ちょ"},
    {"tsa", "つぁ"}, {"tsi", "つぃ"}, {"tse", "つぇ"}, {"tso", "つぉ"},
    {"tha", "てゃ"}, {"thi", "てぃ"}, {"thu", "てゅ"}, {"the", "てぇ"}, {"tho", "てょ"},
    {"twu", "とぅ"},
    {"da", "だ"}, {"di", "ぢ"}, {"du", "づ"}, {"de", "で"}, {"do", "ど"},
    {"dya", "ぢゃ"}, {"dyi", "ぢぃ"}, {"dyu", "ぢゅ"}, {"dye", "ぢぇ"}, {"dyo", "ぢょ"},
    {"dha", "でゃ"}, {"dhi", "でぃ"}, {"dhu", "でゅ"}, {"dhe", "でぇ"}, {"dho", "でょ"},
    {"dwu", "どぅ"},
    {"na", "な"}, {"ni", "に"}, {"nu", "ぬ"}, {"ne", "ね"}, {"no", "の"},
    {"nya", "にゃ"}, {"nyi", "にぃ"}, {"nyu", "にゅ"}, {"nye", "にぇ"}, {"nyo", "にょ"},
    {"n", "ん"}, {"nn", "ん"}, {"n'", "ん"}, {"xn", "ん"},
    {"ha", "は"}, {"hi", "ひ"}, {"hu", "ふ"}, {"fu", "ふ"}, {"he", "へ"}, {"ho", "ほ"},
    {"hya", "ひゃ"}, {"hyi", "ひぃ"}, {"hyu", "ひゅ"}, {"hye", "ひぇ"}, {"hyo", "ひょ"},
    {"fa", "ふぁ"}, {"fi", "ふぃ"}, {"fe", "ふぇ"}, {"fo", "ふぉ"},
    {"fya", "ふゃ"}, {"fyu", "ふゅ"}, {"fyo", "ふょ"},
    {"ba", "ば"}, {"bi", "び"}, {"bu", "ぶ"}, {"be", "べ"}, {"bo", "ぼ"},
    {"bya", "びゃ"}, {"byi", "びぃ"}, {"byu", "びゅ"}, {"bye", "びぇ"}, {"byo", "びょ"},
    {"pa", "ぱ"}, {"pi", "ぴ"}, {"pu", "ぷ"}, {"pe", "ぺ"}, {"po", "ぽ"},
    {"pya", "ぴゃ"}, {"pyi", "ぴぃ"}, {"pyu", "ぴゅ"}, {"pye", "ぴぇ"}, {"pyo", "ぴょ"},
    {"ma", "ま"}, {"mi", "み"}, {"mu", "む"}, {"me", "め"}, {"mo", "も"},
    {"mya", "みゃ"}, {"myi", "みぃ"}, {"myu", "みゅ"}, {"mye", "みぇ"}, {"myo", "みょ"},
    {"ya", "や"}, {"yu", "ゆ"}, {"ye", "いぇ"}, {"yo", "よ"},
    {"ra", "ら"}, {"ri", "り"}, {"ru", "る"}, {"re", "れ"}, {"ro", "ろ"},
    {"rya", "りゃ"}, {"ryi", "りぃ"}, {"ryu", "りゅ"}, {"rye", "りぇ"}, {"ryo", "りょ"},
    {"la", "ぁ"}, {"li", "ぃ"}, {"lu", "ぅ"}, {"le", "ぇ"}, {"lo", "ぉ"},
    {"xa", "ぁ"}, {"xi", "ぃ"}, {"xu", "ぅ"}, {"xe", "ぇ"}, {"xo", "ぉ"},
    {"lya", "ゃ"}, {"lyu", "ゅ"}, {"lyo", "ょ"}, {"xya", "ゃ"}, {"xyu", "ゅ"}, {"xyo", "ょ"},
    {"ltu", "っ"}, {"ltsu", "っ"}, {"xtu", "っ"}, {"xtsu", "っ"},
    {"lwa", "ゎ"}, {"xwa", "ゎ"}, {"lka", "ヵ"}, {"xka", "ヵ"}, {"lke", "ヶ"}, {"xke", "ヶ"},
    {"wa", "わ"}, {"wi", "うぃ"}, {"we", "うぇ"}, {"wo", "を"}, {"wyi", "ゐ"}, {"wye", "ゑ"},
    {"va", "ヴぁ"}, {"vi", "ヴぃ"}, {"vu", "ヴ"}, {"ve", "ヴぇ"}, {"vo", "ヴぉ"},
};

// Compares the whole spelling, so "ky" finds nothing although "kya" is in the table.
const Syllable* Exact(std::string_view romaji) {
  for (const Syllable& s : kSyllables) {
    if (romaji == s.romaji) return &s;
  }
  return nullptr;
}

// Whether some longer spelling starts with these letters.
bool StartsLonger(std::string_view romaji) {
  for (const Syllable& s : kSyllables) {
    const std::string_view spelling = s.romaji;
    // The size test leaves out the spelling itself: "ka" is not longer than "ka", while "n" is the
    // start of "na".
    if (spelling.size() > romaji.size() && spelling.substr(0, romaji.size()) == romaji) return true;
  }
  return false;
}

// strchr also finds the terminating NUL, so '\0' would count as a vowel; Settle tests for it
// before asking about the second letter.
bool IsVowel(char c) { return std::strchr("aiueo", c) != nullptr; }

// The apostrophe is let in for the spelling "n'"; Type handles '-' by itself, so it never reaches
// pending_.
bool TakesPart(char c) { return (c >= 'a' && c <= 'z') || c == '\'' || c == '-'; }

}  // namespace

std::string KatakanaOf(std::string_view utf8) {
  std::string out(utf8);
  // Hiragana U+3041 to U+3096 are E3 81 81 to E3 82 96; katakana are 0x60 further on.
  for (size_t i = 0; i + 3 <= out.size(); ++i) {
    const auto b0 = static_cast<uint8_t>(out[i]);
    const auto b1 = static_cast<uint8_t>(out[i + 1]);
    const auto b2 = static_cast<uint8_t>(out[i + 2]);
    // No UTF-8 continuation byte is 0xE3, so a match is the first byte of a character; other bytes
    // are stepped over singly.
    if (b0 != 0xE3) continue;
    const uint32_t code = 0x3000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if ((b1 == 0x81 || b1 == 0x82) && code >= 0x3041 && code <= 0x3096) {
      const uint32_t kata = code + 0x60;
      // Both later bytes are built anew because adding 0x60 can carry into the middle one: み (E3
      // 81 BF) becomes ミ (E3 83 9F). The length stays the same, so the text is changed in place.
      out[i + 1] = static_cast<char>(0x80 | ((kata >> 6) & 0x3F));
      out[i + 2] = static_cast<char>(0x80 | (kata & 0x3F));
    }
    // With the loop's own step this passes the whole three-byte character, whether it was changed
    // or not.
    i += 2;
  }
  return out;
}

std::string KanaComposer::Out(std::string_view hiragana) const {
  // The table's few katakana, such as ヴ and ヵ, pass through unchanged in either script.
  return script == KanaScript::kKatakana ? KatakanaOf(hiragana) : std::string(hiragana);
}

// Turns what can be settled of the pending letters into text.
std::string KanaComposer::Settle() {
  // On return pending_ is empty or the start of a longer spelling. Every pass that does not leave
  // the loop removes one letter, so it ends: "kyk" gives out "k" and "y" and keeps "k".
  std::string out;
  while (!pending_.empty()) {
    const bool longer = StartsLonger(pending_);
    if (const Syllable* s = Exact(pending_); s != nullptr && !longer) {
      out += Out(s->kana);
      pending_.clear();
      break;
    }
    if (longer) break;  // wait for the next letter
    // No spelling goes on like this: settle the first letter and look at the rest again.
    const char first = pending_[0];
    const char second = pending_.size() > 1 ? pending_[1] : '\0';
    // "nk" gives ん and keeps "k". Before a vowel or y the n belongs to a syllable of its own, and
    // "nn" has already matched as a spelling above.
    if (first == 'n' && second != '\0' && !IsVowel(second) && second != 'y') {
      out += Out("ん");  // n before a consonant
      pending_.erase(0, 1);
    } else if (first != 'n' && first == second && !IsVowel(first) && first >= 'a' && first <= 'z') {
      // Only the first letter goes; the second starts the next syllable, so in "kitte" the "tt"
      // gives っ and the "t" left over makes て with the "e".
      out += Out("っ");  // a doubled consonant
      pending_.erase(0, 1);
    } else if (first == 't' && second == 'c') {
      // The "c" stays pending, and "ha" after it completes "cha".
      out += Out("っ");  // "tch", as in "matcha"
      pending_.erase(0, 1);
    } else {
      out += first;  // a letter that starts no kana
      pending_.erase(0, 1);
    }
  }
  return out;
}

std::string KanaComposer::Type(char typed) {
  if (!TakesPart(typed)) {
    // Pending letters go out ahead of the sign: "n" and then "1" gives "ん1".
    std::string out = Flush();
    out += typed;
    return out;
  }
  if (typed == '-') {
    std::string out = Flush();
    return out + "ー";
  }
  pending_ += typed;
  return Settle();
}

bool KanaComposer::TakeBack() {
  if (pending_.empty()) return false;
  // What is left is still the start of some spelling, as "k" is after "ky", so the next letter can
  // go on from it.
  pending_.pop_back();
  return true;
}

std::string KanaComposer::Flush() {
  std::string out;
  // Only a lone "n" is a kana by itself here; "ky" or "ny" comes out as letters.
  if (pending_ == "n") {
    out = Out("ん");
  } else {
    out = pending_;
  }
  pending_.clear();
  return out;
}

std::string KanaOfRomaji(std::string_view romaji, KanaScript script) {
  KanaComposer composer;
  composer.script = script;
  std::string out;
  for (char c : romaji) out += composer.Type(c);
  // The flush matters for a final n: "hon" gives ほ while typing and ん only here.
  return out + composer.Flush();
}

std::string SwitchKanaMode(bool kanaKey, bool& on, KanaComposer& kana) {
  if (kanaKey) {
    on = !on;
    kana.script = KanaScript::kHiragana;
  } else if (!on) {
    on = true;
    kana.script = KanaScript::kKatakana;
  } else {
    // Pending letters are kept over this switch and settle in the new script: "k", the switch to
    // katakana, then "a" gives カ.
    kana.script = kana.script == KanaScript::kKatakana ? KanaScript::kHiragana
                                                       : KanaScript::kKatakana;
  }
  return on ? std::string() : kana.Flush();
}

std::string TitleWithKana(const std::string& title, bool kanaOn, const KanaComposer& kana) {
  if (!kanaOn) return title;
  std::string shown = title + (kana.script == KanaScript::kKatakana ? " - カナ" : " - かな");
  if (!kana.Pending().empty()) shown += " [" + kana.Pending() + "]";
  return shown;
}

std::string KanaModeKey(KanaComposer& kana, const std::string& keyBytes) {
  // The order of the tests matters: TakeBack changes pending_, so it may run only once the key is
  // known to be Backspace. With nothing pending it returns false and the Backspace is passed on
  // below.
  if (keyBytes.size() == 1 && static_cast<uint8_t>(keyBytes[0]) == kKeyBackspace &&
      kana.TakeBack()) {
    return "";
  }
  return Cp932FromUtf8(kana.Flush()) + keyBytes;
}

std::string KanaModeText(KanaComposer& kana, std::string_view utf8) {
  std::string bytes;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
      // Everything from here on skips the conversion, ASCII included: "kaあka" gives か and then
      // "あka" as it stands.
      return bytes + Cp932FromUtf8(kana.Flush()) + Cp932FromUtf8(utf8.substr(i));
    }
    // Letters still pending at the end of the text are not flushed: "k" in one call and "a" in the
    // next give か.
    bytes += Cp932FromUtf8(kana.Type(utf8[i]));
  }
  return bytes;
}

}  // namespace velk
