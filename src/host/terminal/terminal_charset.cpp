/*
 * Maps a locale's codeset to one of three sets, converts outgoing UTF-8 to that set and turns
 * typed characters into CP932. Output goes through CharsetEncoder, whose Text works character by
 * character through Glyph and its cache. For input, TypedLength gives the length from the first
 * byte, ContinuesTyped tests a byte after it, and Cp932FromTyped converts the complete character,
 * by way of UTF-8 unless it is ASCII.
 */
#include "host/terminal/terminal_charset.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "host/terminal/terminal_charset_convert.h"

namespace velk::terminal {
namespace {

// The codesets glibc's locales name, upper case, by the set they are.
constexpr std::string_view kUtf8Names[] = {"UTF-8", "UTF8"};
constexpr std::string_view kShiftJisNames[] = {"SHIFT_JIS",  "SHIFT-JIS",     "SJIS",
                                               "CP932",      "WINDOWS-31J",   "MS_KANJI",
                                               "CSSHIFTJIS", "SHIFT_JISX0213"};
constexpr std::string_view kEucJpNames[] = {"EUC-JP", "EUCJP", "EUC-JP-MS", "EUC-JISX0213"};

template <size_t N>
bool Names(const std::string_view (&names)[N], const std::string& codeset) {
  return std::find(std::begin(names), std::end(names), codeset) != std::end(names);
}

}  // namespace

std::optional<Charset> CharsetOfCodeset(std::string_view codeset) {
  std::string upper(codeset);
  // toupper is undefined for negative values other than EOF, so a signed char goes through
  // unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (Names(kUtf8Names, upper)) return Charset::kUtf8;
  if (Names(kShiftJisNames, upper)) return Charset::kShiftJis;
  if (Names(kEucJpNames, upper)) return Charset::kEucJp;
  return std::nullopt;
}

std::string CharsetRefusal(std::string_view codeset) {
  return FormatText(_("velk: the terminal's locale (character set %s) cannot show Japanese; "
                      "use a UTF-8, Shift_JIS or EUC-JP locale (LANG=C.UTF-8, say), or "
                      "--display=window or --display=headless"),
                    std::string(codeset).c_str());
}

std::string CharsetEncoder::Glyph(std::string_view utf8) {
  if (charset_ == Charset::kUtf8) return std::string(utf8);
  const std::string key(utf8);
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  std::string converted;
  // A failure is cached as an empty string too, so a character without a form is tried just once.
  if (!Convert(charset_, true, utf8, converted)) converted.clear();
  glyphs_.emplace(key, converted);
  return converted;
}

std::string CharsetEncoder::Text(std::string_view utf8) {
  if (charset_ == Charset::kUtf8) return std::string(utf8);
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // At least 1, so that the loop advances even on a length of 0; at most the bytes left, for a
    // character cut off at the end.
    const size_t length =
        std::min(std::max<size_t>(Utf8SequenceLength(static_cast<unsigned char>(utf8[i])), 1),
                 utf8.size() - i);
    const std::string glyph = Glyph(utf8.substr(i, length));
    out += glyph.empty() ? "?" : glyph;
    i += length;
  }
  return out;
}

size_t TypedLength(Charset charset, uint8_t lead) {
  if (lead < 0x80) return 1;
  switch (charset) {
    case Charset::kUtf8:
      return Utf8SequenceLength(lead);
    case Charset::kShiftJis:
      if (IsLeadByte(lead)) return 2;
      return lead >= 0xA1 && lead <= 0xDF ? 1 : 0;  // half-width katakana
    case Charset::kEucJp:
      if (lead == 0x8F) return 3;  // JIS X 0212
      // 0x8E leads a half-width katakana: two bytes, like the JIS X 0208 pairs from 0xA1 up.
      return lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE) ? 2 : 0;
  }
  return 0;
}

bool ContinuesTyped(Charset charset, uint8_t lead, uint8_t byte) {
  switch (charset) {
    case Charset::kUtf8:
      return (byte & 0xC0) == 0x80;
    case Charset::kShiftJis:
      // Second bytes overlap ASCII, as 0x5C in 0x95 0x5C, so a byte can be judged only after its
      // lead; 0x7F is refused.
      return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    case Charset::kEucJp:
      return lead == 0x8E ? byte >= 0xA1 && byte <= 0xDF : byte >= 0xA1 && byte <= 0xFE;
  }
  return false;
}

std::string Cp932FromTyped(Charset charset, std::string_view bytes) {
  // ASCII passes through unconverted, whatever the set.
  if (bytes.size() == 1 && static_cast<uint8_t>(bytes[0]) < 0x80) return std::string(bytes);
  std::string utf8;
  if (charset == Charset::kUtf8) {
    utf8 = bytes;
  } else if (!Convert(charset, false, bytes, utf8)) {
    return "?";
  }
  return Cp932FromUtf8(utf8);
}

}  // namespace velk::terminal
