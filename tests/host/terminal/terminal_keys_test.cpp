// The terminal's key decoding: what the console receives for the bytes a terminal sends.
#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace velk::terminal {
namespace {

// Feeds typed bytes one at a time to a KeyDecoder and compares the queued CP932 key bytes with
// what is expected. The decoder holds back an unfinished escape sequence or character until more
// bytes settle it, or until Flush gives it up as typed. Pending tells whether something is held in
// this way. Kana mode adds a second stage that gathers romaji letters, and Ctrl+C is reported
// through Feed's result instead of the queue.
std::vector<uint8_t> Decode(const std::string& typed, bool flush = false,
                            Charset charset = Charset::kUtf8) {
  // A new decoder for every call, so kana mode or a half-read sequence cannot leak from one case
  // into the next.
  KeyDecoder decoder(charset);
  std::deque<uint8_t> keys;
  // Feed returns false for Ctrl+C, so this helper only suits input without byte 0x03.
  for (char c : typed) EXPECT_TRUE(decoder.Feed(static_cast<uint8_t>(c), keys));
  // Without the flush, bytes still held back at the end of the input are missing from the result.
  if (flush) decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Case {
  const char* name;
  std::string typed;
  std::string keys;
};

TEST(TerminalKeys, DecodesTypedBytes) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x82"
  // followed directly by b would be read as one escape, not as two characters.
  const Case cases[] = {
      {"plain letters", "aZ1 ", "aZ1 "},
      {"Return", "\r", "\x0D"},
      {"Delete-style Backspace", "\x7F", "\x08"},
      {"Ctrl+H Backspace", "\x08", "\x08"},
      {"tab and other controls as typed", "\t\x01\x1A", "\t\x01\x1A"},
      {"up", "\x1B[A", "\x1E"},
      {"down", "\x1B[B", "\x1F"},
      {"right", "\x1B[C", "\x1C"},
      {"left", "\x1B[D", "\x1D"},
      {"application-mode arrows", "\x1BOA\x1BOD", "\x1E\x1D"},
      {"arrow with a modifier", "\x1B[1;5C", "\x1C"},
      {"keypad Enter", "\x1BOM", "\x0D"},
      {"other function keys are dropped", "\x1B[3~\x1B[15~x\x1BOP", "x"},
      {"Escape then a letter (Alt+x)", "\x1Bx", "\x1Bx"},
      {"Escape twice then an arrow", "\x1B\x1B[A", "\x1B\x1E"},
      {"a broken sequence keeps the byte after it", "\x1B[\r", "\x0D"},
      {"hiragana", "\xE3\x81\x82", "\x82\xA0"},                     // あ
      {"kanji", "\xE6\xBC\xA2", "\x8A\xBF"},                        // 漢
      {"half-width katakana is one byte", "\xEF\xBD\xB1", "\xB1"},  // ｱ
      {"fullwidth A", "\xEF\xBC\xA1", "\x82\x60"},                  // Ａ
      {"no Shift_JIS form", "\xC3\xA9", "?"},                       // é
      {"mixed",
       "a\xE3\x81\x82"
       "b",
       "a\x82\xA0"
       "b"},
      {"stray continuation byte", "\x80z", "?z"},
      {"invalid lead byte", "\xFFz", "?z"},
      {"character cut short", "\xE3\x81z", "?z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.typed), Bytes(c.keys)) << c.name;
  }
}

// A terminal in a Shift_JIS or EUC-JP locale sends the characters in its set; the console
// gets their CP932 bytes, and an escape sequence or a control key is read as in UTF-8.
TEST(TerminalKeys, DecodesTheLocalesSet) {
  struct SetCase {
    const char* name;
    Charset charset;
    std::string typed;
    std::string keys;
  };
  // Several Shift_JIS trail bytes are also ASCII codes: 0x95 0x5C is one kanji, and its second
  // byte must not come out as a typed backslash. In EUC-JP 0x8E starts a two-byte half-width
  // katakana and 0x8F a three-byte character. A lead byte followed by one that cannot complete it
  // gives "?", and the second byte is still read by itself, so a Return is not lost.
  const SetCase cases[] = {
      {"Shift_JIS hiragana", Charset::kShiftJis, "\x82\xA0", "\x82\xA0"},  // あ
      {"Shift_JIS trail bytes in the ASCII range", Charset::kShiftJis, "\x83\x40\x81\x5C\x95\x5C",
       "\x83\x40\x81\x5C\x95\x5C"},                                               // ァ ― 表
      {"Shift_JIS half-width katakana", Charset::kShiftJis, "\xB1z", "\xB1z"},    // ｱ
      {"Shift_JIS NEC circled one", Charset::kShiftJis, "\x87\x40", "\x87\x40"},  // ①
      {"Shift_JIS no character there", Charset::kShiftJis, "\x85\x40z", "?z"},
      {"Shift_JIS lead byte then a control", Charset::kShiftJis, "\x82\r", "?\r"},
      {"Shift_JIS byte that starts nothing", Charset::kShiftJis, "\x80\xFDz", "??z"},
      {"Shift_JIS arrow and Escape", Charset::kShiftJis, "\x1B[A\x1Bx", "\x1E\x1Bx"},
      {"EUC-JP hiragana", Charset::kEucJp, "\xA4\xA2", "\x82\xA0"},          // あ
      {"EUC-JP kanji", Charset::kEucJp, "\xB4\xC1", "\x8A\xBF"},             // 漢
      {"EUC-JP ambiguous circle", Charset::kEucJp, "\xA1\xFB", "\x81\x9B"},  // ○
      {"EUC-JP half-width katakana", Charset::kEucJp, "\x8E\xB1", "\xB1"},   // ｱ
      {"EUC-JP three bytes", Charset::kEucJp, "\x8F\xA2\xB7", "\x81\x60"},   // ～
      {"EUC-JP NEC circled one", Charset::kEucJp, "\xAD\xA1", "\x87\x40"},   // ①
      {"EUC-JP cut short", Charset::kEucJp, "\xA4z", "?z"},
      {"EUC-JP byte that starts nothing", Charset::kEucJp, "\xA0\xFFz", "??z"},
      {"EUC-JP backspace and Return", Charset::kEucJp, "a\x7F\r", "a\x08\x0D"},
  };
  for (const SetCase& c : cases) {
    // Flushed, so a character that was wrongly left open would show up as an extra "?".
    EXPECT_EQ(Decode(c.typed, true, c.charset), Bytes(c.keys)) << c.name;
  }
  // Half a character waits for the rest, as in UTF-8.
  KeyDecoder decoder(Charset::kEucJp);
  std::deque<uint8_t> keys;
  // 0x8F announces three bytes, so after 0xA2 the decoder still waits for the last one and queues
  // nothing.
  decoder.Feed(0x8F, keys);
  decoder.Feed(0xA2, keys);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(keys.empty());
}

// An ESC may be the Escape key or the start of a sequence, and only the lack of further bytes
// decides it. Flush then gives the held bytes as typed, but half a character turns into a single
// "?", since its bytes mean nothing alone.
TEST(TerminalKeys, FlushGivesWhatWasHeldBack) {
  const Case cases[] = {
      {"Escape alone", "\x1B", "\x1B"},   {"Escape and [ typed quickly", "\x1B[", "\x1B["},
      {"Escape and O", "\x1BO", "\x1BO"}, {"half a UTF-8 character", "\xE3\x81", "?"},
      {"nothing held", "a", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.typed, true), Bytes(c.keys)) << c.name;
  }
}

// Follows ESC [ 1 ; A byte by byte: the decoder stays pending until the final A, which queues the
// up arrow.
TEST(TerminalKeys, PendingWhileASequenceIsOpen) {
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  EXPECT_FALSE(decoder.Pending());
  for (uint8_t byte : {uint8_t{0x1B}, uint8_t{'['}, uint8_t{'1'}, uint8_t{';'}}) {
    decoder.Feed(byte, keys);
    EXPECT_TRUE(decoder.Pending());
  }
  decoder.Feed('A', keys);
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed(0xE3, keys);
  EXPECT_TRUE(decoder.Pending());
  // Only the arrow is queued; 0xE3 is the first of three bytes and has produced nothing yet.
  EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.end()), std::vector<uint8_t>{0x1E});
}

