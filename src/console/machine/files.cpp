#include "console/machine/files.h"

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

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/services/file_hold.h"
#include "console/services/host_files.h"
#include "console/machine/line_reader.h"
#include "console/services/link_rule.h"
#include "console/machine/number_form.h"
#include "console/services/run_end.h"
#include "console/services/save_file.h"

namespace velk {

namespace {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  std::string name;  // the host path: as found for reading, as given for writing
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

std::string RealPathOf(const std::string& path) { return RealPath(path).value_or(path); }

std::array<std::unique_ptr<OpenFile>, kFileNumbers + 1> files;

// The file the run used last, for RecentFile: its number (0: none), and its name when it
// failed to open or to be saved and is no longer open.
int recentNumber = 0;
std::string failedName;

OpenFile& File(int number, bool writing) {
  if (number < 1 || number > kFileNumbers || !files[number] || files[number]->writing != writing) {
    RaiseFatal(5);
  }
  recentNumber = number;
  return *files[number];
}

// A file has been closed: the one used last is now the other open one, if any.
void ForgetClosed(int number) {
  if (recentNumber != number) return;
  recentNumber = 0;
  for (int other = 1; other <= kFileNumbers; ++other) {
    if (files[other]) recentNumber = other;
  }
}

// The line, as a text editor counts lines, where the file's last read began: the file is
// read again from its start up to there, so that reading it never counts lines.
unsigned long long LineOfLastRead(const OpenFile& file) {
  const uint64_t start = file.reader.LastStart();
  EditorLines lines;
  int next = -1;
  if (file.held) {
    const std::string& bytes = *file.held;
    lines.Pass(bytes.data(), static_cast<size_t>(std::min<uint64_t>(start, bytes.size())));
    if (start < bytes.size()) next = static_cast<unsigned char>(bytes[start]);
    return lines.LineOfNext(next);
  }
  std::vector<char> buffer(1 << 16);
  uint64_t done = 0;
  while (done < start) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), start - done));
    const long long got = ReadAt(file.fd, buffer.data(), want, done);
    if (got <= 0) break;
    lines.Pass(buffer.data(), static_cast<size_t>(got));
    done += static_cast<uint64_t>(got);
  }
  char byte;
  if (ReadAt(file.fd, &byte, 1, start) == 1) next = static_cast<unsigned char>(byte);
  return lines.LineOfNext(next);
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
  failedName = files[number]->name;
  Abandon(*files[number]);
  files[number].reset();
  RaiseFatal(WriteErrorNumber(errorNumber));
}

}  // namespace

std::string OpenForReading(const std::string& name, int number, Links links) {
  CloseFile(number);
  recentNumber = number;
  failedName = HostPath(name);
  CheckFileName(name);
  std::string path = FindExisting(name);
  // The link rule guards what a save would write through; a practice run writes nothing.
  if (links == Links::kInTheirFolder && !console.settings.practice) {
    FollowLinkInItsFolder(path);  // refuses any other link
    // A file that is written back is held by this run before it is read, so that what is
    // read is what no other run saves over meanwhile.
    pid_t holder = 0;
    if (HoldFile(path, holder) == HoldResult::kHeldByOther) {
      throw RunEnded{2, "velk: " + HeldFileRefusal(path, holder) + "\n"};
    }
  }
  if (!practiceSaves.empty()) {
    const auto saved = practiceSaves.find(RealPathOf(path));
    if (saved != practiceSaves.end()) {
      auto file = std::make_unique<OpenFile>();
      file->held = saved->second;
      file->reader.ReadFrom(*file->held);
      file->name = path;
      files[number] = std::move(file);
      failedName.clear();
      return Cp932OfHostName(path);
    }
  }
  // Only a regular file can be read as a text file.
  struct stat info;
  const int fd = OpenRegularFile(path, info);
  if (fd == kNotRegularFile) RaiseFatal(75);
  if (fd < 0) RaiseFatal(ReadErrorNumber(errno));
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->reader.ReadFrom(fd);
  file->name = path;
  files[number] = std::move(file);
  failedName.clear();
  return Cp932OfHostName(path);
}

void OpenForWriting(const std::string& name, int number) {
  CloseFile(number);
  recentNumber = number;
  failedName = HostPath(name);
  CheckFileName(name);
  auto file = std::make_unique<OpenFile>();
  file->writing = true;
  file->name = HostPath(name);
  if (console.settings.practice) {
    file->practicePath = RealPathOf(FindExisting(name));
  } else {
    file->save = BeginSave(HostPath(name));
  }
  files[number] = std::move(file);
  failedName.clear();
}

void CloseFile(int number) {
  if (number < 1 || number > kFileNumbers || !files[number]) return;
  OpenFile& file = *files[number];
  if (!file.writing) {
    CloseDescriptor(file);
    files[number].reset();
    ForgetClosed(number);
    return;
  }
  if (!file.practicePath.empty()) {
    practiceSaves[file.practicePath] = std::make_shared<const std::string>(std::move(file.contents));
  } else if (int errorNumber = FinishSave(file.save, file.contents)) {
    FailWrite(number, errorNumber);
  }
  files[number].reset();
  ForgetClosed(number);
}

void CloseAllFiles() {
  for (int number = 1; number <= kFileNumbers; ++number) {
    if (!files[number]) continue;
    if (files[number]->writing) {
      Abandon(*files[number]);
      files[number].reset();
      ForgetClosed(number);
    } else {
      CloseFile(number);
    }
  }
}

void ResetFiles() {
  CloseAllFiles();
  practiceSaves.clear();
  recentNumber = 0;
  failedName.clear();
}

std::optional<FileInUse> RecentFile() {
  if (recentNumber == 0) return std::nullopt;
  if (const auto& file = files[recentNumber]) {
    return FileInUse{recentNumber, file->name, file->writing ? 0 : LineOfLastRead(*file)};
  }
  if (failedName.empty()) return std::nullopt;
  return FileInUse{recentNumber, failedName, 0};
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

bool ReadLineInPlace(int number, std::string_view& line, size_t most) {
  return File(number, false).reader.ReadWholeLineInPlace(line, most);
}

void ReadLinePiece(int number, std::string& piece, size_t most, bool& ended) {
  OpenFile& file = File(number, false);
  if (!WithinMemory([&] { return file.reader.ReadLinePiece(piece, most, ended); })) RaiseFatal(62);
}

void PassLinesOutside(int number, size_t shortest, size_t longest) {
  File(number, false).reader.PassLinesOutside(shortest, longest);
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
