// A command's UTF-8 output read in pieces: an unfinished sequence at the end of a read
// waits for the next, and the text converts as it would have whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "console/services/utf8_pieces.h"

namespace velk {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  size_t waiting;  // bytes left for the next read
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"nothing", "", 0},
      {"ASCII", "AB", 0},
      {"a two-byte lead alone", "A\xC3", 1},
      {"a whole two-byte character", "\xC3\xA9", 0},
      {"a three-byte lead alone", "\xE3", 1},
      {"two bytes of three", "A\xE3\x81", 2},
      {"a whole three-byte character", "\xE3\x81\x82", 0},
      {"three bytes of four", "\xF0\x9F\x98", 3},
      {"the last lead of four bytes, cut", "\xF4\x8F\xBF", 3},
      {"a whole four-byte character", "\xF0\x9F\x98\x80", 0},
      {"a character, then a lead", "\xE3\x81\x82\xE3", 1},
      {"a continuation byte alone", "\x80", 0},
      {"more continuation bytes than a lead takes", "\xC3\xA9\xA9", 0},
      {"a run of continuation bytes", "\xE3\x80\x80\x80\x80", 0},
      // Bytes that start no sequence become "?" on their own, whatever follows: they do not
      // wait for continuation bytes.
      {"0xC0", "A\xC0", 0},
      {"0xC1", "\xC1", 0},
      {"0xF5 and a continuation byte", "\xF5\x80", 0},
      {"0xF8 and two continuation bytes", "\xF8\x80\x80", 0},
      {"0xFF", "\xFF", 0},
  };
  return cases;
}

TEST(Utf8PiecesTest, AnUnfinishedSequenceWaitsForTheNextRead) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(CompleteUtf8Length(c.bytes), c.bytes.size() - c.waiting) << c.name;
  }
}

// Converts the bytes read `size` at a time as the shell's output writer does: what is
// complete at each read, then the rest once the command has finished.
std::string ConvertInReads(const std::string& bytes, size_t size) {
  std::string converted, pending;
  for (size_t at = 0; at < bytes.size(); at += size) {
    pending += bytes.substr(at, size);
    const size_t complete = CompleteUtf8Length(pending);
    converted += Cp932FromUtf8(std::string_view(pending).substr(0, complete));
    pending.erase(0, complete);
  }
  return converted + Cp932FromUtf8(pending);
}

TEST(Utf8PiecesTest, TextReadInPiecesConvertsAsItWouldWhole) {
  std::vector<std::string> texts = {"勇者の剣 sword \xE2\x80\x94 \xF0\x9F\x98\x80 end"};
  for (const Case& c : Cases()) {
    texts.push_back(c.bytes);
    texts.push_back(c.bytes + "\xE3\x81\x82" + c.bytes + "Z");
    texts.push_back("\xE3\x81" + c.bytes + "\x80\x80" + c.bytes);
  }
  for (const std::string& text : texts) {
    const std::string whole = Cp932FromUtf8(text);
    for (size_t size = 1; size <= text.size(); ++size) {
      EXPECT_EQ(ConvertInReads(text, size), whole) << "reads of " << size << " bytes";
    }
  }
}

}  // namespace
}  // namespace velk
