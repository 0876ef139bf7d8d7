// Text files under the file numbers 1 and 2: opening, closing, reading lines and number
// fields, writing lines. A file opened for writing is saved whole when it is closed, as
// console/services/save_file.h says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk {

constexpr int kFileNumbers = 2;

// Which symbolic links a file may be reached through: any, or (for a file that is written
// back, such as a character file) only one to a file in the link's folder (link_rule.h),
// except in a practice run, which writes nothing back.
enum class Links { kAny, kInTheirFolder };

// Opens the named file (Shift_JIS) for reading. When the exact name is not there, each
// part of the path is looked up without regard to the case of ASCII letters
// (FindExisting). Gives the name found on disk, read as Shift_JIS (Cp932OfHostName). A file
// that is written back (Links::kInTheirFolder) is held for this run first, outside a
// practice run; one that another run holds ends the run with status 2 and a line that
// says so.
std::string OpenForReading(const std::string& name, int number, Links links = Links::kAny);

// Opens the named file for writing: refuses a file that may not be written and a link that
// leads out of its folder (console/services/link_rule.h). What is written is held until CloseFile
// saves it whole.
void OpenForWriting(const std::string& name, int number);

// Closes the file; a number that is not open is passed over.
void CloseFile(int number);

// Closes every open file. A file open for writing that was not closed by CloseFile is
// dropped, and the old file stays as it was.
void CloseAllFiles();

// Closes every open file and forgets what a practice run saved: the files of a new run.
void ResetFiles();

// The file the run used last and has not closed since, or the one whose opening or saving
// just failed: for the line an error stop writes to standard error.
struct FileInUse {
  int number;
  std::string name;         // the host path: as found, or as it was looked for
  unsigned long long line;  // where its last read began, as an editor counts lines (0: none)
};
std::optional<FileInUse> RecentFile();

std::string ReadLine(int number);
// ReadLine into a text whose room is used again, for a reader of many lines. A line longer
// than `longest` bytes is read to its end without being held: false, and `line` is empty.
bool ReadLineInto(int number, std::string& line, size_t longest = static_cast<size_t>(-1));
// The next line where it lies in the file's read window, for a reader done with it before
// the file's next read: when it is whole there and at most `most` bytes, `line` is its
// bytes as ReadLineInto reads them; else false, nothing is read, and ReadLineInto or
// ReadLinePiece reads the line.
bool ReadLineInPlace(int number, std::string_view& line, size_t most = static_cast<size_t>(-1));
// The next line a piece of at most `most` bytes at a time, for a reader that uses each
// piece as it comes (a line of any length then takes no more room): `ended` once the line
// has ended with this piece. At the start of a line with no byte left: ERR=62.
void ReadLinePiece(int number, std::string& piece, size_t most, bool& ended);
// Passes over the next lines shorter than `shortest` or longer than `longest` bytes, as
// ReadLineInto would read them, for a reader to whom such lines mean nothing; the line
// after them is left for the next read.
void PassLinesOutside(int number, size_t shortest, size_t longest);
float ReadNumberField(int number);
// Where the last line or number field read from the file began (after the NUL bytes or
// blanks before it), in bytes from the start of the file.
unsigned long long LastReadStart(int number);
void WriteTextLine(int number, const std::string& text);
void WriteNumberLine(int number, float value);

}  // namespace velk
