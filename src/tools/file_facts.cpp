#include "tools/file_facts.h"

#include <cstring>
#include <string_view>

#include "console/services/encoding.h"

namespace velk::tools {
namespace {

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
    const void* mark = std::memchr(piece.data(), '\x1A', piece.size());
    const size_t text = mark != nullptr
                            ? static_cast<size_t>(static_cast<const char*>(mark) - piece.data())
                            : piece.size();
    if (!look.Decided()) look.Pass(piece.substr(0, text), offset);
    if (ends != nullptr) ends->Pass(piece.substr(0, text));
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
