// The reading rules of a text file, in one place for the runner's open files and for the
// tools that walk a file the way a run would read it:
// - a line ends at a CR, and an LF directly after it (NUL bytes between them aside) is
//   part of the line end; a CR directly after an LF of the line is text;
// - NUL bytes are dropped, before a line and within it;
// - a number field starts after blanks and ends at a blank, comma or CR: blanks after it
//   are passed over, then one comma or one line end is taken with it;
// - a byte 0x1A ends the file for every read.
// The reader says when nothing is left; what that means (a fatal error, a report) is the
// caller's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/machine/line_scan.h"

namespace velk {

// Line numbers as a text editor counts them, for messages about a file: CR LF, a lone LF
// and a lone CR each end one line. The bytes are passed in order, in pieces of any size;
// a CR at the end of a piece waits for the next byte to tell whether it ends a line alone.
class EditorLines {
 public:
  void Pass(const char* bytes, size_t count);

  // The line of the byte that follows the bytes passed, given that byte (any value that is
  // no byte, such as -1, when none follows).
  uint64_t LineOfNext(int next) const { return 1 + ends_ + (last_ == '\r' && next != '\n'); }
  // The line of the last byte passed; 1 when none has been.
  uint64_t LineOfLast() const { return 1 + ends_ - (last_ == '\n'); }
  // How many bytes have been passed.
  uint64_t Passed() const { return passed_; }

  // Passes `count` bytes known to be text without a CR or an LF, then CR LF; `first` is
  // the first of them (the CR when there is no text).
  void PassTextAndLineEnd(int first, size_t count) {
    ends_ += 1 + (last_ == '\r' && first != '\n');
    last_ = '\n';
    passed_ += count;
  }
  // Passes `lines` such lines, `count` bytes in all, after a line end of CR LF.
  void PassCrLfLines(uint64_t lines, uint64_t count) {
    ends_ += lines;
    passed_ += count;
  }

 private:
  uint64_t passed_ = 0;
  uint64_t ends_ = 0;  // the line ends among the bytes passed, but for a CR at their end
  int last_ = -1;      // the last byte passed
};

// The room a reader reads a descriptor into, a window of the file. It is never zero-filled,
// as only the bytes read into it are looked at, and a reader done with it hands it on to
// the next one, so that a run opening file after file allocates one window, not one a file.
class ReadWindow {
 public:
  static constexpr size_t kSize = size_t{1} << 20;
  // The most one read takes into it: a piece small enough to be scanned while the
  // processor's cache still holds it from the copy.
  static constexpr size_t kReadChunk = size_t{256} << 10;

  ReadWindow() = default;
  ReadWindow(ReadWindow&& other) noexcept : bytes_(std::move(other.bytes_)) {}
  ReadWindow& operator=(ReadWindow&& other) noexcept;
  ~ReadWindow() { HandOn(); }

  // The window's kSize bytes, allocated or taken over at the first call.
  char* Bytes();

 private:
  void HandOn();
  std::unique_ptr<char[]> bytes_;
};

// A tool's look at the bytes of a file as the reader reads them, each read once while the
// processor's cache still holds it: what the tool learns of the whole file on the way, so
// that it need not read the file twice.
struct ReadLook {
  void (*see)(ReadLook& look, const char* bytes, size_t count) = nullptr;
  // Kept by `see`: the bytes seen so far hold an LF that follows no CR (see NoLoneLineFeeds).
  bool loneLineFeeds = true;
};

class LineReader {
 public:
  // Reads the descriptor a window at a time; the descriptor stays the caller's. A read
  // error stops the run with its error number.
  void ReadFrom(int fd);

  // Reads these bytes, which must stay where they are while the reader reads them.
  void ReadFrom(std::string_view bytes);

  // The next line into `line`, whose room is used again. False when no byte is left. A
  // line longer than `longest` bytes is read to its end without being held: `line` is then
  // empty, and LastLineLength tells how long it was.
  bool ReadLine(std::string& line, size_t longest = static_cast<size_t>(-1)) {
    if (ReadWholeLineInWindow(line, longest)) return true;
    return ReadLineSlowly(line, longest);
  }

