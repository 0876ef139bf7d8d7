// Windows' wide characters (UTF-16) and velk's UTF-8, and Windows' error codes as the errno
// values the services report, for the Win32 services.
#pragma once

#include <windows.h>

#include <string>

namespace velk::win32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide, size_t length);

// The errno value nearest to a Windows error code (GetLastError).
int ErrnoOf(DWORD error);

}  // namespace velk::win32
