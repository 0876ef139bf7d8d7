// The runs behind the saves' new files on Windows: process ids, the processes' creation
// times, and the new file's lock (file_locks.h).
#include "console/services/save_leftovers.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "console/services/save_leftover_runs.h"
#include "console/services/win32/file_locks.h"
#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

// When the process was made, in 100 ns since 1601; 0 when it cannot be told.
unsigned long long StartOf(HANDLE process) {
  FILETIME made, ended, kernel, user;
  if (!GetProcessTimes(process, &made, &ended, &kernel, &user)) return 0;
  return (static_cast<unsigned long long>(made.dwHighDateTime) << 32) | made.dwLowDateTime;
}

}  // namespace

std::string ThisRunsMark() {
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(StartOf(GetCurrentProcess()));
}

bool MakerHasEnded(const std::string& pid, const std::string& start) {
  const unsigned long long id = std::strtoull(pid.c_str(), nullptr, 10);
  if (id == 0 || id > 0xFFFFFFFFull) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD status = 0;
  const bool running = GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
  const unsigned long long now = StartOf(process);
  CloseHandle(process);
  if (!running) return true;
  const unsigned long long recorded = std::strtoull(start.c_str(), nullptr, 10);
  return recorded != 0 && now != 0 && now != recorded;
}

bool LeftoverStaysPut(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return true;
  }
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;  // the process id decides alone
  const bool held = win32::ByteIsLocked(file, win32::kNewFileByte);
  CloseHandle(file);
  return held;
}

void HoldNewFile(int fd) {
  win32::LockByte(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), win32::kNewFileByte);
}

}  // namespace velk
