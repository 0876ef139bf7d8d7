#include <windows.h>

#include "host/terminal/terminal_charset_convert.h"

namespace velk::terminal {
namespace {

// The code pages of the sets: Shift_JIS gets the program's own CP932 bytes; 20932 is
// Windows' EUC-JP, without the NEC and IBM characters and JIS X 0212 of glibc's EUC-JP-MS.
// The Windows console is always written in UTF-8, so these serve no display of velk.exe.
UINT CodePage(Charset charset) {
  return charset == Charset::kShiftJis ? 932 : charset == Charset::kEucJp ? 20932 : CP_UTF8;
}

bool Wide(UINT codePage, std::string_view in, std::wstring& wide) {
  wide.clear();
  if (in.empty()) return true;
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(),
                                         static_cast<int>(in.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                             wide.data(), length) == length;
}

bool Narrow(UINT codePage, const std::wstring& wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  BOOL lossy = FALSE;
  // UTF-8 takes no default character; every other code page says what had no form.
  BOOL* lossyFlag = codePage == CP_UTF8 ? nullptr : &lossy;
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, lossyFlag);
  if (length <= 0 || lossy) return false;
  out.resize(static_cast<size_t>(length));
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), out.data(),
                      length, nullptr, nullptr);
  return true;
}

}  // namespace

bool Convert(Charset charset, bool toTerminal, std::string_view in, std::string& out) {
  std::wstring wide;
  if (toTerminal) return Wide(CP_UTF8, in, wide) && Narrow(CodePage(charset), wide, out);
  return Wide(CodePage(charset), in, wide) && Narrow(CP_UTF8, wide, out);
}

}  // namespace velk::terminal