TEST(TerminalKeys, CtrlCIsReportedAndNotQueued) {
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  EXPECT_TRUE(decoder.Feed('a', keys));
  // A true result does not mean that a key was queued: this ESC is only held back.
  EXPECT_TRUE(decoder.Feed(0x1B, keys));
  EXPECT_FALSE(decoder.Feed(0x03, keys));
  EXPECT_FALSE(decoder.Pending());  // the half-typed sequence is dropped
  EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.end()), std::vector<uint8_t>{'a'});
}

// Ctrl+K turns hiragana input on or off, and Ctrl+L does so for katakana or switches between the
// two. Letters wait until they form a syllable: after k, y and DEL only k is left, so o completes
// ko. A lone n could still become na, so the arrow settles it as a kana before its own key is
// queued. Turning the mode off types the waiting letters as they are.
TEST(TerminalKeys, KanaModeWithCtrlKAndCtrlL) {
  const Case cases[] = {
      {"Ctrl+K, romaji, Return", "\x0Bsakura\r", "\x82\xB3\x82\xAD\x82\xE7\x0D"},  // さくら
      {"Ctrl+L: katakana", "\x0Ckitte", "\x83\x4C\x83\x62\x83\x65"},             // キッテ
      {"Ctrl+L in hiragana mode switches to katakana and back", "\x0B\x0Cka\x0Cka",
       "\x83\x4A\x82\xA9"},                                                    // カか
      {"DEL takes back a pending letter", "\x0Bky\x7Fo", "\x82\xB1"},             // こ
      {"Backspace with nothing pending is typed", "\x0Bka\x08", "\x82\xA9\x08"},
      {"an arrow converts the pending n first", "\x0Bn\x1B[A", "\x82\xF1\x1E"},  // ん up
      {"capitals and digits stay as they are", "\x0BZ1", "Z1"},
      {"UTF-8 from an input method passes", "\x0Bk\xE3\x81\x82", "k\x82\xA0"},
      {"Ctrl+K again: pending letters typed, then plain letters", "\x0Bs\x0Bka", "ska"},
      {"Ctrl+K on and off is never queued", "\x0B\x0B" "ab", "ab"},
      {"Ctrl+L on, Ctrl+K off", "\x0C\x0B" "ab", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.typed), Bytes(c.keys));
  }
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  decoder.Feed(0x0B, keys);
  decoder.Feed('k', keys);
  EXPECT_TRUE(decoder.KanaOn());
  // Two different waits: Kana().Pending() holds the romaji gathered so far, while the decoder's
  // own Pending() covers only unfinished sequences and characters.
  EXPECT_EQ(decoder.Kana().Pending(), "k");
  EXPECT_FALSE(decoder.Pending());  // pending romaji waits for no escape timeout
}

}  // namespace
}  // namespace velk::terminal
