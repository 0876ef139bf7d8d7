// The browser build's CP932 converter (generated tables, iconv conventions) against the
// host's iconv, which every other build converts with: every single byte, every pair and
// every code point must convert alike, and so must the failures (what iconv gives, errno,
// what was consumed and written).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "console/services/cp932_codec.h"

namespace velk {
namespace {

struct Outcome {
  size_t result;
  int error;
  size_t consumed;
  std::string written;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "result " << static_cast<long>(o.result) << " errno " << o.error << " consumed "
     << o.consumed << " written";
  for (unsigned char c : o.written) os << ' ' << std::hex << static_cast<int>(c) << std::dec;
  return os;
}

template <typename Convert>
Outcome Converted(const std::string& input, size_t room, Convert convert) {
  char buffer[16] = {};
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* out = buffer;
  size_t outLeft = room;
  errno = 0;
  const size_t result = convert(&in, &inLeft, &out, &outLeft);
  return {result, result == static_cast<size_t>(-1) ? errno : 0, input.size() - inLeft,
          std::string(buffer, static_cast<size_t>(out - buffer))};
}

class Cp932Table : public ::testing::Test {
 protected:
  void SetUp() override {
    toCp932_ = iconv_open("CP932", "UTF-8");
    fromCp932_ = iconv_open("UTF-8", "CP932");
    ASSERT_NE(toCp932_, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(fromCp932_, reinterpret_cast<iconv_t>(-1));
  }
  void TearDown() override {
    iconv_close(toCp932_);
    iconv_close(fromCp932_);
  }

  // Both converters on the same input and room; the mismatches are counted and the first
  // few shown.
  void Expect(cp932::Direction direction, const std::string& input, size_t room = 16) {
    iconv_t cd = direction == cp932::Direction::kToCp932 ? toCp932_ : fromCp932_;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const Outcome host = Converted(input, room, [&](char** i, size_t* il, char** o, size_t* ol) {
      return iconv(cd, i, il, o, ol);
    });
    const Outcome table = Converted(input, room, [&](char** i, size_t* il, char** o, size_t* ol) {
      return cp932::Convert(direction, i, il, o, ol);
    });
    if (!(host == table) && ++mismatches_ <= 10) {
      std::string bytes;
      for (unsigned char c : input) bytes += " " + std::to_string(c);
      ADD_FAILURE() << "input bytes" << bytes << " room " << room << ": iconv " << host
                    << ", table " << table;
    }
  }

  iconv_t toCp932_{};
  iconv_t fromCp932_{};
  int mismatches_ = 0;
};

TEST_F(Cp932Table, DecodesEveryByteAndPairAsIconv) {
  for (unsigned first = 0; first < 256; ++first) {
    Expect(cp932::Direction::kFromCp932, std::string(1, static_cast<char>(first)));
    for (unsigned second = 0; second < 256; ++second) {
      Expect(cp932::Direction::kFromCp932,
             std::string{static_cast<char>(first), static_cast<char>(second)});
    }
  }
  EXPECT_EQ(mismatches_, 0);
}

TEST_F(Cp932Table, EncodesEveryCodePointAsIconv) {
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    if (cp < 0x80) {
      utf8 = std::string(1, static_cast<char>(cp));
    } else if (cp < 0x800) {
      utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
              static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    Expect(cp932::Direction::kToCp932, utf8);
  }
  EXPECT_EQ(mismatches_, 0);
}

// Texts of several characters, cut short, refused midway or given too little room: where
// each converter stops, and why.
TEST_F(Cp932Table, StopsWhereIconvStops) {
  struct Case {
    cp932::Direction direction;
    std::string input;
    size_t room;
  };
  const Case cases[] = {
      {cp932::Direction::kFromCp932, "a\x82\xA0z", 16},        // あ between two letters
      {cp932::Direction::kFromCp932, "ab\x82", 16},            // a lead byte at the end
      {cp932::Direction::kFromCp932, "a\x82\x20z", 16},        // a pair with no character
      {cp932::Direction::kFromCp932, "a\xA0z", 16},            // a single byte with none
      {cp932::Direction::kFromCp932, "a\x82\xA0z", 2},         // no room for the pair's 3 bytes
      {cp932::Direction::kToCp932, "a\xE3\x81\x82z", 16},      // あ
      {cp932::Direction::kToCp932, "a\xE3\x81", 16},           // cut short
      {cp932::Direction::kToCp932, "a\xF0\x9F\x98\x80z", 16},  // no CP932 form
      {cp932::Direction::kToCp932, "a\xC0\x80", 16},           // an overlong form
      {cp932::Direction::kToCp932, "a\xED\xA0\x80", 16},       // a surrogate
      {cp932::Direction::kToCp932, "a\xE3\x81\x82", 2},        // no room for the pair
  };
  for (const Case& c : cases) Expect(c.direction, c.input, c.room);
  EXPECT_EQ(mismatches_, 0);
}

}  // namespace
}  // namespace velk
