#include "console/services/cp932_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "console/services/cp932_table.h"

namespace velk::cp932 {
namespace {

int LeadIndex(unsigned byte) {
  if (byte >= 0x81 && byte <= 0x9F) return static_cast<int>(byte - 0x81);
  if (byte >= 0xE0 && byte <= 0xFC) return static_cast<int>(byte - 0xE0 + 0x1F);
  return -1;
}

// One CP932 character at in: its code point and length; length 0 when it is cut short,
// -1 when it decodes to nothing.
int DecodeOne(const unsigned char* in, size_t left, uint32_t& cp) {
  const int lead = LeadIndex(in[0]);
  if (lead < 0) {
    cp = kSingle[in[0]];
    return cp == kNone ? -1 : 1;
  }
  if (left < 2) return 0;
  cp = kPairs[lead * 256 + in[1]];
  return cp == kNone ? -1 : 2;
}

// One UTF-8 character at in: its code point and length, as DecodeOne gives them.
int Utf8One(const unsigned char* in, size_t left, uint32_t& cp) {
  const unsigned first = in[0];
  int length;
  if (first < 0x80) {
    cp = first;
    return 1;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    cp = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    cp = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    cp = first & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= left) return 0;
    if ((in[i] & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (in[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no characters.
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return -1;
  return length;
}

int Utf8Bytes(uint32_t cp, unsigned char out[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
  out[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 3;
}

// The CP932 bytes of a code point: their count, 0 for a code point taken without a byte,
// -1 when it has no form.
int Cp932Bytes(uint32_t cp, unsigned char out[2]) {
  const uint32_t* end = kEncodedFrom + kEncodedCount;
  const uint32_t* found = std::lower_bound(kEncodedFrom, end, cp);
  if (found == end || *found != cp) return -1;
  const uint16_t bytes = kEncodedTo[found - kEncodedFrom];
  if (bytes == kNone) return 0;
  if (bytes < 0x100) {
    out[0] = static_cast<unsigned char>(bytes);
    return 1;
  }
  out[0] = static_cast<unsigned char>(bytes >> 8);
  out[1] = static_cast<unsigned char>(bytes & 0xFF);
  return 2;
}

}  // namespace

size_t Convert(Direction direction, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to write or reset
  while (*inLeft > 0) {
    const auto* from = reinterpret_cast<const unsigned char*>(*in);
    uint32_t cp = 0;
    int read;
    unsigned char bytes[4];
    int written = 0;
    if (direction == Direction::kFromCp932) {
      read = DecodeOne(from, *inLeft, cp);
      if (read > 0) written = Utf8Bytes(cp, bytes);
    } else {
      read = Utf8One(from, *inLeft, cp);
      if (read > 0) {
        written = Cp932Bytes(cp, bytes);
        if (written < 0) read = -1;
      }
    }
    if (read == 0) {
      errno = EINVAL;
      return static_cast<size_t>(-1);
    }
    if (read < 0) {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    if (static_cast<size_t>(written) > *outLeft) {
      errno = E2BIG;
      return static_cast<size_t>(-1);
    }
    std::copy(bytes, bytes + written, reinterpret_cast<unsigned char*>(*out));
    *out += written;
    *outLeft -= static_cast<size_t>(written);
    *in += read;
    *inLeft -= static_cast<size_t>(read);
  }
  return 0;
}

}  // namespace velk::cp932
