// Turns the bytes a terminal sends for typed keys into the keys of the console: bytes as
// typed, the characters of the terminal's set (UTF-8, Shift_JIS or EUC-JP) as their
// Shift_JIS (CP932) bytes, the arrow keys as the console's cursor codes, Backspace as
// 0x08. Ctrl+C is reported, not queued. Ctrl+K switches the kana mode
// on and off, Ctrl+L between hiragana and katakana (and on): in it, romaji typed becomes
// kana (console/machine/kana_input.h), queued as its Shift_JIS bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "console/machine/key_codes.h"
#include "host/kit/kana_keys.h"
#include "host/terminal/terminal_charset.h"

namespace velk::terminal {

class KeyDecoder {
 public:
  explicit KeyDecoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  // Takes one byte from the terminal and appends the keys it completes. Returns false for
  // Ctrl+C (0x03), which is not queued.
  bool Feed(uint8_t byte, std::deque<uint8_t>& keys);

  // Whether bytes are held back until the rest of an escape sequence or of a character
  // comes.
  bool Pending() const { return state_ != State::kGround; }

  // Nothing more came: what is held back was typed as it stands (Escape alone is 0x1B;
  // an unfinished character is "?").
  void Flush(std::deque<uint8_t>& keys);

  // The kana mode: on or off, and the romaji typed and not yet converted.
  bool KanaOn() const { return kana_.On(); }
  const KanaComposer& Kana() const { return kana_.Composer(); }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kCharacter };
  void Ground(uint8_t byte, std::deque<uint8_t>& keys);
  void Finish(uint8_t final, std::deque<uint8_t>& keys);
  bool Kana(uint8_t byte, std::deque<uint8_t>& keys);

  Charset charset_;
  State state_ = State::kGround;
  std::string held_;   // the bytes of the sequence so far
  size_t needed_ = 0;  // the length of the character being read
  KanaKeys kana_;
};

}  // namespace velk::terminal
