// Text files: the line-reading rule, the number-field rule and its number syntax, writing
// lines, and the error numbers of opening and writing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "console/machine/number_form.h"
#include "console/services/host_files.h"
#include "support/console_fixture.h"
#include "support/write_fault.h"

namespace velk {
namespace {

using namespace std::string_literals;

// One read from a file and what it must give: a line, a number, or the end of the file.
struct Line {
  std::string text;
};
struct Number {
  float value;
};
struct End {
  bool fieldFirst = false;  // try ReadNumberField before ReadLine (blanks are text to ReadLine)
};
using Read = std::variant<Line, Number, End>;

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<Read> reads;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

std::string CaseName(const ::testing::TestParamInfo<ReadCase>& param) { return param.param.name; }

class FileReadTest : public ConsoleTest, public ::testing::WithParamInterface<ReadCase> {
 protected:
  ScratchDirectory dir_;
};

// Every case runs its reads in order; after the last one, the file has nothing left.
TEST_P(FileReadTest, ReadsInOrder) {
  const ReadCase& c = GetParam();
  OpenForReading(dir_.Write("DATA.TXT", c.bytes), 1);
  int step = 0;
  for (const Read& read : c.reads) {
    ++step;
    if (const Line* line = std::get_if<Line>(&read)) {
      EXPECT_EQ(ReadLine(1), line->text) << "read " << step;
    } else if (const Number* number = std::get_if<Number>(&read)) {
      float got = ReadNumberField(1);
      EXPECT_EQ(got, number->value) << "read " << step;
      EXPECT_EQ(std::signbit(got), std::signbit(number->value)) << "read " << step;
    } else if (std::get<End>(read).fieldFirst) {
      EXPECT_FATAL(ReadNumberField(1), 62);
      EXPECT_FATAL(ReadLine(1), 62);
    } else {
      EXPECT_FATAL(ReadLine(1), 62);
      EXPECT_FATAL(ReadNumberField(1), 62);
    }
  }
}

std::vector<ReadCase> LineCases() {
  std::string allBytes;  // every byte value that is neither CR, NUL nor 0x1A
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 0x0D && byte != 0x1A) allBytes.push_back(static_cast<char>(byte));
  }
  return {
      {"CrLfLines", "abc\r\ndef\r\n", {Line{"abc"}, Line{"def"}, End{}}},
      {"LastLineWithoutCr", "abc\r\nlast", {Line{"abc"}, Line{"last"}, End{}}},
      {"CrAlone", "a\rb\r\n", {Line{"a"}, Line{"b"}, End{}}},
      {"CrAloneAtTheEnd", "a\r", {Line{"a"}, End{}}},
      {"EmptyLines", "\r\n\r\n\r", {Line{""}, Line{""}, Line{""}, End{}}},
      {"LfIsText", "a\nb\nc\n", {Line{"a\nb\nc\n"}, End{}}},
      {"CrAfterLfIsText", "a\n\rb\r\nc\r\n", {Line{"a\n\rb"}, Line{"c"}, End{}}},
      {"CrAfterLfThenCr", "\n\r\r\nx", {Line{"\n\r"}, Line{"x"}, End{}}},
      {"NulDropped", "a\0b\0\r\n"s, {Line{"ab"}, End{}}},
      {"NulBetweenLfAndCr", "a\n\0\rb\r\n"s, {Line{"a\n\rb"}, End{}}},
      {"NulBetweenCrAndLf", "a\r\0\nb\r\n"s, {Line{"a"}, Line{"b"}, End{}}},
      {"OnlyNuls", "\0\0\0"s, {End{}}},
      {"NulsAfterTheLastLine", "abc\r\n\0\0"s, {Line{"abc"}, End{}}},
      {"EmptyFile", "", {End{}}},
      {"EndMarkInALine", "ab\x1A" "cd\r\n", {Line{"ab"}, End{}}},
      {"EndMarkAfterALine", "ab\r\n\x1A" "cd\r\n", {Line{"ab"}, End{}}},
      {"EndMarkFirst", "\x1A" "abc\r\n", {End{}}},
      {"EndMarkAfterCr", "ab\r\x1A\n", {Line{"ab"}, End{}}},
      {"EveryOtherByteIsText", allBytes + "\r\n", {Line{allBytes}, End{}}},
      {"ShiftJisText", "\x83\x8f\x81\x5c\r\n", {Line{"\x83\x8f\x81\x5c"}, End{}}},
  };
}