  // Passes over the lines ahead shorter than `shortest` or longer than `longest` bytes, as
  // ReadLine would read them, for a reader to whom such a line means nothing: each is
  // decided where it lies in the window, without being held. It stops before any other
  // line, and where a line is not whole in the window, for ReadLine to read.
  void PassLinesOutside(size_t shortest, size_t longest);

  // The length of the last line read, held or not.
  size_t LastLineLength() const { return lastLength_; }

  // The next line a piece at a time, for a reader that uses each piece as it comes: each
  // call gives the next bytes of the line into `piece`, at most `most` (at least 1), and
  // `ended` once the line has ended with them. The first call of a line is false when no
  // byte is left.
  bool ReadLinePiece(std::string& piece, size_t most, bool& ended) {
    if (!inPiecedLine_ && ReadWholeLineInWindow(piece, most, true)) {
      ended = true;
      return true;
    }
    return ReadLinePieceSlowly(piece, most, ended);
  }

  // The next line where it lies in the window, for a reader done with it before the next
  // read: when it is whole there, at most `most` bytes and no line is being read a piece
  // at a time, `line` is its bytes, read as ReadLine would read it; else false, and nothing
  // is read.
  bool ReadWholeLineInPlace(std::string_view& line, size_t most) {
    if (inPiecedLine_) return false;
    const size_t cr = WholeLineEnd();
    if (cr == filled_ || cr - position_ > most) return false;
    line = std::string_view(data_ + position_, cr - position_);
    PassWholeLine(cr);
    return true;
  }
  // The bytes of the next number field into `field`; false when no byte is left after the
  // blanks. `endedLine`: the field's line end was taken with it, so the next read starts
  // on a new line.
  bool ReadField(std::string& field, bool& endedLine);

  // Whether no byte is left to read.
  bool AtEnd() { return Peek() == kEnd; }

  // Where the next read starts, and where the last one began (its first byte after the
  // NUL bytes or blanks before it), counted in bytes from the start of the file.
  uint64_t Offset() const { return windowStart_ + position_; }
  uint64_t LastStart() const { return lastStart_; }

  // For the tools, which must hold no line and no field whatever its length and say where
  // each read lay; the runner uses none of this.

  // What a read that keeps only the first bytes of a line tells of the whole line.
  struct LineExtent {
    uint64_t length = 0;     // its bytes, NUL bytes dropped, kept or not
    bool lineFeeds = false;  // it holds an LF
  };

  // The next line as ReadLine reads it, of which only the first `keep` bytes are kept in
  // `kept`. False when no byte is left.
  bool ReadLineKeeping(std::string& kept, size_t keep, LineExtent& extent) {
    if (ReadCrLfLineInWindow(kept, keep, extent)) return true;
    return ReadLineKeepingSlowly(kept, keep, extent);
  }

  // The next number field as ReadField reads it, of which only the first `keep` bytes are
  // kept in `kept`; `length` is the whole field's.
  bool ReadFieldKeeping(std::string& kept, size_t keep, uint64_t& length, bool& endedLine);

  // Up to `most` bytes from the position (and at most half a window), up to the next CR
  // or the end of the file, left for the next read: what a message quotes of the rest of
  // a line.
  void PeekLine(std::string& ahead, size_t most);

  // Counts the lines of the bytes as they are read, for the line queries below; switched
  // on before the first read. The count is made a piece at a time: when a window is left,
  // and when a query needs it.
  void CountLines() { countingLines_ = true; }

  // The line of the last read's first byte, of the next read's first byte (the one at the
  // position), and of the last byte read (1 before any).
  uint64_t LastStartLine() { return startLineOf_ == lastStart_ ? startLine_ : CountStartLine(); }
  uint64_t PositionLine();
  uint64_t LastByteLine();

  // The count as it stands, for counting on from it over bytes not read yet.
  const EditorLines& CountedLines() const { return lines_; }

