// The tools' reader cuts lines and number fields exactly as the console's file reading
// does: every sequence of reads gives the same texts, numbers and end of file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "console/machine/files.h"
#include "console/services/run_end.h"
#include "support/console_fixture.h"
#include "tools/text_reader.h"

namespace velk::tools {
namespace {

constexpr int kFile = 2;

std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) {
      out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string NumberResult(float value) {
  return "number " + std::to_string(std::bit_cast<uint32_t>(value));
}

std::string ConsoleRead(char kind) {
  try {
    if (kind == 'L') return "line [" + Shown(ReadLine(kFile)) + "]";
    return NumberResult(ReadNumberField(kFile));
  } catch (const FatalError& error) {
    return "fatal " + std::to_string(error.number);
  }
}

std::string ToolRead(TextReader& reader, char kind) {
  if (kind == 'L') {
    const std::string* line = reader.ReadLine();
    return line ? "line [" + Shown(*line) + "]" : "fatal 62";
  }
  std::optional<NumberField> field = reader.ReadNumberField();
  if (!field) return "fatal 62";
  if (field->tooLarge) return "fatal 6";
  return NumberResult(field->value);
}

class ReaderAgreementTest : public ConsoleTest {
 protected:
  // Runs every sequence of `length` reads (lines and number fields) over the bytes with
  // both readers and expects the same results.
  void ExpectAgreement(const std::string& bytes, int length) {
    const std::string path = dir_.Write("FILE.VLK", bytes);
    for (int pattern = 0; pattern < (1 << length); ++pattern) {
      std::string kinds;
      for (int i = 0; i < length; ++i) kinds += (pattern >> i) & 1 ? 'N' : 'L';
      OpenForReading(path, kFile);
      TextReader reader(bytes);
      for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string expected = ConsoleRead(kinds[i]);
        ASSERT_EQ(ToolRead(reader, kinds[i]), expected)
            << "bytes \"" << Shown(bytes) << "\", reads " << kinds << ", read " << i + 1;
      }
      CloseFile(kFile);
    }
  }

 private:
  ScratchDirectory dir_;
};

TEST_F(ReaderAgreementTest, LinesAndNumberFieldsAsTheConsoleReadsThem) {
  const std::vector<std::string> inputs = {
      std::string(),
      "A\r\nB\r\n",
      "last line without CR",
      "A\n\rB\r\nC",    // a CR right after an LF of the line is text
      std::string("A\n\0\rB\r\nC", 8),  // ... also with a NUL between them
      std::string("A\0\r\0\nB\0", 7),
      std::string("\0\0", 2),
      "\r\n\r\n\r",
      "\n\r\n\n",
      "A\x1A\r\nB\r\n",  // 0x1A ends the file
      "\x1A"
      "A\r\n",
      "A\r\x1A\nB",
      " 120 \r\nX\r\n",
      "5 abc\r\nX\r\n",
      "5,6\r\n7 , 8\r\n",
      "  \r\n5\r\n",
      "5 \rZ\r\n",
      "5 \r\n",
      std::string("5\0 \r\n\0", 6),
      "1E39\r\nA\r\n",  // too large: ERR=6, the field still consumed
      "-1e-50,x\r\n",   // an underflow is no error
      ",\r\n,,\r\n",
      "5.e3 7.\r\n.5E+2\r\n",
      "+ - . e5\r\n",
      "1 2 3 4 5 6",
      "  5  \n  6\r\n",
  };
  for (const std::string& input : inputs) ExpectAgreement(input, 6);
}

TEST(TextReaderTest, LineNumbersCountLineEndsAsAnEditorDoes) {
  // CR LF, a lone LF and a lone CR each end one line.
  TextReader reader("one\r\ntwo\nthree\rfour\r\n");
  EXPECT_EQ(reader.LineOf(0), 1);
  EXPECT_EQ(reader.LineOf(4), 1);  // the LF of the first CR LF
  EXPECT_EQ(reader.LineOf(5), 2);
  EXPECT_EQ(reader.LineOf(9), 3);
  EXPECT_EQ(reader.LineOf(15), 4);
  EXPECT_EQ(reader.LastLine(), 4);
  EXPECT_EQ(TextReader("").LastLine(), 1);
}

// Over a descriptor, a window at a time, the reader gives what it gives over the bytes:
// the same reads, the same lines for them, and the same line of any byte, asked before
// the reads have come to it or after.
TEST(TextReaderTest, ADescriptorReadsAsItsBytes) {
  const std::string window(1 << 20, 'w');
  const std::vector<std::string> inputs = {
      "one\r\ntwo\nthree\rfour\r\n",
      window + "\r\n5 6,7\r\nx\ny\r\n",
      window.substr(1) + "\r\n\n\r" + window + "\x1A\r\nafter",
      std::string(100, '\n') + "\r12 " + window + " 3\r\n",
  };
  ScratchDirectory dir;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& bytes = inputs[i];
    const int fd = open(dir.Write("FILE.TXT", bytes).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    TextReader fromFile(fd), fromBytes(bytes);
    const std::vector<uint64_t> offsets = {
        0, 1, 4, 5, 1 << 20, (1 << 20) + 1, (1 << 20) + 2, bytes.size() - 1, bytes.size()};
    for (uint64_t offset : offsets) {
      EXPECT_EQ(fromFile.LineOf(offset), fromBytes.LineOf(offset)) << i << " at " << offset;
    }
    EXPECT_EQ(fromFile.LastLine(), fromBytes.LastLine()) << i;
    for (int read = 0;; ++read) {
      const std::string at = "input " + std::to_string(i) + ", read " + std::to_string(read);
      if (read % 3 == 1) {
        std::optional<NumberField> a = fromFile.ReadNumberField(), b = fromBytes.ReadNumberField();
        ASSERT_EQ(a.has_value(), b.has_value()) << at;
        if (!a) break;
        EXPECT_EQ(a->text, b->text) << at;
        EXPECT_EQ(a->line, b->line) << at;
        EXPECT_EQ(a->restOnLine, b->restOnLine) << at;
        if (a->restOnLine) {
          EXPECT_EQ(fromFile.RestOfLine(), fromBytes.RestOfLine()) << at;
        }
      } else {
        const std::string *a = fromFile.ReadLine(), *b = fromBytes.ReadLine();
        ASSERT_EQ(a != nullptr, b != nullptr) << at;
        if (!a) break;
        EXPECT_EQ(*a, *b) << at;
        EXPECT_EQ(fromFile.LastLineLength(), fromBytes.LastLineLength()) << at;
        EXPECT_EQ(fromFile.LastLineHoldsLineFeed(), fromBytes.LastLineHoldsLineFeed()) << at;
      }
      EXPECT_EQ(fromFile.LastReadLine(), fromBytes.LastReadLine()) << at;
      EXPECT_EQ(fromFile.LastByteLine(), fromBytes.LastByteLine()) << at;
      EXPECT_EQ(fromFile.position(), fromBytes.position()) << at;
      for (uint64_t offset : offsets) {
        EXPECT_EQ(fromFile.LineOf(offset), fromBytes.LineOf(offset)) << at << " line of " << offset;
        EXPECT_EQ(fromFile.LineOf(offset), TextReader(bytes).LineOf(offset)) << at;
      }
      EXPECT_EQ(fromFile.LastLine(), fromBytes.LastLine()) << at;
    }
    EXPECT_EQ(fromFile.PositionLine(), fromBytes.PositionLine()) << i;
    close(fd);
  }
}

TEST(TextReaderTest, NumberFieldTellsWhatItTookAndWhatItLeft) {
  struct Case {
    std::string bytes;
    std::string field;
    size_t numberLength;
    bool restOnLine;
  };
  const std::vector<Case> cases = {
      {" 120 \r\nX", "120", 3, false},
      {"5 abc\r\n", "5", 1, true},
      {"5,abc\r\n", "5", 1, true},
      {"5abc\r\nX", "5abc", 1, false},
      {"abc\r\nX", "abc", 0, false},
      {"\r\nX", "", 0, false},
      {"7", "7", 1, false},
      {"7 ", "7", 1, false},
  };
  for (const Case& c : cases) {
    TextReader reader(c.bytes);
    std::optional<NumberField> field = reader.ReadNumberField();
    ASSERT_TRUE(field.has_value()) << c.bytes;
    EXPECT_EQ(field->text, c.field) << c.bytes;
    EXPECT_EQ(field->numberLength, c.numberLength) << c.bytes;
    EXPECT_EQ(field->restOnLine, c.restOnLine) << c.bytes;
  }
}

}  // namespace
}  // namespace velk::tools
