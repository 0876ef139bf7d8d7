// The conversions between the program's Shift_JIS and UTF-8, on every host the same: over
// the CP932 tables the build generates from glibc's iconv (console/services/cp932_codec.h),
// so that velk.exe and the page convert every character as velk does on Linux, and no run
// loads a converter at start.
#include "console/services/encoding.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/services/cp932_codec.h"

namespace velk {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr cp932::Direction kToCp932 = cp932::Direction::kToCp932;
constexpr cp932::Direction kFromCp932 = cp932::Direction::kFromCp932;

// Converts the whole input; false when any of it does not convert.
bool ConvertCp932(cp932::Direction direction, std::string_view in, std::string& out) {
  out.clear();
  char* inAt = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[64];
  while (inLeft > 0) {
    char* outAt = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = cp932::Convert(direction, &inAt, &inLeft, &outAt, &outLeft);
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char first = static_cast<unsigned char>(bytes[i]);
    const size_t length = Utf8SequenceLength(first);
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      // The second byte's range is narrower after these first bytes.
      unsigned char low = 0x80, high = 0xBF;
      if (k == 1 && first == 0xE0) low = 0xA0;
      if (k == 1 && first == 0xED) high = 0x9F;
      if (k == 1 && first == 0xF0) low = 0x90;
      if (k == 1 && first == 0xF4) high = 0x8F;
      if (next < low || next > high) return false;
    }
    i += length;
  }
  return true;
}

std::string Cp932FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // ASCII passes as it is; every other character is converted on its own so that one
  // without a CP932 form becomes "?" and the rest still converts.
  std::string piece;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    size_t length = Utf8SequenceLength(byte);
    // A sequence cut short by a byte that continues nothing is one "?", and that byte is
    // read again as the start of the next character.
    size_t present = 1;
    while (present < length && i + present < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + present]) & 0xC0) == 0x80) {
      ++present;
    }
    if (length == 0 || present < length) {
      out.push_back('?');
      i += present;
      continue;
    }
    if (ConvertCp932(kToCp932, utf8.substr(i, length), piece) && !piece.empty()) {
      out += piece;
    } else {
      out.push_back('?');
    }
    i += length;
  }
  return out;
}

bool Cp932FromUtf8Exactly(std::string_view utf8, std::string& cp932) {
  return ConvertCp932(kToCp932, utf8, cp932);
}

std::string Utf8FromCp932Character(unsigned char first, int second) {
  // Characters are decoded once and kept: the trace decodes every row of every frame.
  static std::unordered_map<unsigned, std::string> cache;
  unsigned key = second < 0 ? first : (first << 8 | static_cast<unsigned>(second) | 0x10000u);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  std::string decoded;
  bool ok;
  if (second < 0) {
    // These single bytes have no character of their own in the screen's table.
    if (first == 0x80 || first == 0xA0 || first >= 0xFD) {
      ok = false;
    } else {
      char byte = static_cast<char>(first);
      ok = ConvertCp932(kFromCp932, std::string_view(&byte, 1), decoded);
    }
  } else {
    char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
    ok = ConvertCp932(kFromCp932, std::string_view(pair, 2), decoded);
  }
  if (!ok || decoded.empty()) decoded = kReplacement;
  cache.emplace(key, decoded);
  return decoded;
}

std::string Utf8FromCp932(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  size_t i = 0;
  while (i < cp932.size()) {
    unsigned char byte = static_cast<unsigned char>(cp932[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
    } else if (IsLeadByte(byte) && i + 1 < cp932.size()) {
      out += Utf8FromCp932Character(byte, static_cast<unsigned char>(cp932[i + 1]));
      i += 2;
    } else {
      out += Utf8FromCp932Character(byte);
      ++i;
    }
  }
  return out;
}

}  // namespace velk