  // Passes over the lines ahead that ReadLineKeeping would take whole at once, that are
  // empty or from `shortest` to `longest` bytes long with a first byte for which
  // `passable` (256 entries) holds, counting their lines: for a tool to which such a line
  // means nothing. It stops before any other line.
  void PassPlainLines(size_t shortest, size_t longest, const bool* passable) {
    // Most calls stand before a line that is none of them, which its first byte tells.
    if (position_ < filled_ && data_[position_] != '\r' &&
        !passable[static_cast<unsigned char>(data_[position_])]) {
      return;
    }
    PassPlainLinesAhead(shortest, longest, passable);
  }

  // For a caller that has found every LF of the bytes directly after a CR: then no line
  // holds one (the CR before it ends the line, and the LF goes with the line end), and the
  // quick read need not look for one.
  void NoLoneLineFeeds() { loneLineFeeds_ = false; }

  // Shows each read of the descriptor to `look`, which stays the caller's, as it is made.
  void LookAtReads(ReadLook* look) { look_ = look; }

 private:
  static constexpr int kEnd = -1;

  bool Refill();
  int Peek();
  void SkipNulBytes();
  bool ReadLineSlowly(std::string& line, size_t longest);
  size_t PassPlainBlocks(size_t shortest, size_t longest);
  bool PassLinesOneByOne(size_t shortest, size_t longest, size_t until);
  void PassPlainLinesAhead(size_t shortest, size_t longest, const bool* passable);
  bool PassPlainLinesOneByOne(size_t shortest, size_t longest, const bool* passable,
                              size_t until);
  size_t PassPlainLinesInBlocks(size_t shortest, size_t longest, const bool* passable);
  // Takes a line of PassPlainLines as read, with its line end, counting it.
  void PassPlainLine(unsigned char first, size_t length, size_t cr) {
    if (countingLines_) {
      startLine_ = lines_.LineOfNext(first);
      startLineOf_ = Offset();
      lines_.PassTextAndLineEnd(first, length + 2);
    }
    PassWholeLine(cr);
  }
  bool ReadLineKeepingSlowly(std::string& kept, size_t keep, LineExtent& extent);
  bool ReadLinePieceSlowly(std::string& piece, size_t most, bool& ended);
  bool ReadRestOfPiece(std::string& piece, size_t most);
  void CountTo(uint64_t offset) {
    if (countingLines_ && offset > lines_.Passed()) CountOn(offset);
  }
  void CountOn(uint64_t offset);
  uint64_t CountStartLine();

  // The index of the next CR, NUL or 0x1A in the window at or after the position, or
  // filled_. The mask of the block scanned last is kept, so that the lines of one block
  // take one scan between them and each byte is scanned once.
  size_t NextLineByte() {
    size_t from = position_;
    if (scanned_) {
      if (position_ < scanBase_) return scanMask_ != 0 ? scanBase_ + LowestBit(scanMask_) : filled_;
      const size_t into = position_ - scanBase_;
      if (into < kScanBlock) {
        const uint64_t ahead = scanMask_ & (~uint64_t{0} << into);
        if (ahead != 0) return scanBase_ + LowestBit(ahead);
        from = scanBase_ + kScanBlock;
      }
    }
    if (from >= filled_) return filled_;
    scanBase_ = scan_(data_, from, filled_, scanMask_);
    scanned_ = true;
    return scanMask_ != 0 ? scanBase_ + LowestBit(scanMask_) : filled_;
  }
  static size_t LowestBit(uint64_t mask) { return static_cast<size_t>(__builtin_ctzll(mask)); }
  static size_t HighestBit(uint64_t mask) {
    return 63 - static_cast<size_t>(__builtin_clzll(mask));
  }
  // After the window's bytes or its end change.
  void ForgetScan() { scanned_ = false; }

  // The common case, kept quick because a quest is mostly such lines: a whole line in the
  // window, ended by a CR that follows no LF, with no NUL or 0x1A before it and no NUL
  // after it. Its CR, or filled_ when the next line is no such line.
  size_t WholeLineEnd() {
    if (position_ >= filled_) return filled_;
    const size_t cr = NextLineByte();
    if (cr + 1 < filled_ && data_[cr] == '\r' && data_[cr + 1] != '\0' &&
        (cr == position_ || data_[cr - 1] != '\n')) {
      return cr;
    }
    return filled_;
  }

