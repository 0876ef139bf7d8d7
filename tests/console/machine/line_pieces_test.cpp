// Lines read without being held: a line over the length a reader wants is
// passed over and only counted, a line read a piece at a time gives the same
// bytes as the whole line, and a line read where it lies in the window is the
// whole line or is left for the next read. All must leave the file where the
// whole read leaves it. And a PRINT line printed piece by piece shows the
// screen that printing it whole shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "console/machine/files.h"
#include "console/machine/line_reader.h"
#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

using namespace std::string_literals;

constexpr size_t kWindow = size_t{1} << 20;

// Files whose lines meet every rule of the reading: CR LF, a lone CR, LF then
// CR as text, NUL bytes anywhere, the 0x1A end mark, a last line without CR,
// lines across the window.
std::vector<std::string> Files() {
  std::vector<std::string> files = {
      "abc\r\ndef\r\n",
      "a\rb\r\n",
      "a\n\rb\r\nc\r\n",
      "a\n\0\rb\r\n"s,
      "\0\0ab\0c\r\0\n\0d"s,
      "ab\x1A"
      "cd\r\n",
      "\r\n\r\n\rx",
      "\x82\xA0\x82\xA2\r\n\x82",
      std::string(kWindow - 1, 'x') + "\r\nz\r\n",
      std::string(kWindow - 1, 'x') + "\n\rz\r\n",
      std::string(kWindow, 'x') + "\n\0\rz\r\n"s,
      std::string(3 * kWindow + 17, 'y') + "\r\n" + std::string(kWindow + 3, 'w'),
  };
  std::mt19937 random(7);
  const char alphabet[] = {'a', '\r', '\n', '\0', '\x1A', '\x82'};
  for (int i = 0; i < 40; ++i) {
    std::string bytes;
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) bytes.push_back(alphabet[random() % (sizeof alphabet)]);
    files.push_back(bytes);
  }
  return files;
}

