// Shift_JIS on Windows: the CP932 tables generated from the native build's iconv, so that
// velk.exe converts every character as velk does on Linux (Windows' own code page 932
// differs from it in a few). velk.exe runs with UTF-8 as its code page (its manifest):
// what it writes is UTF-8, except to a console, which shows its own output code page
// (932 on a Japanese Windows).
#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "console/services/cp932_converter.h"
#include "console/services/encoding.h"

namespace velk {

bool ConvertCp932(cp932::Direction direction, std::string_view in, std::string& out) {
  out.clear();
  char* inAt = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[64];
  while (inLeft > 0) {
    char* outAt = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = cp932::Convert(direction, &inAt, &inLeft, &outAt, &outLeft);
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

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
