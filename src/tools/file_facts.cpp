#include "tools/file_facts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/services/encoding.h"

namespace velk::tools {
namespace {

constexpr size_t kPlainBlock = 64, kLongestSegment = size_t{64} << 10;

bool IsBlank(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0' || c == '\x1A';
}

// Whether the bytes read as UTF-8 with a character of three bytes or more, taken a piece at
// a time: a sequence may go on in the next piece.
class Utf8Look {
 public:
  static constexpr uint64_t kHighBits = 0x8080808080808080u;

  void Pass(std::string_view piece, uint64_t offset) {
    for (size_t i = 0; i < piece.size() && valid_; ++i) {
      // ASCII, the most of any quest, 32 then eight bytes at a time.
      uint64_t eight;
      while (continuations_ == 0 && i + 4 * sizeof eight <= piece.size()) {
        uint64_t four[4];
        std::memcpy(four, piece.data() + i, sizeof four);
        if (((four[0] | four[1] | four[2] | four[3]) & kHighBits) != 0) break;
        i += sizeof four;
      }
      while (continuations_ == 0 && i + sizeof eight <= piece.size() &&
             (std::memcpy(&eight, piece.data() + i, sizeof eight), (eight & kHighBits) == 0)) {
        i += sizeof eight;
      }
      if (i == piece.size()) break;
      const unsigned char byte = static_cast<unsigned char>(piece[i]);
      if (continuations_ > 0) {
        valid_ = (byte & 0xC0) == 0x80;
        --continuations_;
        continue;
      }
      if (byte < 0x80) continue;
      const size_t length = Utf8SequenceLength(byte);
      if (length == 0) {
        valid_ = false;
        break;
      }
      if (length >= 3) wide_ = true;
      if (!first_) first_ = offset + i;
      continuations_ = length - 1;
    }
  }
  // The bytes are no UTF-8, whatever follows: a Shift_JIS file is told apart at its first
  // bytes beyond ASCII, and the rest need not be looked at.
  bool Decided() const { return !valid_; }
  // No sequence goes on: ASCII bytes next change nothing of what is found.
  bool BetweenCharacters() const { return continuations_ == 0; }
  std::optional<uint64_t> FirstCharacter() const {
    if (!valid_ || continuations_ > 0 || !wide_) return std::nullopt;
    return first_;
  }

 private:
  bool valid_ = true;
  bool wide_ = false;
  size_t continuations_ = 0;  // the bytes the sequence being read still needs
  std::optional<uint64_t> first_;
};

}  // namespace

FileFacts ScanFile(const ByteSource& source, LineEndCount* ends) {
  FileFacts facts;
  Utf8Look look;
  uint64_t offset = 0;
  source.Scan(0, [&](std::string_view piece) {
    if (facts.markEnds) {
      for (char c : piece) {
        if (!IsBlank(c)) {
          facts.textAfterMark = true;
          return false;
        }
      }
      return true;
    }
    // The blocks of plain text, most of any quest, are looked at once for everything; the
    // bytes between them are passed to each look in turn, in segments that grow while no
    // block is plain.
    const void* mark = nullptr;
    size_t text = 0, segment = kPlainBlock;
    while (text < piece.size()) {
      size_t plain = 0;
      if (ends != nullptr && (look.Decided() || look.BetweenCharacters())) {
        plain = ends->PassPlainBlocks(piece.substr(text), look.Decided());
      }
      text += plain;
      if (plain > 0) segment = kPlainBlock;
      if (text == piece.size()) break;
      const std::string_view bytes = piece.substr(text, segment);
      mark = std::memchr(bytes.data(), '\x1A', bytes.size());
      const size_t before = mark != nullptr
                                ? static_cast<size_t>(static_cast<const char*>(mark) - bytes.data())
                                : bytes.size();
      if (!look.Decided()) look.Pass(bytes.substr(0, before), offset + text);
      if (ends != nullptr) ends->Pass(bytes.substr(0, before));
      text += before;
      if (mark != nullptr) break;
      segment = std::min(2 * segment, kLongestSegment);
    }
    for (size_t i = text; i > 0; --i) {
      if (!IsBlank(piece[i - 1])) {
        facts.blankFrom = offset + i;
        break;
      }
    }
    facts.readEnd = offset + text;
    offset += piece.size();
    if (mark == nullptr) return true;
    facts.markEnds = true;
    for (char c : piece.substr(text + 1)) {
      if (!IsBlank(c)) {
        facts.textAfterMark = true;
        return false;
      }
    }
    return true;
  });
  facts.utf8Start = look.FirstCharacter();
  return facts;
}

}  // namespace velk::tools
