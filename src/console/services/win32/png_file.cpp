// PNG pictures on Windows, where MinGW in Debian has no libpng: written here, the image
// data deflated in the fixed codes with the matches a screen has most (the same pixel
// again, the row above). The pictures are the same pixels as the native build's.
#include "console/services/png_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> made{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

// One chunk: its length, its type and data, and the CRC of both.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutWord(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutWord(out, Crc32(out.data() + start, out.size() - start));
}

// Bits into bytes as deflate packs them: the first bit in the lowest place.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t value, int count) {  // the value's low bits, lowest first
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  void PutCode(uint32_t code, int length) {  // a Huffman code, its highest bit first
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  void Flush() {
    if (filled_ > 0) out_.push_back(byte_);
    byte_ = 0;
    filled_ = 0;
  }

 private:
  void PutBit(uint32_t bit) {
    byte_ |= static_cast<uint8_t>(bit << filled_);
    if (++filled_ == 8) Flush();
  }
  std::vector<uint8_t>& out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

// A literal or a length's symbol in deflate's fixed Huffman codes.
void PutSymbol(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.PutCode(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.PutCode(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits.PutCode(symbol - 256, 7);
  } else {
    bits.PutCode(0xC0 + symbol - 280, 8);
  }
}

constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                 33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void PutMatch(BitWriter& bits, int length, int distance) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  PutSymbol(bits, 257 + code);
  bits.Put(static_cast<uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
  int place = 29;
  while (kDistanceBase[place] > distance) --place;
  bits.PutCode(static_cast<uint32_t>(place), 5);
  bits.Put(static_cast<uint32_t>(distance - kDistanceBase[place]), kDistanceExtra[place]);
}

// The rows, each after its filter byte (none), as a zlib stream of one block in deflate's
// fixed codes. The screen's pictures are runs of one colour and rows like the one above,
// so the only matches looked for are the pixel before and the row above.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& rgb, int width, int height) {
  std::vector<uint8_t> raw;
  const size_t row = static_cast<size_t>(width) * 3;
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(row * y),
               rgb.begin() + static_cast<long>(row * (y + 1)));
  }
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter bits(out);
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // in the fixed codes
  const int distances[] = {3, static_cast<int>(row + 1)};
  size_t at = 0;
  while (at < raw.size()) {
    int bestLength = 0, bestDistance = 0;
    for (int distance : distances) {
      if (at < static_cast<size_t>(distance)) continue;
      int length = 0;
      while (length < 258 && at + length < raw.size() &&
             raw[at + length] == raw[at + length - distance]) {
        ++length;
      }
      if (length > bestLength) {
        bestLength = length;
        bestDistance = distance;
      }
    }
    if (bestLength >= 3) {
      PutMatch(bits, bestLength, bestDistance);
      at += static_cast<size_t>(bestLength);
    } else {
      PutSymbol(bits, raw[at]);
      ++at;
    }
  }
  PutSymbol(bits, 256);  // the block's end
  bits.Flush();
  uint32_t a = 1, b = 0;  // Adler-32
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutWord(out, b << 16 | a);
  return out;
}

// Writes the file as a new one beside the name and then puts it in place, so that a picture
// never writes through whatever had the name.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::wstring target = win32::Wide(path);
  const std::wstring temporary = target + L".velk-new";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = win32::ErrnoOf(GetLastError());
    return false;
  }
  DWORD wrote = 0;
  const bool written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                                 nullptr) &&
                       wrote == bytes.size();
  const DWORD error = written ? 0 : GetLastError();
  CloseHandle(file);
  if (!written ||
      !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    errno = win32::ErrnoOf(written ? GetLastError() : error);
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& rgb, int width,
                  int height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutWord(header, static_cast<uint32_t>(width));
  PutWord(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Zlib(rgb, width, height));
  PutChunk(png, "IEND", {});
  return WriteNewFile(path, png);
}

}  // namespace velk
