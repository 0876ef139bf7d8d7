// The kana mode's romaji: what a player typing on any keyboard gets, and what the key queue
// receives for it (CP932 bytes, as from an input method).
#include "console/machine/kana_input.h"

#include <gtest/gtest.h>

#include <string>

#include "console/services/encoding.h"

namespace velk {
namespace {

struct Case {
  const char* typed;
  const char* kana;
};

TEST(KanaInput, RomajiBecomesHiragana) {
  const Case cases[] = {
      // vowels and the plain syllables of each row
      {"aiueo", "あいうえお"}, {"sakura", "さくら"}, {"kakikukeko", "かきくけこ"},
      {"gagigugego", "がぎぐげご"}, {"sasisuseso", "さしすせそ"}, {"zazizuzezo", "ざじずぜぞ"},
      {"tatituteto", "たちつてと"}, {"dadidudedo", "だぢづでど"}, {"naninuneno", "なにぬねの"},
      {"hahihuheho", "はひふへほ"}, {"babibubebo", "ばびぶべぼ"}, {"papipupepo", "ぱぴぷぺぽ"},
      {"mamimumemo", "まみむめも"}, {"yayuyo", "やゆよ"}, {"rarirurero", "らりるれろ"},
      {"wawo", "わを"},
      // Hepburn and the keyboard spellings alike
      {"shi", "し"}, {"si", "し"}, {"chi", "ち"}, {"ti", "ち"}, {"tsu", "つ"}, {"tu", "つ"},
      {"fu", "ふ"}, {"hu", "ふ"}, {"ji", "じ"}, {"zi", "じ"},
      // the contracted syllables
      {"kyo", "きょ"}, {"kyakyukyo", "きゃきゅきょ"}, {"sha", "しゃ"}, {"sya", "しゃ"},
      {"cho", "ちょ"}, {"tyo", "ちょ"}, {"ja", "じゃ"}, {"jya", "じゃ"}, {"zya", "じゃ"},
      {"nyu", "にゅ"}, {"hyaku", "ひゃく"}, {"ryokan", "りょかん"}, {"byo", "びょ"},
      {"pyu", "ぴゅ"}, {"myo", "みょ"}, {"gyu", "ぎゅ"}, {"fa", "ふぁ"}, {"thi", "てぃ"},
      // n: before a vowel a syllable of its own row, before a consonant and at the end ん
      {"kana", "かな"}, {"kanna", "かんあ"}, {"kan'i", "かんい"}, {"kanni", "かんい"},
      {"kanji", "かんじ"}, {"sanpo", "さんぽ"}, {"hon", "ほん"}, {"nn", "ん"}, {"n'", "ん"},
      {"konnichiha", "こんいちは"}, {"konnnichiha", "こんにちは"}, {"nyan", "にゃん"},
      // the small つ from a doubled consonant, and "tch"
      {"kitte", "きって"}, {"zasshi", "ざっし"}, {"matcha", "まっちゃ"}, {"kippu", "きっぷ"},
      {"motto", "もっと"},
      // the long mark
      {"ra-men", "らーめん"}, {"-", "ー"},
      // small kana with x and l
      {"xa", "ぁ"}, {"li", "ぃ"}, {"xu", "ぅ"}, {"le", "ぇ"}, {"xo", "ぉ"}, {"ltu", "っ"},
      {"xtsu", "っ"}, {"xya", "ゃ"}, {"lyu", "ゅ"}, {"xyo", "ょ"}, {"xwa", "ゎ"}, {"xka", "ヵ"},
      {"lke", "ヶ"},
      // letters that make no kana are typed as they are, and the rest goes on converting
      {"q", "q"}, {"qqa", "っくぁ"}, {"kk", "っk"}, {"k", "k"}, {"sh", "sh"}, {"bka", "bか"},
      {"vka", "vか"}, {"x", "x"}, {"l", "l"},
      // capitals, digits and signs end the pending syllable and are typed as they are
      {"Z", "Z"}, {"kaZ", "かZ"}, {"nZ", "んZ"}, {"k1", "k1"}, {"a b", "あ b"}, {"n.", "ん."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(KanaOfRomaji(c.typed), c.kana);
  }
}

TEST(KanaInput, KatakanaMode) {
  const Case cases[] = {
      {"sakura", "サクラ"}, {"ko-hi-", "コーヒー"}, {"kitte", "キッテ"}, {"xa", "ァ"},
      {"vu", "ヴ"}, {"kyo", "キョ"}, {"hon", "ホン"}, {"xka", "ヵ"}, {"qZ", "qZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(KanaOfRomaji(c.typed, KanaScript::kKatakana), c.kana);
  }
  EXPECT_EQ(KatakanaOf("あa漢ゖん"), "アa漢ヶン");
}

TEST(KanaInput, PendingLettersWaitAndBackspaceEditsThem) {
  KanaComposer composer;
  EXPECT_EQ(composer.Type('k'), "");
  EXPECT_EQ(composer.Pending(), "k");
  EXPECT_EQ(composer.Type('y'), "");
  EXPECT_EQ(composer.Pending(), "ky");
  EXPECT_TRUE(composer.TakeBack());  // "ky" -> "k": the y is taken back
  EXPECT_EQ(composer.Type('a'), "か");
  EXPECT_EQ(composer.Pending(), "");
  EXPECT_FALSE(composer.TakeBack());  // nothing pending: Backspace is the game's
  EXPECT_EQ(composer.Type('n'), "");
  EXPECT_EQ(composer.Flush(), "ん");
  EXPECT_EQ(composer.Type('s'), "");
  EXPECT_EQ(composer.Flush(), "s");
  EXPECT_EQ(composer.Pending(), "");
}

// The kana mode's part of the window's and the page's keys and text: each step is typed on
// the composer as it stands after the steps before it.
TEST(KanaInput, KeysAndTextOfTheDisplaysThroughTheMode) {
  const std::string backspace = "\x08";
  const std::string returnKey = "\r";
  struct Step {
    bool text;               // typed text, else a key that types no character
    std::string utf8;        // the text, or the key's bytes
    std::string typed;       // what it types, in UTF-8
    std::string pending;     // the romaji left pending after it
  };
  const Step steps[] = {
      {true, "sak", "さ", "k"},
      {false, backspace, "", ""},           // takes back the pending k
      {false, backspace, "\x08", ""},       // nothing pending: the game's Backspace
      {true, "ku", "く", ""},
      {true, "r", "", "r"},
      {false, returnKey, "r\r", ""},        // the pending r as it stands, then Return
      {true, "n", "", "n"},
      {true, "桜です", "ん桜です", ""},      // an input method's text: the n settles first
      {true, "ka漢a", "か漢a", ""},          // after the first non-ASCII all passes as it is
  };
  KanaComposer kana;
  for (const Step& step : steps) {
    const std::string bytes = step.text ? KanaModeText(kana, step.utf8)
                                        : KanaModeKey(kana, Cp932FromUtf8(step.utf8));
    EXPECT_EQ(bytes, Cp932FromUtf8(step.typed)) << step.utf8;
    EXPECT_EQ(kana.Pending(), step.pending) << step.utf8;
  }
}

TEST(KanaInput, EveryKanaHasCp932Bytes) {
  // What the key queue receives: the two bytes of each character, never "?".
  EXPECT_EQ(Cp932FromUtf8(KanaOfRomaji("sakura")), "\x82\xB3\x82\xAD\x82\xE7");
  for (const char* typed : {"aiueokakikukeko", "xaxixuxexoxyaxyuxyoxtuxwaxkaxke", "vavivuvevo",
                            "wyiwye-", "kyakyukyoshashushojajujo"}) {
    for (KanaScript script : {KanaScript::kHiragana, KanaScript::kKatakana}) {
      const std::string kana = KanaOfRomaji(typed, script);
      SCOPED_TRACE(kana);
      EXPECT_EQ(Cp932FromUtf8(kana).find('?'), std::string::npos);
      EXPECT_EQ(Utf8FromCp932(Cp932FromUtf8(kana)), kana);
    }
  }
}

}  // namespace
}  // namespace velk