INSTANTIATE_TEST_SUITE_P(ReadLineRule, FileReadTest, ::testing::ValuesIn(LineCases()),
                         CaseName);

std::vector<ReadCase> FieldCases() {
  return {
      {"WrittenNumberLine", " 120 \r\nnext\r\n", {Number{120}, Line{"next"}, End{}}},
      {"CommaSeparated", "1,2,3\r\n4\r\n", {Number{1}, Number{2}, Number{3}, Number{4}, End{}}},
      {"BlanksThenComma", "  1  ,  2\r\n", {Number{1}, Number{2}, End{}}},
      {"BlanksThenOtherByteStays", "1  x\r\n", {Number{1}, Line{"x"}, End{}}},
      {"BlanksThenCrWithoutLf", "1 \r5\r\n", {Number{1}, Number{5}, End{}}},
      {"CrWithoutLf", "1\r5", {Number{1}, Number{5}, End{}}},
      {"CrAtOnceIsEmpty", "\r\n7\r\n", {Number{0}, Number{7}, End{}}},
      {"CommaAtOnceIsEmpty", ",5", {Number{0}, Number{5}, End{}}},
      {"TwoFieldsOnALine", "3 4\r\n", {Number{3}, Number{4}, End{}}},
      {"OnlyBlanks", "    ", {End{true}}},
      {"LastFieldWithoutCr", "5", {Number{5}, End{}}},
      {"EndMarkEndsTheField", "5\x1A" "6\r\n", {Number{5}, End{}}},
      {"EndMarkAfterBlanks", "   \x1A" "6", {End{true}}},
      {"NulIsPartOfTheField", "1\0" "2\r\n"s, {Number{1}, End{}}},
      {"NulFirstIsNoNumber", "\0" "5\r\n"s, {Number{0}, End{}}},
      {"NulKeepsTheLfAfterCr", "1\r\0\n"s, {Number{1}, Line{"\n"}, End{}}},
      {"TabIsNoBlank", "\t5\r\n", {Number{0}, End{}}},
      {"LfInTheField", "5\n6\r\n", {Number{5}, End{}}},
      {"ThenALine", "5, text, more\r\n", {Number{5}, Line{" text, more"}, End{}}},
  };
}

INSTANTIATE_TEST_SUITE_P(ReadNumberFieldRule, FileReadTest, ::testing::ValuesIn(FieldCases()),
                         CaseName);

// Lines and line ends that straddle the reading window of the file.
std::vector<ReadCase> LongLineCases() {
  const size_t window = size_t{1} << 20;
  const std::string before(window - 1, 'x');
  const std::string big(3 * window + 17, 'y');
  return {
      {"CrLfAcrossTheWindow", before + "\r\nz\r\n", {Line{before}, Line{"z"}, End{}}},
      {"LfCrAcrossTheWindow", before + "\n\rz\r\n", {Line{before + "\n\rz"}, End{}}},
      {"LfNulCrAcrossTheWindow", before + "\n\0\rz\r\n"s, {Line{before + "\n\rz"}, End{}}},
      {"LinesOfSeveralWindows", big + "\r\n" + big, {Line{big}, Line{big}, End{}}},
      {"FieldOfSeveralWindows", big + "\r\n9\r\n", {Number{0}, Number{9}, End{}}},
  };
}

INSTANTIATE_TEST_SUITE_P(LongLines, FileReadTest, ::testing::ValuesIn(LongLineCases()),
                         CaseName);

// The number syntax of a field: the longest number at its start, to single precision.
struct SyntaxCase {
  std::string field;
  float value;
};

void PrintTo(const SyntaxCase& c, std::ostream* out) { *out << '"' << c.field.substr(0, 40) << '"'; }

class NumberSyntaxTest : public ConsoleTest, public ::testing::WithParamInterface<SyntaxCase> {
 protected:
  ScratchDirectory dir_;
};

