// Japanese text typed without an input method: romaji as typed on any keyboard turned into
// hiragana or katakana, as the displays' kana mode does it. Plain text in, UTF-8 kana out;
// a display converts what comes out to its CP932 bytes for the key queue.
#pragma once

#include <string>
#include <string_view>

namespace velk {

enum class KanaScript { kHiragana, kKatakana };

// Romaji typed one character at a time. A syllable becomes its kana as soon as it is
// complete; until then its letters are held back (Pending). Hepburn and the usual keyboard
// spellings: "shi"/"si", "chi"/"ti", "tsu"/"tu", "fu"/"hu", "ja"/"jya"/"zya", "kya", ...;
// "nn" or "n'" is ん, and so is n before a consonant; a doubled consonant ("kitte", "tch")
// gives the small っ; "x" or "l" before a vowel, "ya", "tu", "wa", "ka" or "ke" gives the
// small kana; "-" is the long mark ー. A lower-case letter that starts no syllable is typed
// as it is; capitals, digits and other signs end the pending syllable and are typed as they
// are (so that the battle's Z, X and C still work in kana mode).
class KanaComposer {
 public:
  // Takes one typed character (ASCII); gives the text it completes (kana, or characters
  // typed as they are), possibly empty.
  std::string Type(char typed);

  // Backspace: removes the last pending letter. False when nothing is pending, and then the
  // Backspace is the game's.
  bool TakeBack();

  // What is pending is typed as it stands: a lone "n" as ん, other letters as they are.
  std::string Flush();

  const std::string& Pending() const { return pending_; }

  KanaScript script = KanaScript::kHiragana;

 private:
  std::string Settle();
  std::string Out(std::string_view hiragana) const;

  std::string pending_;
};

// The kana mode's two keys, alike in every display: the kana key switches the mode on and
// off (hiragana when it comes on); the katakana key switches between hiragana and katakana,
// turning the mode on first. Gives what was pending when the mode goes off, to be typed as
// it stands.
std::string SwitchKanaMode(bool kanaKey, bool& on, KanaComposer& kana);

// What a key that types no character types in kana mode, alike in every display with keys
// of their own: Backspace takes back a pending romaji letter and types nothing; any other
// key types what is pending as it stands, then itself. keyBytes and the result are CP932.
std::string KanaModeKey(KanaComposer& kana, const std::string& keyBytes);

// What typed text (UTF-8) types in kana mode, as CP932: its ASCII characters go through
// the romaji conversion; from the first other character on (an input method's text) what
// is pending is typed as it stands, and the rest passes as it is.
std::string KanaModeText(KanaComposer& kana, std::string_view utf8);

// A title with the kana mode shown after it while it is on, alike in every display:
// "velk - かな", "velk - カナ", and the romaji not yet converted: "velk - かな [ky]".
std::string TitleWithKana(const std::string& title, bool kanaOn, const KanaComposer& kana);

// The whole romaji text typed and flushed: "sakura" gives "さくら".
std::string KanaOfRomaji(std::string_view romaji, KanaScript script = KanaScript::kHiragana);

// Hiragana turned into katakana; every other character as it is.
std::string KatakanaOf(std::string_view utf8);

}  // namespace velk