// The lines of the bytes as the whole reading gives them.
std::vector<std::string> WholeLines(const std::string& bytes) {
  LineReader reader;
  reader.ReadFrom(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

// A reader over the bytes: in memory, or from a file a window at a time.
class Reader {
 public:
  Reader(const std::string& bytes, bool fromFile) {
    if (!fromFile) {
      reader.ReadFrom(bytes);
      return;
    }
    fd_ = open(dir_.Write("DATA.TXT", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    reader.ReadFrom(fd_);
  }
  ~Reader() {
    if (fd_ >= 0) close(fd_);
  }
  LineReader reader;

 private:
  ScratchDirectory dir_;
  int fd_ = -1;
};

std::string Shown(const std::string& bytes) {
  return bytes.size() > 40 ? std::to_string(bytes.size()) + " bytes"
                           : ::testing::PrintToString(bytes);
}

TEST(LinePieces, ALineOverTheLengthWantedIsCountedNotHeld) {
  for (const std::string& bytes : Files()) {
    const std::vector<std::string> whole = WholeLines(bytes);
    for (size_t longest : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, kWindow, 2 * kWindow}) {
      for (bool fromFile : {false, true}) {
        SCOPED_TRACE(Shown(bytes) + ", longest " + std::to_string(longest) +
                     (fromFile ? ", from a file" : ""));
        Reader file(bytes, fromFile);
        LineReader& reader = file.reader;
        std::string line;
        for (const std::string& expected : whole) {
          ASSERT_TRUE(reader.ReadLine(line, longest));
          EXPECT_EQ(reader.LastLineLength(), expected.size());
          EXPECT_EQ(line, expected.size() <= longest ? expected : "");
        }
        EXPECT_FALSE(reader.ReadLine(line, longest)) << "nothing left";
      }
    }
  }
}

TEST(LinePieces, PiecesMakeTheWholeLine) {
  for (const std::string& bytes : Files()) {
    const std::vector<std::string> whole = WholeLines(bytes);
    for (size_t most : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, kWindow - 1, kWindow + 1}) {
      for (bool fromFile : {false, true}) {
        SCOPED_TRACE(Shown(bytes) + ", pieces of " + std::to_string(most) +
                     (fromFile ? ", from a file" : ""));
        Reader file(bytes, fromFile);
        LineReader& reader = file.reader;
        std::string piece;
        for (const std::string& expected : whole) {
          std::string line;
          bool ended = false;
          ASSERT_TRUE(reader.ReadLinePiece(piece, most, ended));
          for (;;) {
            EXPECT_LE(piece.size(), most);
            line += piece;
            if (ended) break;
            ASSERT_TRUE(reader.ReadLinePiece(piece, most, ended));
          }
          EXPECT_EQ(line, expected);
        }
        bool ended = false;
        EXPECT_FALSE(reader.ReadLinePiece(piece, most, ended)) << "nothing left";
      }
    }
  }
}

TEST(LinePieces, ALineReadInPlaceIsTheWholeLineOrNothingIsRead) {
  size_t inPlace = 0;
  for (const std::string& bytes : Files()) {
    const std::vector<std::string> whole = WholeLines(bytes);
    for (size_t most : {size_t{0}, size_t{1}, size_t{3}, kWindow, size_t(-1)}) {
      for (bool fromFile : {false, true}) {
        SCOPED_TRACE(Shown(bytes) + ", at most " + std::to_string(most) +
                     (fromFile ? ", from a file" : ""));
        Reader file(bytes, fromFile);
        LineReader& reader = file.reader;
        std::string line;
        for (const std::string& expected : whole) {
          std::string_view view;
          if (reader.ReadWholeLineInPlace(view, most)) {
            EXPECT_EQ(view, expected);
            EXPECT_LE(view.size(), most);
            EXPECT_EQ(reader.LastLineLength(), expected.size());
            ++inPlace;
            continue;
          }
          ASSERT_TRUE(reader.ReadLine(line)) << "the line is left for the next read";
          EXPECT_EQ(line, expected);
        }
        std::string_view view;
        EXPECT_FALSE(reader.ReadWholeLineInPlace(view, most)) << "nothing left";
        EXPECT_FALSE(reader.ReadLine(line)) << "nothing left";
      }
    }
  }
  EXPECT_GT(inPlace, 0u);
}

class PrintFileLineTest : public ConsoleTest {
 protected:
  // The text rows, cursor and colour of the screen.
  static std::string Screen() {
    std::string out;
    for (int row = 1; row <= kTextRows; ++row) {
      for (const TextCell& cell : console.text.cells[row - 1]) {
        out.push_back(static_cast<char>(cell.byte));
        out.push_back(static_cast<char>('0' + static_cast<int>(cell.kind)));
      }
      out += "\n";
    }
    return out + std::to_string(console.text.row) + "," + std::to_string(console.text.column);
  }

  ScratchDirectory dir_;
};

// Lines that put double-byte characters across every piece boundary and across
// the end of a row, a lone lead byte at the end, and control bytes.
TEST_F(PrintFileLineTest, PrintsAsTheWholeLineDoes) {
  const std::string kana = Cp932FromUtf8("あいうえおかきくけこ");
  const std::vector<std::string> lines = {
      "plain text",
      "a" + kana + "b" + kana,
      std::string(79, '-') + kana,
      kana + "\x82",
      "x\x07y\x1B"
      "z" +
          kana,
      std::string(200, 'q') + kana + std::string(3, '\x81'),
  };
  for (const std::string& line : lines) {
    Start("");
    PrintText("> ", false);
    PrintText(line, true);
    const std::string expected = Screen();
    // Pieces shorter than the line, and the PRINT command's, which takes it in place.
    for (size_t piece : {1, 2, 3, 4, 5, 6, 7, 8, 9, 64 * 1024}) {
      SCOPED_TRACE(::testing::PrintToString(line) + ", pieces of " + std::to_string(piece));
      Start("");
      OpenForReading(dir_.Write("LINE.TXT", line + "\r\nnext\r\n"), 2);
      PrintText("> ", false);
      PrintFileLine(2, piece);
      EXPECT_EQ(Screen(), expected);
      EXPECT_EQ(ReadLine(2), "next");
      CloseFile(2);
    }
  }
}

}  // namespace
}  // namespace velk
