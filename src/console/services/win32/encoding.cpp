// The character set velk.exe writes its messages in. velk.exe runs with UTF-8 as its code
// page (its manifest): what it writes is UTF-8, except to a console, which shows its own
// output code page (932 on a Japanese Windows).
#include <windows.h>

#include <string>
#include <string_view>

#include "console/services/encoding.h"

namespace velk {

namespace {

// The output code page of the console that standard error (else standard output) is;
// UTF-8 when neither is a console.
UINT WrittenCodePage() {
  DWORD mode;
  for (DWORD which : {STD_ERROR_HANDLE, STD_OUTPUT_HANDLE}) {
    if (GetConsoleMode(GetStdHandle(which), &mode)) return GetConsoleOutputCP();
  }
  return CP_UTF8;
}

}  // namespace

std::string LocaleCodeset() {
  const UINT page = WrittenCodePage();
  return page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(page);
}

std::string LocaleFromUtf8(std::string_view utf8) {
  const UINT page = WrittenCodePage();
  if (page == CP_UTF8 || utf8.empty()) return std::string(utf8);
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  // A character the console's code page lacks is written as "?".
  const int size = WideCharToMultiByte(page, 0, wide.data(), length, nullptr, 0, "?", nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(page, 0, wide.data(), length, out.data(), size, "?", nullptr);
  return out;
}

}  // namespace velk