  // Takes the whole line ending at the CR as read.
  void PassWholeLine(size_t cr) {
    lastStart_ = Offset();
    lastLength_ = cr - position_;
    position_ = cr + 1;
    if (data_[position_] == '\n') ++position_;
  }

  // A line longer than `longest` is passed over, or with keepLonger left for the slow way.
  bool ReadWholeLineInWindow(std::string& line, size_t longest, bool keepLonger = false) {
    const size_t cr = WholeLineEnd();
    if (cr == filled_) return false;
    const size_t length = cr - position_;
    if (length <= longest) {
      line.assign(data_ + position_, length);
    } else if (keepLonger) {
      return false;
    } else {
      line.clear();
    }
    PassWholeLine(cr);
    return true;
  }

  // Whether the bytes from `from` up to `to` hold an LF, eight at a time: a line of the
  // tools' quick way is short, and a call of memchr would cost more than the search.
  bool HoldsLineFeed(size_t from, size_t to) const {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    for (; to - from >= 8; from += 8) {
      uint64_t eight;
      std::memcpy(&eight, data_ + from, sizeof eight);
      eight ^= '\n' * kOnes;
      if (((eight - kOnes) & ~eight & kHigh) != 0) return true;
    }
    for (; from < to; ++from) {
      if (data_[from] == '\n') return true;
    }
    return false;
  }

  // The tools' common case: a whole line as WholeLineEnd finds it, with no LF in its text
  // and an LF after its CR, so that it holds one line end as an editor counts them and the
  // count goes on over it without looking at its bytes again.
  bool ReadCrLfLineInWindow(std::string& kept, size_t keep, LineExtent& extent) {
    const size_t cr = WholeLineEnd();
    if (cr == filled_ || data_[cr + 1] != '\n' || (loneLineFeeds_ && HoldsLineFeed(position_, cr))) {
      return false;
    }
    const size_t length = cr - position_;
    // Sized, then copied into: the room stays, a line as long as the last is no change of
    // size at all, and the window's bytes never overlap the string's own.
    const size_t taken = std::min(length, keep);
    kept.resize(taken);
    std::memcpy(kept.data(), data_ + position_, taken);
    extent.length = length;
    extent.lineFeeds = false;
    if (countingLines_) {
      CountTo(Offset());
      startLine_ = lines_.LineOfNext(static_cast<unsigned char>(data_[position_]));
      startLineOf_ = Offset();
      lines_.PassTextAndLineEnd(static_cast<unsigned char>(data_[position_]), length + 2);
    }
    PassWholeLine(cr);
    return true;
  }

  int fd_ = -1;        // -1: the whole file is in the window
  ReadWindow window_;  // of a descriptor
  const char* data_ = nullptr;
  size_t position_ = 0;
  size_t filled_ = 0;
  uint64_t windowStart_ = 0;  // the bytes before the window
  uint64_t lastStart_ = 0;
  size_t lastLength_ = 0;
  bool atEnd_ = false;  // the real end, or a byte 0x1A, has been met
  // A line being read piece by piece: whether one is, and its last byte so far (a CR
  // directly after an LF of the line is text).
  bool inPiecedLine_ = false;
  bool piecedLineHasText_ = false;
  char piecedLineLast_ = 0;
  // The block the window was scanned to last: its start and the mask of its CR, NUL and
  // 0x1A bytes; no such byte lies between the position and its start.
  bool scanned_ = false;
  LineScan scan_ = ChosenLineScan();
  PlainScan plainScan_ = ChosenPlainScan();
  PlainPass plainPass_ = ChosenPlainPass();
  size_t scanBase_ = 0;
  uint64_t scanMask_ = 0;
  // The line count, when it is on: the bytes before lines_.Passed() are counted, and the
  // line of the last read's first byte is kept once the count has gone past it.
  bool countingLines_ = false;
  bool loneLineFeeds_ = true;  // an LF may stand other than directly after a CR
  ReadLook* look_ = nullptr;
  EditorLines lines_;
  uint64_t startLineOf_ = static_cast<uint64_t>(-1);  // the offset startLine_ is for
  uint64_t startLine_ = 1;
};

}  // namespace velk
