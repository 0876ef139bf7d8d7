#include "console/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/host_files.h"
#include "console/run_end.h"

namespace velk {
namespace {

constexpr size_t kReadChunk = 1 << 20;

}  // namespace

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
  if (buffer_.empty()) {
    buffer_.resize(kReadChunk);
    data_ = buffer_.data();
  }
  ssize_t got;
  do {
    got = read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseFatal(ReadErrorNumber(errno));
  windowStart_ += filled_;
  position_ = 0;
  filled_ = static_cast<size_t>(got);
  nextCr_ = nextNul_ = nextEnd_ = kUnknown;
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
    nextCr_ = nextNul_ = nextEnd_ = kUnknown;
    return kEnd;
  }
  return byte;
}

void LineReader::SkipNulBytes() {
  while (Peek() == 0) ++position_;
}

// The line rule byte by byte, for what the quick way leaves. Past `longest` bytes the line
// is only counted, so that a line of any length takes no more room than that.
bool LineReader::ReadLineSlowly(std::string& line, size_t longest) {
  SkipNulBytes();
  if (Peek() == kEnd) return false;
  lastStart_ = Offset();
  line.clear();
  size_t length = 0;  // the line's bytes so far, held or not
  char last = 0;      // the last of them
  const auto take = [&](const char* bytes, size_t count) {
    length += count;
    if (length <= longest) {
      line.append(bytes, count);
    } else if (!line.empty()) {
      line.clear();
    }
    last = bytes[count - 1];
  };
  for (;;) {
    if (position_ == filled_ && !Refill()) break;
    // The bytes up to the next CR, NUL or 0x1A are text.
    const size_t scan = std::min({NextInWindow(nextCr_, '\r'), NextInWindow(nextNul_, '\0'),
                                  NextInWindow(nextEnd_, '\x1A')});
    if (scan > position_) take(data_ + position_, scan - position_);
    position_ = scan;
    if (scan == filled_) continue;
    const char byte = data_[scan];
    if (byte == '\0') {
      ++position_;
    } else if (byte == '\x1A') {
      Peek();  // ends the file
      break;
    } else if (length > 0 && last == '\n') {
      take("\r", 1);  // a CR directly after an LF is text
      ++position_;
    } else {
      ++position_;
      SkipNulBytes();
      if (Peek() == '\n') ++position_;
      break;
    }
  }
  lastLength_ = length;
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
    const size_t scan = std::min({NextInWindow(nextCr_, '\r'), NextInWindow(nextNul_, '\0'),
                                  NextInWindow(nextEnd_, '\x1A')});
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

bool LineReader::ReadField(std::string& field, bool& endedLine) {
  while (Peek() == ' ') ++position_;
  if (Peek() == kEnd) return false;
  lastStart_ = Offset();
  field.clear();
  int next;
  // The field's bytes are taken a window at a time, up to the blank, comma, CR or 0x1A
  // that ends it.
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
    field.append(data_ + position_, scan - position_);
    position_ = scan;
    if (scan < filled_) {
      next = Peek();
      break;
    }
  }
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

}  // namespace velk
