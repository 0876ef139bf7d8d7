// The hold on a character file on Windows: a lock on a byte past its end (file_locks.h),
// through a handle that shares the file with every reader and writer.
#include "console/services/file_hold.h"

#include <windows.h>

#include <string>

#include "console/services/host_files.h"
#include "console/services/win32/file_locks.h"
#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Hold {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string realPath;
};
Hold hold;

std::string RealPathOf(const std::string& path) { return RealPath(path).value_or(path); }

HANDLE OpenShared(const std::string& path) {
  return CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A hold carried over a save, as the POSIX hold's descriptor of the new file is.
constexpr int kCarried = 1;

}  // namespace

HoldResult HoldFile(const std::string& hostPath, pid_t& holder) {
  holder = 0;
  const std::string realPath = RealPathOf(hostPath);
  if (hold.file != INVALID_HANDLE_VALUE && SameIgnoringAsciiCase(hold.realPath, realPath)) {
    return HoldResult::kHeld;
  }
  ReleaseHold();
  HANDLE file = OpenShared(hostPath);
  if (file == INVALID_HANDLE_VALUE) return HoldResult::kNoHold;
  if (!win32::LockByte(file, win32::kHoldByte)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return error == ERROR_LOCK_VIOLATION ? HoldResult::kHeldByOther : HoldResult::kNoHold;
  }
  hold.file = file;
  hold.realPath = realPath;
  return HoldResult::kHeld;
}

// Windows lets no name be replaced while a handle to its file is open: the hold lets go of
// the old file just before the new one takes the name, and holds the new one right after.
int CarryHoldTo(const std::string& targetPath, const std::string&) {
  if (hold.file == INVALID_HANDLE_VALUE ||
      !SameIgnoringAsciiCase(RealPathOf(targetPath), hold.realPath)) {
    return -1;
  }
  CloseHandle(hold.file);
  hold.file = INVALID_HANDLE_VALUE;
  return kCarried;
}

void HoldCarried(int&) {}

void HoldMoved(int carried) {
  if (carried != kCarried || hold.file != INVALID_HANDLE_VALUE) return;
  HANDLE file = OpenShared(hold.realPath);
  if (file != INVALID_HANDLE_VALUE && !win32::LockByte(file, win32::kHoldByte)) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  hold.file = file;
  if (file == INVALID_HANDLE_VALUE) hold = Hold{};
}

void DropCarriedHold(int carried) { HoldMoved(carried); }  // the old file held again

void ReleaseHold() {
  if (hold.file != INVALID_HANDLE_VALUE) CloseHandle(hold.file);
  hold = Hold{};
}

}  // namespace velk
