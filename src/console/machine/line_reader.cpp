#include "console/machine/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/services/host_files.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

// The window of the last reader done with one, for the next reader to take.
thread_local std::unique_ptr<char[]> spareWindow;

// Adds bytes of a line or field to what a read keeps of it, and notes what the whole holds.
void TakeText(const char* bytes, size_t count, std::string& kept, size_t keep,
              LineReader::LineExtent& extent, char& lastText) {
  if (count == 0) return;
  if (kept.size() < keep) kept.append(bytes, std::min(count, keep - kept.size()));
  extent.length += count;
  if (!extent.lineFeeds) extent.lineFeeds = std::memchr(bytes, '\n', count) != nullptr;
  lastText = bytes[count - 1];
}

}  // namespace

ReadWindow& ReadWindow::operator=(ReadWindow&& other) noexcept {
  if (this != &other) {
    HandOn();
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

char* ReadWindow::Bytes() {
  if (!bytes_) {
    bytes_ = spareWindow ? std::move(spareWindow) : std::unique_ptr<char[]>(new char[kSize]);
  }
  return bytes_.get();
}

// At most one window waits to be taken over; any other is freed.
void ReadWindow::HandOn() {
  if (bytes_ && !spareWindow) spareWindow = std::move(bytes_);
  bytes_.reset();
}

void EditorLines::Pass(const char* bytes, size_t count) {
  if (count == 0) return;
  if (last_ == '\r' && bytes[0] != '\n') ++ends_;
  ends_ += static_cast<uint64_t>(std::count(bytes, bytes + count, '\n'));
  // A CR ends a line alone unless an LF follows; the one at the end waits for its byte.
  const char* const last = bytes + count - 1;
  for (const char* at = bytes; at < last;) {
    const void* found = std::memchr(at, '\r', static_cast<size_t>(last - at));
    if (found == nullptr) break;
    at = static_cast<const char*>(found) + 1;
    if (*at != '\n') ++ends_;
  }
  last_ = static_cast<unsigned char>(*last);
  passed_ += count;
}

void LineReader::ReadFrom(int fd) {
  *this = LineReader{};
  fd_ = fd;
}

void LineReader::ReadFrom(std::string_view bytes) {
  *this = LineReader{};
  data_ = bytes.data();
  filled_ = bytes.size();
}

bool LineReader::Refill() {
  if (atEnd_) return false;
  if (fd_ < 0) {
    atEnd_ = true;
    return false;
  }
  if (countingLines_) CountTo(Offset());  // the bytes before the position leave the window
  char* const window = window_.Bytes();
  // Bytes not read yet (a look ahead across the window's end) stay, at its front.
  const size_t unread = filled_ - position_;
  if (unread > 0) std::memmove(window, data_ + position_, unread);
  data_ = window;
  ssize_t got;
  do {
    got = read(fd_, window + unread, std::min(ReadWindow::kReadChunk, ReadWindow::kSize - unread));
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseFatal(ReadErrorNumber(errno));
  if (look_ != nullptr && got > 0) {
    look_->see(*look_, window + unread, static_cast<size_t>(got));
    loneLineFeeds_ = look_->loneLineFeeds;
  }
  windowStart_ += position_;
  position_ = 0;
  filled_ = unread + static_cast<size_t>(got);
  ForgetScan();
  if (got == 0) atEnd_ = true;
  return got > 0;
}

// The next byte, or kEnd at the end of the file or at a byte 0x1A, which ends the window
// there for good.
int LineReader::Peek() {
  if (position_ == filled_ && !Refill()) return kEnd;
  const unsigned char byte = static_cast<unsigned char>(data_[position_]);
  if (byte == 0x1A) {
    atEnd_ = true;
    filled_ = position_;
    ForgetScan();
    return kEnd;
  }
  return byte;
}

void LineReader::SkipNulBytes() {
  while (Peek() == 0) ++position_;
}

// The line rule byte by byte, for what the quick way leaves: the line is kept while it is
// no longer than `longest`, so that a longer one takes no more room than that.
bool LineReader::ReadLineSlowly(std::string& line, size_t longest) {
  LineExtent extent;
  if (!ReadLineKeeping(line, longest, extent)) return false;
  if (extent.length > longest) line.clear();
  lastLength_ = static_cast<size_t>(extent.length);
  return true;
}

bool LineReader::ReadLinePieceSlowly(std::string& piece, size_t most, bool& ended) {
  if (!inPiecedLine_) {
    SkipNulBytes();
    if (Peek() == kEnd) return false;
    lastStart_ = Offset();
    inPiecedLine_ = true;
    piecedLineHasText_ = false;
  }
  piece.clear();
  ended = ReadRestOfPiece(piece, most);
  if (ended) inPiecedLine_ = false;
  return true;
}

// Takes the line's bytes into the piece until it holds `most` of them (false: the line goes
// on) or the line ends (true).
bool LineReader::ReadRestOfPiece(std::string& piece, size_t most) {
  for (;;) {
    if (position_ == filled_ && !Refill()) return true;
    const size_t scan = NextLineByte();
    const size_t run = std::min(scan - position_, most - piece.size());
    if (run > 0) {
      piece.append(data_ + position_, run);
      position_ += run;
      piecedLineHasText_ = true;
      piecedLineLast_ = piece.back();
    }
    if (piece.size() == most) return false;
    if (position_ == filled_) continue;
    const char byte = data_[position_];
    if (byte == '\0') {
      ++position_;
    } else if (byte == '\x1A') {
      Peek();  // ends the file
      return true;
    } else if (piecedLineHasText_ && piecedLineLast_ == '\n') {
      piece.push_back('\r');  // a CR directly after an LF is text
      piecedLineLast_ = '\r';
      ++position_;
    } else {
      ++position_;
      SkipNulBytes();
      if (Peek() == '\n') ++position_;
      return true;
    }
  }
}

// Lines are passed a plain block at a time while they can be, and one by one where a
// block is not plain or may hold a line to stop before. The first line is decided alone:
// a pass that stops at once, before a command, then takes no block's masks.
void LineReader::PassLinesOutside(size_t shortest, size_t longest) {
  size_t until = position_ + 1;
  while (PassLinesOneByOne(shortest, longest, until)) until = PassPlainBlocks(shortest, longest);
}

// The plain blocks are passed by the scan's way (see line_scan.h); the reader finds the
// last line end passed and the line before it, once a pass.
size_t LineReader::PassPlainBlocks(size_t shortest, size_t longest) {
  const size_t start = position_;
  const size_t base = plainPass_(data_, start, filled_, shortest, longest);
  const char* const data = data_;
  // The start of the line that ends at the CR at `end`, the bytes before it passed: one
  // line's bytes are looked at again.
  const auto lineStartBefore = [&](size_t end) {
    while (end > start && data[end - 1] != '\r') --end;
    return end > start ? end + 1 : start;
  };
  // After the last CR of the blocks passed, but for one whose LF was not seen.
  size_t position = lineStartBefore(base);
  if (position == base + 1) position = lineStartBefore(base - 1);
  position_ = position;
  if (position != start) {
    const size_t lineStart = lineStartBefore(position - 2);
    lastStart_ = windowStart_ + lineStart;
    lastLength_ = position - 2 - lineStart;
  }
  // The lines up to the end of the block it stopped at are left to be passed one by one,
  // and the window's last bytes, shorter than a block.
  if (filled_ - base >= 2 * kScanBlock) return base + kScanBlock;
  return filled_;
}

// WholeLineEnd and PassWholeLine in one loop, with the window's state in locals (a store
// of a byte could otherwise be taken to change them) and the last start kept once. The
// line ends of a block are taken from its mask one bit after another: the next one is
// found without waiting for where the line before it ended. True when it has passed the
// lines up to `until` or beyond, short of the window's end, for the block pass to go on.
bool LineReader::PassLinesOneByOne(size_t shortest, size_t longest, size_t until) {
  const char* const data = data_;
  const size_t filled = filled_;
  size_t position = position_;
  size_t passedStart = filled;
  size_t passedLength = 0;
  size_t cr = position < filled ? NextLineByte() : filled;
  // The CR, NUL and 0x1A bytes of the block scanned last from cr on.
  uint64_t ahead = cr < filled ? scanMask_ & (~uint64_t{0} << (cr - scanBase_)) : 0;
  bool goOn = false;
  while (cr < filled) {
    // A line byte after the one at cr is at or after the next line's start: the line end
    // takes at most the byte after the CR, and only when that byte is an LF.
    if (!(cr + 1 < filled && data[cr] == '\r' && data[cr + 1] != '\0' &&
          (cr == position || data[cr - 1] != '\n'))) {
      break;
    }
    const size_t length = cr - position;
    if (length >= shortest && length <= longest) break;
    passedStart = position;
    passedLength = length;
    position = cr + 1 + (data[cr + 1] == '\n');
    if (position >= until) {
      goOn = position < filled;
      break;
    }
    ahead &= ahead - 1;
    if (ahead != 0) {
      cr = scanBase_ + LowestBit(ahead);
      continue;
    }
    position_ = position;
    if (position >= filled) break;
    cr = NextLineByte();
    if (cr < filled) ahead = scanMask_ & (~uint64_t{0} << (cr - scanBase_));
  }
  position_ = position;
  if (passedStart != filled) {
    lastStart_ = windowStart_ + passedStart;
    lastLength_ = passedLength;
  }
  return goOn;
}

// The lines one at a time as WholeLineEnd finds them, and the plain blocks' lines from
// their masks, where no line holds an LF or a NUL and each ends in CR LF.
void LineReader::PassPlainLinesAhead(size_t shortest, size_t longest, const bool* passable) {
  CountTo(Offset());
  size_t until = position_ + 1;
  while (PassPlainLinesOneByOne(shortest, longest, passable, until)) {
    until = PassPlainLinesInBlocks(shortest, longest, passable);
  }
}

// True when it has passed the lines up to `until` or beyond, short of the window's end.
bool LineReader::PassPlainLinesOneByOne(size_t shortest, size_t longest, const bool* passable,
                                        size_t until) {
  for (;;) {
    const size_t cr = WholeLineEnd();
    if (cr == filled_ || data_[cr + 1] != '\n') return false;
    const size_t length = cr - position_;
    const auto first = static_cast<unsigned char>(data_[position_]);
    if (length != 0 && !(length >= shortest && length <= longest && passable[first])) {
      return false;
    }
    if (loneLineFeeds_ && HoldsLineFeed(position_, cr)) return false;
    PassPlainLine(first, length, cr);
    if (position_ >= until) return position_ < filled_;
  }
}

// Blocks a few at a time from the next line's start, each batch's lines taken from the
// masks of its plain blocks up to the first line that is not plain or whose LF is not in
// them, and counted at once: the line before them, passed one by one, ended in CR LF.
// Where it left off for the line-by-line way to go on: at once before a line that is not
// plain, after a block that is not plain, or the window's end.
size_t LineReader::PassPlainLinesInBlocks(size_t shortest, size_t longest,
                                          const bool* passable) {
  constexpr size_t kBatch = 16;
  uint64_t masks[kBatch];
  const char* const data = data_;
  for (;;) {
    const size_t base = position_;
    if (filled_ - base < kScanBlock) return filled_;
    const size_t count = std::min(kBatch, (filled_ - base) / kScanBlock);
    const size_t plain = plainScan_(data + base, count, false, masks);
    size_t position = base;  // the next line's start
    size_t lastStart = base;
    uint64_t lines = 0;
    bool stop = false;
    for (size_t n = 0; n < plain && !stop; ++n) {
      for (uint64_t crs = masks[n]; crs != 0; crs &= crs - 1) {
        const size_t bit = LowestBit(crs);
        if (bit == 63 && n + 1 == plain) break;  // its LF is in the block after
        const size_t cr = base + n * kScanBlock + bit;
        const size_t length = cr - position;
        const auto first = static_cast<unsigned char>(data[position]);
        if (length != 0 && !(length >= shortest && length <= longest && passable[first])) {
          stop = true;
          break;
        }
        lastStart = position;
        position = cr + 2;
        ++lines;
      }
    }
    if (lines != 0) {
      if (countingLines_) {
        lines_.PassCrLfLines(lines - 1, lastStart - base);
        startLine_ = lines_.LineOfNext(static_cast<unsigned char>(data[lastStart]));
        startLineOf_ = windowStart_ + lastStart;
        lines_.PassCrLfLines(1, position - lastStart);
      }
      lastStart_ = windowStart_ + lastStart;
      lastLength_ = position - 2 - lastStart;
      position_ = position;
    }
    if (stop) return position_;
    if (plain < count) return std::min(base + (plain + 1) * kScanBlock, filled_);
    if (position_ == base) return filled_;  // a line longer than the blocks
  }
}

bool LineReader::ReadField(std::string& field, bool& endedLine) {
  uint64_t length;
  return ReadFieldKeeping(field, static_cast<size_t>(-1), length, endedLine);
}

// ReadLineSlowly's rule, with a bound on the bytes kept.
bool LineReader::ReadLineKeepingSlowly(std::string& kept, size_t keep, LineExtent& extent) {
  SkipNulBytes();
  if (Peek() == kEnd) return false;
  lastStart_ = Offset();
  kept.clear();
  extent = LineExtent{};
  char lastText = 0;
  for (;;) {
    if (position_ == filled_ && !Refill()) return true;
    const size_t scan = NextLineByte();
    TakeText(data_ + position_, scan - position_, kept, keep, extent, lastText);
    position_ = scan;
    if (scan == filled_) continue;
    const char byte = data_[scan];
    if (byte == '\0') {
      ++position_;
    } else if (byte == '\x1A') {
      Peek();  // ends the file
      return true;
    } else if (extent.length > 0 && lastText == '\n') {
      TakeText(data_ + scan, 1, kept, keep, extent, lastText);  // a CR directly after an LF
      ++position_;
    } else {
      ++position_;
      SkipNulBytes();
      if (Peek() == '\n') ++position_;
      return true;
    }
  }
}

// ReadField's rule, with a bound on the bytes kept.
bool LineReader::ReadFieldKeeping(std::string& kept, size_t keep, uint64_t& length,
                                  bool& endedLine) {
  while (Peek() == ' ') ++position_;
  if (Peek() == kEnd) return false;
  lastStart_ = Offset();
  kept.clear();
  LineExtent extent;
  char lastText = 0;
  int next;
  for (;;) {
    if (position_ == filled_ && !Refill()) {
      next = kEnd;
      break;
    }
    size_t scan = position_;
    while (scan < filled_) {
      const char byte = data_[scan];
      if (byte == ' ' || byte == ',' || byte == '\r' || byte == '\x1A') break;
      ++scan;
    }
    TakeText(data_ + position_, scan - position_, kept, keep, extent, lastText);
    position_ = scan;
    if (scan < filled_) {
      next = Peek();
      break;
    }
  }
  length = extent.length;
  if (next == ' ') {
    while (Peek() == ' ') ++position_;
    next = Peek();
  }
  endedLine = false;
  if (next == ',') {
    ++position_;
  } else if (next == '\r') {
    ++position_;
    if (Peek() == '\n') ++position_;
    endedLine = true;
  }
  return true;
}

void LineReader::PeekLine(std::string& ahead, size_t most) {
  // A descriptor's window is read on, keeping what is ahead, until it holds enough (a
  // look far ahead would leave no room to read into).
  most = std::min(most, ReadWindow::kSize / 2);
  while (fd_ >= 0 && filled_ - position_ < most && Refill()) {
  }
  const size_t stop = position_ + std::min(most, filled_ - position_);
  size_t end = position_;
  while (end < stop && data_[end] != '\r' && data_[end] != '\x1A') ++end;
  ahead.assign(data_ + position_, end - position_);
}

// Counts the window's bytes up to the offset, which is at most the position; on the way,
// notes the line of the last read's first byte, which may not stay in the window.
void LineReader::CountOn(uint64_t offset) {
  uint64_t from = lines_.Passed();
  if (lastStart_ >= from && lastStart_ < offset && startLineOf_ != lastStart_) {
    lines_.Pass(data_ + (from - windowStart_), static_cast<size_t>(lastStart_ - from));
    startLine_ = lines_.LineOfNext(static_cast<unsigned char>(data_[lastStart_ - windowStart_]));
    startLineOf_ = lastStart_;
    from = lastStart_;
  }
  lines_.Pass(data_ + (from - windowStart_), static_cast<size_t>(offset - from));
}

uint64_t LineReader::CountStartLine() {
  CountTo(lastStart_);
  const uint64_t at = lastStart_ - windowStart_;
  startLine_ = lines_.LineOfNext(at < filled_ ? static_cast<unsigned char>(data_[at]) : kEnd);
  startLineOf_ = lastStart_;
  return startLine_;
}

uint64_t LineReader::PositionLine() {
  CountTo(Offset());
  return lines_.LineOfNext(Peek());  // a 0x1A or the end of the file: no LF
}

uint64_t LineReader::LastByteLine() {
  CountTo(Offset());
  return lines_.LineOfLast();
}

}  // namespace velk