TEST_P(NumberSyntaxTest, ReadsTheNumberAtTheStartOfTheField) {
  OpenForReading(dir_.Write("N.TXT", GetParam().field + "\r\n"), 1);
  float got = ReadNumberField(1);
  EXPECT_EQ(got, GetParam().value);
  EXPECT_EQ(std::signbit(got), std::signbit(GetParam().value));
  EXPECT_FATAL(ReadLine(1), 62);  // the whole line was taken
}

const std::string kZeros300(300, '0');

INSTANTIATE_TEST_SUITE_P(
    Forms, NumberSyntaxTest,
    ::testing::Values(SyntaxCase{"5.", 5}, SyntaxCase{"5.e3", 5000}, SyntaxCase{".5", 0.5f},
                      SyntaxCase{"+.5e-2", 0.005f}, SyntaxCase{"-.25", -0.25f},
                      SyntaxCase{"1e", 1}, SyntaxCase{"1e+", 1}, SyntaxCase{"1E-", 1},
                      SyntaxCase{"e5", 0}, SyntaxCase{"0x10", 0}, SyntaxCase{"inf", 0},
                      SyntaxCase{"nan", 0}, SyntaxCase{"-inf", 0}, SyntaxCase{"-", 0},
                      SyntaxCase{".", 0}, SyntaxCase{"-.e1", 0}, SyntaxCase{"+", 0},
                      SyntaxCase{"1.5E+07", 15000000}, SyntaxCase{"1E-08", 1e-8f},
                      SyntaxCase{"12abc", 12}, SyntaxCase{"1.2.3", 1.2f}, SyntaxCase{"--5", 0},
                      SyntaxCase{"+-5", 0}, SyntaxCase{"1e5e3", 1e5f}, SyntaxCase{"1d5", 1},
                      SyntaxCase{"00012", 12}, SyntaxCase{"-0", -0.0f}, SyntaxCase{"-0.0e5", -0.0f},
                      SyntaxCase{"+7", 7}, SyntaxCase{"٣", 0}, SyntaxCase{"1.5e+0003", 1500}));

// Correct rounding to single precision, ties to even, and the extremes of the range.
INSTANTIATE_TEST_SUITE_P(
    Rounding, NumberSyntaxTest,
    ::testing::Values(SyntaxCase{"0.1", 0.1f}, SyntaxCase{"16777217", 16777216.0f},
                      SyntaxCase{"16777219", 16777220.0f},
                      SyntaxCase{"16777217." + kZeros300 + "1", 16777218.0f},
                      SyntaxCase{"0.1" + kZeros300 + "1", 0.1f},
                      SyntaxCase{"0." + kZeros300 + "1e301", 1.0f},
                      SyntaxCase{"1" + std::string(38, '0'), 1e38f},
                      SyntaxCase{"3.4028235e38", FLT_MAX}, SyntaxCase{"-3.4028235E+38", -FLT_MAX},
                      SyntaxCase{"1e-45", std::numeric_limits<float>::denorm_min()},
                      SyntaxCase{"1e-46", 0}, SyntaxCase{"-1e-50", -0.0f},
                      SyntaxCase{"1e-99999999999", 0}, SyntaxCase{"1.17549435E-38", FLT_MIN},
                      // Just below the half-way point to 2^128, and just above half the
                      // smallest value.
                      SyntaxCase{"340282356779733661637539395458142568447", FLT_MAX},
                      SyntaxCase{"7.0064923216240854e-46", std::numeric_limits<float>::denorm_min()},
                      SyntaxCase{"7.0064923216240853e-46", 0}));

class NumberOverflowTest : public ConsoleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  ScratchDirectory dir_;
};

TEST_P(NumberOverflowTest, ANumberBeyondSinglePrecisionOverflows) {
  OpenForReading(dir_.Write("N.TXT", GetParam() + "\r\n"), 1);
  EXPECT_FATAL(ReadNumberField(1), 6);
}

