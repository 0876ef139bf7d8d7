#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "console/encoding.h"
#include "console/host_files.h"
#include "console/number_form.h"
#include "console/run_end.h"

namespace velk {

WriteFault writeFault;

namespace {

constexpr size_t kReadChunk = 1 << 20;
constexpr int kEnd = -1;
constexpr size_t kUnknown = static_cast<size_t>(-1);

struct OpenFile {
  int fd = -1;
  bool writing = false;
  // Reading: a window of the file, and whether the end has been met (the real end, or a
  // byte 0x1A, which ends the file for every reading rule).
  std::vector<char> buffer;
  size_t position = 0;
  size_t filled = 0;
  bool atEnd = false;
  // Where the next CR, NUL and 0x1A stand in the window (filled: none), kept while they
  // lie ahead of the position, so that each byte is searched once for each of them.
  size_t nextCr = kUnknown;
  size_t nextNul = kUnknown;
  size_t nextEnd = kUnknown;
  // Writing: the new contents, the temporary file they go to, and the name they replace.
  std::string contents;
  std::string temporaryPath;
  std::string targetPath;
  mode_t mode = 0;
};

std::array<std::unique_ptr<OpenFile>, kFileNumbers + 1> files;

OpenFile& File(int number, bool writing) {
  if (number < 1 || number > kFileNumbers || !files[number] || files[number]->writing != writing) {
    RaiseFatal(5);
  }
  return *files[number];
}

bool Refill(OpenFile& file) {
  if (file.atEnd) return false;
  if (file.buffer.empty()) file.buffer.resize(kReadChunk);
  ssize_t got;
  do {
    got = read(file.fd, file.buffer.data(), file.buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseFatal(ReadErrorNumber(errno));
  file.position = 0;
  file.filled = static_cast<size_t>(got);
  file.nextCr = file.nextNul = file.nextEnd = kUnknown;
  if (got == 0) file.atEnd = true;
  return got > 0;
}

// The next byte, or kEnd at the end of the file or at a byte 0x1A.
int Peek(OpenFile& file) {
  if (file.position == file.filled && !Refill(file)) return kEnd;
  unsigned char byte = static_cast<unsigned char>(file.buffer[file.position]);
  if (byte == 0x1A) {
    file.atEnd = true;
    file.position = file.filled = 0;
    return kEnd;
  }
  return byte;
}

void Advance(OpenFile& file) { ++file.position; }

// The index of the next such byte in the window at or after the position, or filled.
size_t NextInWindow(OpenFile& file, size_t& cached, char byte) {
  if (cached == kUnknown || cached < file.position) {
    const char* data = file.buffer.data();
    const void* found = std::memchr(data + file.position, byte, file.filled - file.position);
    cached = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data)
                              : file.filled;
  }
  return cached;
}

void SkipNulBytes(OpenFile& file) {
  while (Peek(file) == 0) Advance(file);
}

void CloseDescriptor(OpenFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

// Drops a file open for writing: the new contents never replace the old file.
void Abandon(OpenFile& file) {
  CloseDescriptor(file);
  if (!file.temporaryPath.empty()) unlink(file.temporaryPath.c_str());
  file.temporaryPath.clear();
}

[[noreturn]] void FailWrite(int number, int errorNumber) {
  Abandon(*files[number]);
  files[number].reset();
  RaiseFatal(WriteErrorNumber(errorNumber));
}

// Writes everything, honouring the fault that tests may set up.
bool WriteAll(int fd, const std::string& data, int& errorNumber) {
  size_t done = 0;
  while (done < data.size()) {
    size_t piece = data.size() - done;
    if (writeFault.failAfterBytes >= 0) {
      if (writeFault.failAfterBytes == 0) {
        errorNumber = writeFault.errorNumber;
        writeFault = WriteFault{};
        return false;
      }
      piece = std::min(piece, static_cast<size_t>(writeFault.failAfterBytes));
    }
    ssize_t wrote = write(fd, data.data() + done, piece);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    if (writeFault.failAfterBytes > 0) writeFault.failAfterBytes -= wrote;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where a name that is a symbolic link really points, so that the link stays a link.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(PATH_MAX + 1);
    ssize_t length = readlink(current.c_str(), target.data(), PATH_MAX);
    if (length < 0) return current;
    std::string next(target.data(), static_cast<size_t>(length));
    current = next[0] == '/' ? next : DirectoryOf(current) + "/" + next;
  }
  RaiseFatal(75);
}

}  // namespace

std::string OpenForReading(const std::string& name, int number) {
  CheckFileName(name);
  CloseFile(number);
  std::string path = FindExisting(HostPath(name));
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFatal(ReadErrorNumber(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    RaiseFatal(75);
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  files[number] = std::move(file);
  return Cp932FromUtf8(path);
}

void OpenForWriting(const std::string& name, int number) {
  CheckFileName(name);
  CloseFile(number);
  std::string target = FollowLinks(HostPath(name));
  mode_t mode;
  struct stat info;
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) RaiseFatal(75);
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string pattern = DirectoryOf(target) + "/.velk-save-XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) RaiseFatal(WriteErrorNumber(errno));
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->writing = true;
  file->temporaryPath = temporary.data();
  file->targetPath = target;
  file->mode = mode;
  files[number] = std::move(file);
}

void CloseFile(int number) {
  if (number < 1 || number > kFileNumbers || !files[number]) return;
  OpenFile& file = *files[number];
  if (!file.writing) {
    CloseDescriptor(file);
    files[number].reset();
    return;
  }
  // The new file is written whole and on the disk before it takes the old name, so the
  // name always holds either the old contents or the new ones.
  int errorNumber = 0;
  if (!WriteAll(file.fd, file.contents, errorNumber)) FailWrite(number, errorNumber);
  if (fchmod(file.fd, file.mode) != 0 || fsync(file.fd) != 0) FailWrite(number, errno);
  if (close(file.fd) != 0) {
    file.fd = -1;
    FailWrite(number, errno);
  }
  file.fd = -1;
  if (rename(file.temporaryPath.c_str(), file.targetPath.c_str()) != 0) FailWrite(number, errno);
  file.temporaryPath.clear();
  int directory = open(DirectoryOf(file.targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  files[number].reset();
}

void CloseAllFiles() {
  for (int number = 1; number <= kFileNumbers; ++number) {
    if (!files[number]) continue;
    if (files[number]->writing) {
      Abandon(*files[number]);
      files[number].reset();
    } else {
      CloseFile(number);
    }
  }
}

std::string ReadLine(int number) {
  std::string line;
  ReadLineInto(number, line);
  return line;
}

namespace {

// The line rule byte by byte, for what the quick way in ReadLineInto leaves.
[[gnu::noinline]] void ReadLineSlowly(OpenFile& file, std::string& line) {
  SkipNulBytes(file);
  if (Peek(file) == kEnd) RaiseFatal(62);
  line.clear();
  try {
    for (;;) {
      if (file.position == file.filled && !Refill(file)) return;
      // The bytes up to the next CR, NUL or 0x1A are text.
      const size_t scan = std::min({NextInWindow(file, file.nextCr, '\r'),
                                    NextInWindow(file, file.nextNul, '\0'),
                                    NextInWindow(file, file.nextEnd, '\x1A')});
      const char* data = file.buffer.data();
      line.append(data + file.position, scan - file.position);
      file.position = scan;
      if (scan == file.filled) continue;
      char byte = data[scan];
      if (byte == '\0') {
        Advance(file);
      } else if (byte == '\x1A') {
        Peek(file);  // ends the file
        return;
      } else if (!line.empty() && line.back() == '\n') {
        line.push_back('\r');  // a CR directly after an LF is text
        Advance(file);
      } else {
        Advance(file);
        SkipNulBytes(file);
        if (Peek(file) == '\n') Advance(file);
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    RaiseFatal(7);
  } catch (const std::length_error&) {
    RaiseFatal(7);
  }
}

}  // namespace

void ReadLineInto(int number, std::string& line, size_t longest) {
  OpenFile& file = File(number, false);
  // The common case: a whole line in the window, ended by a CR that follows no LF, with no
  // NUL or 0x1A before it and no NUL after it.
  if (file.position < file.filled) {
    const size_t cr = NextInWindow(file, file.nextCr, '\r');
    const char* data = file.buffer.data();
    if (cr + 1 < file.filled && cr < NextInWindow(file, file.nextNul, '\0') &&
        cr < NextInWindow(file, file.nextEnd, '\x1A') && data[cr + 1] != '\0' &&
        (cr == file.position || data[cr - 1] != '\n')) {
      if (cr - file.position <= longest) {
        line.assign(data + file.position, cr - file.position);
      } else {
        line.clear();
      }
      file.position = cr + 1;
      if (data[file.position] == '\n') ++file.position;
      return;
    }
  }
  ReadLineSlowly(file, line);
}

float ReadNumberField(int number) {
  OpenFile& file = File(number, false);
  while (Peek(file) == ' ') Advance(file);
  if (Peek(file) == kEnd) RaiseFatal(62);
  std::string field;
  int next;
  try {
    // The field's bytes are taken a window at a time, up to the blank, comma, CR or 0x1A
    // that ends it.
    for (;;) {
      if (file.position == file.filled && !Refill(file)) {
        next = kEnd;
        break;
      }
      const char* data = file.buffer.data();
      size_t scan = file.position;
      while (scan < file.filled) {
        char byte = data[scan];
        if (byte == ' ' || byte == ',' || byte == '\r' || byte == '\x1A') break;
        ++scan;
      }
      field.append(data + file.position, scan - file.position);
      file.position = scan;
      if (scan < file.filled) {
        next = Peek(file);
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    RaiseFatal(7);
  } catch (const std::length_error&) {
    RaiseFatal(7);
  }
  if (next == ' ') {
    while (Peek(file) == ' ') Advance(file);
    next = Peek(file);
    if (next == ',') {
      Advance(file);
    } else if (next == '\r') {
      Advance(file);
      if (Peek(file) == '\n') Advance(file);
    }
  } else if (next == ',') {
    Advance(file);
  } else if (next == '\r') {
    Advance(file);
    if (Peek(file) == '\n') Advance(file);
  }
  return ParseNumberPrefix(field);
}

void WriteTextLine(int number, const std::string& text) {
  OpenFile& file = File(number, true);
  file.contents += text;
  file.contents += "\r\n";
}

void WriteNumberLine(int number, float value) {
  OpenFile& file = File(number, true);
  file.contents += NumberForm(value);
  file.contents += "\r\n";
}

}  // namespace velk
