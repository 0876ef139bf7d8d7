// Saving a file whole on Windows: the new contents go to a new file beside the old one,
// which is written to the disk and then takes the old name in one step (MoveFileExW). A
// file another program holds open without letting it be replaced is tried again for a
// moment, and then the save fails with the file as it was. The read-only attribute
// refuses the save (ERR=70), as it did on the game's own disks.
#include "console/services/save_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <random>
#include <string>

#include "console/services/file_hold.h"
#include "console/services/host_files.h"
#include "console/services/link_rule.h"
#include "console/services/run_end.h"
#include "console/services/save_leftovers.h"
#include "console/services/win32/file_locks.h"
#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

// How often, and how long apart, a name held by another program is tried again.
constexpr int kReplaceTries = 20;
constexpr DWORD kReplacePauseMs = 50;

bool WriteAll(int fd, const std::string& data, int& errorNumber) {
  size_t done = 0;
  while (done < data.size()) {
    const size_t chunk = std::min<size_t>(data.size() - done, 1u << 30);
    const int wrote = _write(fd, data.data() + done, static_cast<unsigned>(chunk));
    if (wrote < 0) {
      errorNumber = errno;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// The new file beside the target, named after the run (save_leftovers.h).
bool MakeNewFile(PendingSave& save) {
  const std::string pattern = NewFilePattern(DirectoryOf(save.targetPath));
  static std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = pattern.substr(0, pattern.size() - 6);
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    HoldNewFile(fd);
    save.fd = fd;
    save.newFilePath = name;
    return true;
  }
  errno = EEXIST;
  return false;
}

// The new file takes the name; a name another program holds open is tried again.
int Replace(const std::string& from, const std::string& to) {
  const std::wstring source = win32::Wide(from), target = win32::Wide(to);
  for (int tries = 1;; ++tries) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
         error != ERROR_LOCK_VIOLATION) ||
        tries == kReplaceTries) {
      return win32::ErrnoOf(error);
    }
    Sleep(kReplacePauseMs);
  }
}

int WriteAndRename(PendingSave& save, const std::string& contents) {
  int errorNumber = 0;
  if (!WriteAll(save.fd, contents, errorNumber)) return errorNumber;
  if (_commit(save.fd) != 0) return errno;
  // The run's hold goes with the name: the new file is held before it takes it.
  int carried = CarryHoldTo(save.targetPath, save.newFilePath);
  const int fd = save.fd;
  save.fd = -1;
  if (_close(fd) != 0) {
    errorNumber = errno;
  } else {
    HoldCarried(carried);
    // The new file takes the old one's attributes (hidden, archive...) with its name.
    const DWORD attributes = GetFileAttributesW(win32::Wide(save.targetPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      SetFileAttributesW(win32::Wide(save.newFilePath).c_str(), attributes);
    }
    errorNumber = Replace(save.newFilePath, save.targetPath);
  }
  if (errorNumber != 0) {
    DropCarriedHold(carried);
    return errorNumber;
  }
  HoldMoved(carried);
  save.newFilePath.clear();
  return 0;
}

}  // namespace

PendingSave BeginSave(const std::string& hostPath) {
  PendingSave save;
  save.targetPath = FollowLinkInItsFolder(hostPath);
  const std::string folder = DirectoryOf(save.targetPath);
  struct _stat64 info;
  if (_stat64(save.targetPath.c_str(), &info) != 0) {
    if (errno != ENOENT) RaiseFatal(WriteErrorNumber(errno));
    RemoveLeftoverNewFiles(folder);
    if (!MakeNewFile(save)) RaiseFatal(WriteErrorNumber(errno));
    return save;
  }
  if ((info.st_mode & _S_IFMT) != _S_IFREG) RaiseFatal(75);  // a folder, a device
  if ((info.st_mode & _S_IWRITE) == 0) RaiseFatal(70);      // the read-only attribute
  RemoveLeftoverNewFiles(folder);
  if (!MakeNewFile(save)) RaiseFatal(WriteErrorNumber(errno));
  return save;
}

int FinishSave(PendingSave& save, const std::string& contents) {
  const int errorNumber = WriteAndRename(save, contents);
  AbandonSave(save);  // what is still open or not put in place
  return errorNumber;
}

void AbandonSave(PendingSave& save) {
  if (save.fd >= 0) _close(save.fd);
  save.fd = -1;
  if (!save.newFilePath.empty()) DeleteFileW(win32::Wide(save.newFilePath).c_str());
  save.newFilePath.clear();
}

}  // namespace velk