INSTANTIATE_TEST_SUITE_P(Fields, NumberOverflowTest,
                         ::testing::Values("1e39", "-1e39", "3.4028236e38", "1e99999999999",
                                           // half-way to 2^128: ties to the even 2^128
                                           "340282356779733661637539395458142568448",
                                           "1" + std::string(250, '0'),
                                           "0." + kZeros300 + "1e340"));

class FileTest : public ConsoleTest {
 protected:
  ScratchDirectory dir_;
};

TEST_F(FileTest, WrittenNumbersReadBackAsTheirFormShows) {
  std::mt19937 random(2024);
  std::vector<float> values = {120.0f, -5.0f, 0.5f, 1.0f / 3.0f, 12345678.0f, 1e-8f, FLT_MAX,
                               -FLT_MAX, std::numeric_limits<float>::denorm_min(), 0x1p-11f};
  while (values.size() < 20000) {
    uint32_t bits = random();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  const std::string name = dir_ / "ROUND.TXT";
  OpenForWriting(name, 1);
  for (float value : values) WriteNumberLine(1, value);
  WriteTextLine(1, "after");
  CloseFile(1);
  OpenForReading(name, 1);
  for (float value : values) {
    const std::string form = NumberForm(value);
    const float shown = std::strtof(form.c_str(), nullptr);
    ASSERT_EQ(ReadNumberField(1), shown) << form;
  }
  EXPECT_EQ(ReadLine(1), "after");
}

// Random files made mostly of the bytes the rules treat specially.
std::string RandomFileBytes(std::mt19937& random, size_t size) {
  static const std::string special = "\r\n\r\n\0\x1A  ,,..++--eE0123456789"s;
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t pick = random() % 4;
    bytes.push_back(pick == 0 ? static_cast<char>(random() % 256)
                              : special[random() % special.size()]);
  }
  return bytes;
}

// The line-reading rule as written: NULs are not there, 0x1A ends the file, a CR ends a
// line unless an LF stands just before it in the line, and an LF right after it goes too.
std::vector<std::string> LinesOf(std::string bytes) {
  std::erase(bytes, '\0');
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    while (i < bytes.size() && !(bytes[i] == '\r' && !(line.size() > 0 && line.back() == '\n'))) {
      line.push_back(bytes[i++]);
    }
    if (i < bytes.size()) ++i;  // the CR
    if (i < bytes.size() && bytes[i] == '\n') ++i;
    lines.push_back(line);
  }
  return lines;
}

TEST_F(FileTest, RandomFilesReadAsTheLineRuleSays) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = RandomFileBytes(random, random() % 400);
    OpenForReading(dir_.Write("R.TXT", bytes), 1);
    for (const std::string& line : LinesOf(bytes)) ASSERT_EQ(ReadLine(1), line) << round;
    EXPECT_FATAL(ReadLine(1), 62);
    CloseFile(1);
  }
}

TEST_F(FileTest, AnyBytesEndOnlyAtTheEndOrInAnOverflow) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = RandomFileBytes(random, 2000);
    OpenForReading(dir_.Write("R.TXT", bytes), 1);
    int error = 0;
    for (size_t reads = 0; error == 0 && reads <= bytes.size() + 1; ++reads) {
      try {
        if (random() % 2) {
          ReadLine(1);
        } else {
          float value = ReadNumberField(1);
          ASSERT_TRUE(std::isfinite(value));
        }
      } catch (const FatalError& fatal) {
        error = fatal.number;
      }
    }
    EXPECT_TRUE(error == 62 || error == 6) << "round " << round << ": " << error;
    CloseFile(1);
  }
}

