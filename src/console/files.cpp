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
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "console/console.h"
#include "console/encoding.h"
#include "console/host_files.h"
#include "console/line_reader.h"
#include "console/number_form.h"
#include "console/run_end.h"
#include "console/save_file.h"

namespace velk {

namespace {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  LineReader reader;
  std::shared_ptr<const std::string> held;  // a practice run's saved contents, being read
  // Writing: the new contents, and the save that puts them in place when the file closes.
  std::string contents;
  PendingSave save;
  std::string practicePath;  // a practice run: where the contents would have gone
};

// A practice run writes no file: what it saves is held here under the file's real path,
// and a later opening of that file reads what was saved, as it would read the file.
std::map<std::string, std::shared_ptr<const std::string>> practiceSaves;

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out = real;
  std::free(real);
  return out;
}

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
  AbandonSave(file.save);
}

[[noreturn]] void FailWrite(int number, int errorNumber) {
  Abandon(*files[number]);
  files[number].reset();
  RaiseFatal(WriteErrorNumber(errorNumber));
}

}  // namespace

std::string OpenForReading(const std::string& name, int number) {
  CheckFileName(name);
  CloseFile(number);
  std::string path = FindExisting(HostPath(name));
  if (!practiceSaves.empty()) {
    const auto saved = practiceSaves.find(RealPath(path));
    if (saved != practiceSaves.end()) {
      auto file = std::make_unique<OpenFile>();
      file->held = saved->second;
      file->reader.ReadFrom(*file->held);
      files[number] = std::move(file);
      return Cp932FromUtf8(path);
    }
  }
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
  auto file = std::make_unique<OpenFile>();
  file->writing = true;
  if (console.settings.practice) {
    file->practicePath = RealPath(FindExisting(HostPath(name)));
  } else {
    file->save = BeginSave(HostPath(name));
  }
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
  if (!file.practicePath.empty()) {
    practiceSaves[file.practicePath] = std::make_shared<const std::string>(std::move(file.contents));
  } else if (int errorNumber = FinishSave(file.save, file.contents)) {
    FailWrite(number, errorNumber);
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

void ResetFiles() {
  CloseAllFiles();
  practiceSaves.clear();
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
