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
#include "console/line_reader.h"
#include "console/number_form.h"
#include "console/run_end.h"

namespace velk {

namespace {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  LineReader reader;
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

// Writes everything; false with the errno value when a write fails.
bool WriteAll(int fd, const std::string& data, int& errorNumber) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t wrote = write(fd, data.data() + done, data.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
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
  // Opened without waiting, so that a FIFO or a device never blocks the run; only a
  // regular file can be read as a text file (a device such as /dev/zero would never end).
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFatal(ReadErrorNumber(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    RaiseFatal(75);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->reader.ReadFrom(fd);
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

// A read that runs out of room for its text stops the run with ERR=7.
template <typename Read>
bool WithinMemory(Read&& read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    RaiseFatal(7);
  } catch (const std::length_error&) {
    RaiseFatal(7);
  }
}

}  // namespace

bool ReadLineInto(int number, std::string& line, size_t longest) {
  OpenFile& file = File(number, false);
  if (!WithinMemory([&] { return file.reader.ReadLine(line, longest); })) RaiseFatal(62);
  return file.reader.LastLineLength() <= longest;
}

void ReadLinePiece(int number, std::string& piece, size_t most, bool& ended) {
  OpenFile& file = File(number, false);
  if (!WithinMemory([&] { return file.reader.ReadLinePiece(piece, most, ended); })) RaiseFatal(62);
}

float ReadNumberField(int number) {
  OpenFile& file = File(number, false);
  std::string field;
  bool endedLine;
  if (!WithinMemory([&] { return file.reader.ReadField(field, endedLine); })) RaiseFatal(62);
  return ParseNumberPrefix(field);
}

unsigned long long LastReadStart(int number) { return File(number, false).reader.LastStart(); }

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