// A line too long for the memory left is the fatal error 7, not a crash. The reading runs
// in a child process whose address space is held to a little more than it uses already.
TEST_F(FileTest, ALineLongerThanTheMemoryLeftIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  const std::string name = dir_ / "LONG.TXT";
  {
    std::ofstream out(name, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 160; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (96u << 20);
    rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
    try {
      OpenForReading(name, 1);
      ReadLine(1);
      _exit(0);
    } catch (const FatalError& fatal) {
      _exit(fatal.number);
    } catch (...) {
      _exit(100);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(FileTest, WritesLinesWithCrLfAndNothingMore) {
  const std::string name = dir_ / "OUT.TXT";
  dir_.Write("OUT.TXT", "old contents that are longer\r\n");
  OpenForWriting(name, 2);
  WriteTextLine(2, "\x83\x8f\x83\x8b");
  WriteNumberLine(2, 120);
  WriteNumberLine(2, -0.5f);
  WriteTextLine(2, "");
  CloseFile(2);
  EXPECT_EQ(dir_.Read("OUT.TXT"), "\x83\x8f\x83\x8b\r\n 120 \r\n-.5 \r\n\r\n");
}

// A file read after a bigger one, in the room the bigger one was read into, and two files
// read in turns: each read gives the file's own bytes and ends where the file does.
TEST_F(FileTest, EachFileReadsItsOwnBytesOnly) {
  const std::string big((size_t{1} << 20) + 5, 'y');
  OpenForReading(dir_.Write("BIG.TXT", big + "\r\n" + big), 1);
  EXPECT_EQ(ReadLine(1), big);
  CloseFile(1);
  OpenForReading(dir_.Write("A.TXT", "a1\r\na2"), 1);
  OpenForReading(dir_.Write("B.TXT", "b1\r\n22"), 2);
  EXPECT_EQ(ReadLine(1), "a1");
  EXPECT_EQ(ReadLine(2), "b1");
  EXPECT_EQ(ReadLine(1), "a2");
  EXPECT_FATAL(ReadLine(1), 62);
  EXPECT_EQ(ReadNumberField(2), 22.0f);
  EXPECT_FATAL(ReadNumberField(2), 62);
}

TEST_F(FileTest, ClosingWhatIsNotOpenIsPassedOver) {
  CloseFile(1);
  CloseFile(2);
  CloseAllFiles();
}

TEST_F(FileTest, NamesAreFoundWhateverTheirAsciiCase) {
  std::filesystem::create_directory(dir_ / "Quests");
  dir_.Write("Quests/aBc.Vlk", "second\r\n");
  dir_.Write("Quests/Abc.vlk", "first\r\n");
  const std::string found = OpenForReading(dir_ / "QUESTS/ABC.VLK", 1);
  EXPECT_EQ(found, dir_ / "Quests/Abc.vlk");
  EXPECT_EQ(ReadLine(1), "first");
  EXPECT_EQ(OpenForReading(dir_ / "Quests/aBc.Vlk", 2), dir_ / "Quests/aBc.Vlk");  // exact first
}

// A part of a name is on disk as its UTF-8 form or as its Shift_JIS bytes, in any folder
// of the path; the name opened is given back as Shift_JIS, and that name opens the same
// file again, even where a UTF-8 name and Shift_JIS bytes read alike.
TEST_F(FileTest, NamesOnDiskInShiftJisBytesAreFoundAsTheRunNamesThem) {
  const std::string a = "\x83\x41", yuusha = "\x97\x45\x8E\xD2";  // ア, 勇者
  std::filesystem::create_directory(dir_ / "\xE5\x8B\x87\xE8\x80\x85");  // 勇者 in UTF-8
  dir_.Write("\xE5\x8B\x87\xE8\x80\x85/" + a + "b.txt", "mixed\r\n");
  std::filesystem::create_directory(dir_ / a);
  dir_.Write(a + "/Q.vlk", "in a Shift_JIS folder\r\n");
  dir_.Write(a + "x.txt", "Shift_JIS twin\r\n");
  dir_.Write("\xE3\x82\xA2x.txt", "UTF-8 twin\r\n");  // アx.txt in UTF-8
  const struct {
    std::string name, found, line, shown;  // shown: the host path of the error lines
  } cases[] = {
      {yuusha + "/" + a + "B.TXT", yuusha + "/" + a + "b.txt", "mixed",
       "勇者/アb.txt"},
      {a + "/q.VLK", a + "/Q.vlk", "in a Shift_JIS folder", "ア/Q.vlk"},
      {a + "x.txt", a + "x.txt", "UTF-8 twin", "アx.txt"},  // the UTF-8 form first
      {a + "X.TXT", a + "x.txt", "UTF-8 twin", "アx.txt"},  // the one the reading names
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string found = OpenForReading(dir_.path() + "/" + c.name, 1);
    EXPECT_EQ(found, dir_.path() + "/" + c.found);
    EXPECT_EQ(ReadLine(1), c.line);
    EXPECT_EQ(OpenForReading(found, 1), found);
    EXPECT_EQ(ReadLine(1), c.line) << "the name found names the same file";
    EXPECT_EQ(Utf8OfHostName(FindExisting(found)), dir_.path() + "/" + c.shown);
  }
  // Only the Shift_JIS twin is left: its bytes are found, and written back under them.
  std::filesystem::remove(dir_ / "\xE3\x82\xA2x.txt");
  const std::string found = OpenForReading(dir_.path() + "/" + a + "X.TXT", 1);
  EXPECT_EQ(ReadLine(1), "Shift_JIS twin");
  OpenForWriting(found, 2);
  WriteTextLine(2, "saved");
  CloseFile(2);
  EXPECT_EQ(dir_.Read(a + "x.txt"), "saved\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "\xE3\x82\xA2x.txt"));
}

TEST_F(FileTest, OpeningErrorsHaveTheirNumbers) {
  dir_.Write("PLAIN.TXT", "x\r\n");
  std::filesystem::create_directory(dir_ / "SUB");
  const struct {
    std::string name;
    int number;
  } cases[] = {
      {dir_ / "MISSING.TXT", 53},
      {dir_ / "NODIR/FILE.TXT", 76},
      {dir_ / "PLAIN.TXT/FILE.TXT", 76},
      {dir_ / "SUB", 75},
      {dir_ / "BAD*.TXT", 64},
      {dir_ / "BAD?.TXT", 64},
      {dir_ / "BAD\x01.TXT", 64},
      {dir_ / std::string(300, 'L'), 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FATAL(OpenForReading(c.name, 1), c.number);
  }
}

// Only a regular file is read, and a FIFO or a device is refused at once instead of
// blocking the run or never ending.
TEST_F(FileTest, WhatIsNoRegularFileCannotBeUsed) {
  ASSERT_EQ(mkfifo((dir_ / "FIFO.TXT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir_ / "ZERO.TXT");
  std::filesystem::create_symlink("/dev/null", dir_ / "NULL.TXT");
  std::filesystem::create_symlink(dir_.path(), dir_ / "FOLDER.TXT");
  for (const char* name : {"FIFO.TXT", "ZERO.TXT", "NULL.TXT", "FOLDER.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_FATAL(OpenForReading(dir_ / name, 1), 75);
  }
}

TEST_F(FileTest, AnUnreadableFileCannotBeReached) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string name = dir_.Write("SECRET.TXT", "x\r\n");
  chmod(name.c_str(), 0);
  EXPECT_FATAL(OpenForReading(name, 1), 75);
}

TEST_F(FileTest, AShiftJisNameThatHoldsAForbiddenByteAsItsTrailIsFine) {
  // 0x83 0x7C is one character; its second byte is no "|".
  const std::string name = dir_.path() + "/\x83\x7C.TXT";
  EXPECT_FATAL(OpenForReading(name, 1), 53);
}

TEST_F(FileTest, WriteErrorsHaveTheirNumbersAndKeepTheOldFile) {
  const struct {
    int errorNumber;
    int number;
  } cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EROFS, 70}, {EACCES, 70}, {EIO, 72}};
  dir_.Write("KEEP.TXT", "old\r\n");
  for (const auto& c : cases) {
    OpenForWriting(dir_ / "KEEP.TXT", 1);
    WriteTextLine(1, "new contents");
    writeFault = WriteFault{4, c.errorNumber};
    EXPECT_FATAL(CloseFile(1), c.number);
    writeFault = WriteFault{};
    EXPECT_EQ(dir_.Read("KEEP.TXT"), "old\r\n");
  }
  EXPECT_FATAL(OpenForWriting(dir_ / "NODIR/NEW.TXT", 1), 76);
  std::filesystem::create_directory(dir_ / "ADIR");
  EXPECT_FATAL(OpenForWriting(dir_ / "ADIR", 1), 75);
}

}  // namespace
}  // namespace velk
