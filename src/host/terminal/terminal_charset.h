// The terminal's character set, as the environment's locale names it: UTF-8, Shift_JIS or
// EUC-JP. What velk writes is converted to it, and the characters typed in it come to the
// console as their Shift_JIS (CP932) bytes. A locale in any other set cannot show Japanese.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velk::terminal {

enum class Charset : uint8_t { kUtf8, kShiftJis, kEucJp };

// The set a locale's codeset (nl_langinfo's CODESET) stands for; nothing for one that holds
// no Japanese (ANSI_X3.4-1968, ISO-8859-1, ...).
std::optional<Charset> CharsetOfCodeset(std::string_view codeset);

// The one line that says why the terminal cannot be used in a locale with this codeset.
std::string CharsetRefusal(std::string_view codeset);

// Converts UTF-8 glyphs and texts to the terminal's set. Each glyph is converted once.
class CharsetEncoder {
 public:
  explicit CharsetEncoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  Charset charset() const { return charset_; }

  // One character (the glyph of a cell) in the terminal's set; empty when the set has no
  // form for it.
  std::string Glyph(std::string_view utf8);

  // A text (the terminal's title): a character with no form in the set becomes "?".
  std::string Text(std::string_view utf8);

 private:
  Charset charset_;
  std::unordered_map<std::string, std::string> glyphs_;
};

// Typed input: how many bytes the character that starts with this byte takes in the set (0:
// the byte starts none), whether a byte goes on the character, and the character's CP932
// bytes ("?" for one that CP932 has no form for).
size_t TypedLength(Charset charset, uint8_t lead);
bool ContinuesTyped(Charset charset, uint8_t lead, uint8_t byte);
std::string Cp932FromTyped(Charset charset, std::string_view bytes);

}  // namespace velk::terminal
