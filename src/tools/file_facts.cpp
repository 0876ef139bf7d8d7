/*
 * Gathers the facts of a file in one forward pass, from pieces that must come in file order.
 * FileLook::See shares the bytes before the first 0x1A between look_, which judges UTF-8, and
 * ends_, which counts lines; both carry their state from piece to piece. Facts puts the result
 * together after the last piece, and ScanFile drives the whole over a ByteSource.
 */
#include "tools/file_facts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/services/encoding.h"

namespace velk::tools {
namespace {

constexpr size_t kPlainBlock = 64, kLongestSegment = size_t{64} << 10;

// 0x1A counts as blank too, so a run of them after the first is not text after the mark.
bool IsBlank(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0' || c == '\x1A';
}

}  // namespace

// For E3 81 82, continuations_ goes 2, 1, 0; if the piece ends after 81, the 1 left over makes the
// next piece begin with a continuation byte.
void Utf8Look::Pass(std::string_view piece, uint64_t offset) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  for (size_t i = 0; i < piece.size() && valid_; ++i) {
    // ASCII, the most of any quest, 32 then eight bytes at a time.
    uint64_t eight;
    // Skipping is allowed only between characters: an ASCII byte inside a sequence has to reach
    // the check below and make the bytes invalid.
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
    // Tests whether a place is held, not its value, so a character at offset 0 counts.
    if (!first_) first_ = offset + i;
    continuations_ = length - 1;
  }
}

void FileLook::See(std::string_view piece) {
  if (done_) return;
  const uint64_t offset = offset_;
  offset_ += piece.size();
  // An earlier piece held the mark, so all that is still open is whether text follows it.
  if (facts_.markEnds) {
    for (char c : piece) {
      if (!IsBlank(c)) {
        facts_.textAfterMark = true;
        done_ = true;
        return;
      }
    }
    return;
  }
  // The blocks of plain text, most of any quest, are looked at once for everything; the
  // bytes between them are passed to each look in turn, in segments that grow while no
  // block is plain.
  const void* mark = nullptr;
  size_t text = 0, segment = kPlainBlock;
  while (text < piece.size()) {
    size_t plain = 0;
    // In the middle of a sequence no block may be skipped, as look_ would miss the byte that
    // breaks it.
    if (look_.Decided() || look_.BetweenCharacters()) {
      plain = ends_.PassPlainBlocks(piece.substr(text), look_.Decided());
    }
    text += plain;
    if (plain > 0) segment = kPlainBlock;
    if (text == piece.size()) break;
    const std::string_view bytes = piece.substr(text, segment);
    mark = std::memchr(bytes.data(), '\x1A', bytes.size());
    const size_t before = mark != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(mark) - bytes.data())
                              : bytes.size();
    size_t counted = 0;
    if (!look_.Decided()) {
      const bool hadFirst = look_.FirstSoFar().has_value();
      look_.Pass(bytes.substr(0, before), offset + text);
      // With offset 100, text 64 and the first character at 170, counted is 6: ends_ takes 6
      // bytes, gives the line, and takes the others below, so no byte is counted twice.
      if (!hadFirst && look_.FirstSoFar()) {
        // The line of the first character beyond ASCII: the line ends before it counted.
        counted = static_cast<size_t>(*look_.FirstSoFar() - (offset + text));
        ends_.Pass(bytes.substr(0, counted));
        utf8Line_ = ends_.NextByteLine();
      }
    }
    ends_.Pass(bytes.substr(counted, before - counted));
    text += before;
    if (mark != nullptr) break;
    // Doubles from 64, reaching 65536 after ten segments without a plain block.
    segment = std::min(2 * segment, kLongestSegment);
  }
  // For "ab\r\n" at offset 100 this gives 102. A piece of blanks alone leaves blankFrom where an
  // earlier piece put it.
  for (size_t i = text; i > 0; --i) {
    if (!IsBlank(piece[i - 1])) {
      facts_.blankFrom = offset + i;
      break;
    }
  }
  facts_.readEnd = offset + text;
  if (mark == nullptr) return;
  facts_.markEnds = true;
  for (char c : piece.substr(text + 1)) {
    if (!IsBlank(c)) {
      facts_.textAfterMark = true;
      done_ = true;
      return;
    }
  }
}

FileFacts FileLook::Facts() const {
  FileFacts facts = facts_;
  facts.utf8Start = look_.FirstCharacter();
  if (facts.utf8Start) facts.utf8Line = utf8Line_;
  return facts;
}

// Stopping early loses no line ends, since ends_ is given nothing from the mark onwards.
FileFacts ScanFile(const ByteSource& source, LineEndCount* ends) {
  FileLook look;
  source.Scan(0, [&](std::string_view piece) {
    look.See(piece);
    return !look.Done();
  });
  if (ends != nullptr) *ends = look.ends();
  return look.Facts();
}

}  // namespace velk::tools
