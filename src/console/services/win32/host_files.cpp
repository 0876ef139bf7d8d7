// The host's files on Windows: names are UTF-8 (velk.exe's code page, by its manifest),
// "\" and "/" part them, and a path's root is a drive ("Z:\") or a server's share.
// Every file is opened in binary mode: the quests' CR LF lines are read as they are.
#include "console/services/host_files.h"

#include <fcntl.h>
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/services/host_paths.h"
#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

// Binary mode for every file opened, before main: the C runtime opens files in text mode
// otherwise (CR LF read as LF).
[[maybe_unused]] const bool binaryFiles = [] {
  _fmode = _O_BINARY;
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  return true;
}();

// Files are read through handles that share them with every reader and writer and let
// them be replaced: a save's new file takes the name of the file the run still reads.
int OpenSharedForReading(const std::string& hostPath) {
  HANDLE file = CreateFileW(win32::Wide(hostPath).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = win32::ErrnoOf(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool PathExists(const std::string& path) {
  if (GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  errno = win32::ErrnoOf(error);
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
         error != ERROR_INVALID_NAME && error != ERROR_INVALID_DRIVE;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

size_t PathRootLength(const std::string& path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
    return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share\ : the server's part and the share's.
    size_t at = 2;
    for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
      while (at < path.size() && !IsPathSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
  return !path.empty() && IsPathSeparator(path[0]) ? 1 : 0;
}

bool ReadFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::wstring pattern = win32::Wide(folder);
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // an empty drive
    errno = win32::ErrnoOf(error);
    return false;
  }
  do {
    names.push_back(win32::Utf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

int OpenRegularFile(const std::string& hostPath, struct stat& info) {
  const DWORD attributes = GetFileAttributesW(win32::Wide(hostPath).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return kNotRegularFile;
  }
  const int fd = OpenSharedForReading(hostPath);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0) {
    const int why = errno;
    close(fd);
    errno = why;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return kNotRegularFile;
  }
  return fd;
}

int OpenWithoutWaiting(const std::string& hostPath) {
  const DWORD attributes = GetFileAttributesW(win32::Wide(hostPath).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return open(hostPath.c_str(), O_RDONLY | O_BINARY);  // fstat tells the folder apart
  }
  return OpenSharedForReading(hostPath);
}

bool NameExists(const std::string& hostPath) {
  return GetFileAttributesW(win32::Wide(hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long ReadAt(int fd, void* buffer, size_t size, unsigned long long offset) {
  const long long was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  const int got = _read(fd, buffer, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
  const int why = errno;
  _lseeki64(fd, was, SEEK_SET);
  errno = why;
  return got;
}

// A name has at most 255 UTF-16 units on NTFS and FAT alike.
size_t LongestNameIn(const std::string&) { return 255; }

// Windows has no file-size limit that ends a process.
void LetWritesPastTheSizeLimitFail() {}

int MakeFolder(const std::string& hostPath) { return _mkdir(hostPath.c_str()); }

std::optional<std::string> RealPath(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring real(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, real.data(), static_cast<DWORD>(real.size()), 0);
  if (length >= real.size()) {
    real.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, real.data(), static_cast<DWORD>(real.size()), 0);
  }
  CloseHandle(file);
  if (length == 0) return std::nullopt;
  real.resize(length);
  if (real.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    real = L"\\" + real.substr(7);
  } else if (real.rfind(L"\\\\?\\", 0) == 0) {
    real = real.substr(4);
  }
  return win32::Utf8(real);
}

std::string DirectoryOf(const std::string& path) {
  const size_t root = PathRootLength(path);
  size_t slash = path.size();
  while (slash > root && !IsPathSeparator(path[slash - 1])) --slash;
  if (slash <= root) return root > 0 ? path.substr(0, root) : ".";
  return path.substr(0, slash - 1);
}

}  // namespace velk
