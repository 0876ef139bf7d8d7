// A DOS line on Windows: `%ComSpec% /d /s /c LINE` (cmd.exe without its AutoRun) in a job of
// its own, its output read from a pipe as it comes. cmd.exe and the programs it runs write
// in their console's code page, which is made the game's own, 932 (Shift_JIS), whatever the
// system's OEM code page is; the output is read as Shift_JIS, as the game's texts are.
#include "console/services/shell_command.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "console/services/command_groups.h"
#include "console/services/encoding.h"
#include "console/services/run_end.h"
#include "console/services/win32/job_groups.h"
#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

// The fatal error for a command that could not be started: out of memory or processes
// (7), out of handles (67), anything else (5).
int StartErrorNumber(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_PROC_SLOTS:
      return 7;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 67;
    default:
      return 5;
  }
}

// The command's Shift_JIS bytes as UTF-8, a double-byte character cut between two reads
// kept for the next.
class Cp932ToUtf8 {
 public:
  std::string Take(const char* data, size_t size) {
    pending_.append(data, size);
    size_t whole = 0;
    while (whole < pending_.size()) {
      const bool lead = IsLeadByte(static_cast<unsigned char>(pending_[whole]));
      if (lead && whole + 1 >= pending_.size()) break;
      whole += lead ? 2 : 1;
    }
    std::string out = Utf8FromCp932(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    return out;
  }
  std::string Rest() {
    std::string out = Utf8FromCp932(pending_);
    pending_.clear();
    return out;
  }

 private:
  std::string pending_;
};

// What the pipe holds now, handed over without waiting for more.
bool HandOverWhatIsThere(HANDLE pipe, Cp932ToUtf8& oem, ShellOutput& output) {
  for (;;) {
    DWORD left = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &left, nullptr)) return false;
    if (left == 0) return true;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, left < sizeof buffer ? left : sizeof buffer, &got, nullptr) ||
        got == 0) {
      return false;
    }
    const std::string text = oem.Take(buffer, got);
    if (!text.empty()) output.Write(text.data(), text.size(), false);
  }
}

// Hands the output over until the shell has ended, and then what the pipe holds at that
// moment: what the line left in the background may hold the pipe open for ever.
void HandOverOutputUntilTheShellEnds(HANDLE pipe, pid_t shell, ShellOutput& output) {
  Cp932ToUtf8 oem;
  bool open = true;
  while (!LeaderHasEnded(shell)) {
    if (open) open = HandOverWhatIsThere(pipe, oem, output);
    output.Waiting();
    if (!LeaderHasEnded(shell)) Sleep(20);
  }
  if (open) HandOverWhatIsThere(pipe, oem, output);
  const std::string rest = oem.Rest();
  if (!rest.empty()) output.Write(rest.data(), rest.size(), false);
  output.Write("", 0, true);
}

std::wstring CommandInterpreter() {
  const DWORD size = GetEnvironmentVariableW(L"ComSpec", nullptr, 0);
  if (size == 0) return L"cmd.exe";
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"ComSpec", path.data(), size));
  return path;
}

// A file of its own in the temporary folder, where a line that starts in a given folder
// leaves the folder it ended in; empty when none can be made.
std::wstring EndedInFile() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"vlk", 0, name) == 0) {
    return L"";
  }
  return name;
}

// The folder the line ended in, as its `cd` wrote it (in Shift_JIS); empty when the line
// left the shell by itself and wrote nothing.
std::string ReadEndedIn(const std::wstring& file) {
  std::string bytes;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(handle);
  }
  DeleteFileW(file.c_str());
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' ')) {
    bytes.pop_back();
  }
  if (bytes.find_first_of("\r\n") != std::string::npos) return "";
  return Utf8FromCp932(bytes);
}

}  // namespace

std::string CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring folder(size, L'\0');
  folder.resize(GetCurrentDirectoryW(size, folder.data()));
  return win32::Utf8(folder);
}

void RunShellLine(const std::string& command, ShellOutput& shellOutput, std::string* folder) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading = nullptr, writing = nullptr;
  if (!CreatePipe(&reading, &writing, &inherited, 0)) RaiseFatal(StartErrorNumber(GetLastError()));
  SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
  // /s: the line between the outer quotes is taken as it is. The line's console (its own,
  // unseen) is switched to code page 932 first, so that what it writes is Shift_JIS. A line
  // that starts in a given folder writes the folder it ended in afterwards (`cd`), unless
  // it left the shell by itself.
  const std::wstring endedIn = folder != nullptr ? EndedInFile() : L"";
  std::wstring line = L"\"" + CommandInterpreter() + L"\" /d /s /c \"chcp 932 >nul & " +
                      win32::Wide(command);
  if (!endedIn.empty()) line += L" & cd >\"" + endedIn + L"\"";
  line += L"\"";
  pid_t shell = 0;
  const DWORD error = win32::StartInOwnJob(shell, line, writing,
                                           folder != nullptr ? win32::Wide(*folder) : L"");
  CloseHandle(writing);
  if (error != 0) {
    CloseHandle(reading);
    if (!endedIn.empty()) DeleteFileW(endedIn.c_str());
    RaiseFatal(StartErrorNumber(error));
  }
  try {
    HandOverOutputUntilTheShellEnds(reading, shell, shellOutput);
  } catch (...) {
    // The run ends while the command runs: the command goes, and all it started.
    CloseHandle(reading);
    EndCommandGroup(shell);
    if (!endedIn.empty()) DeleteFileW(endedIn.c_str());
    throw;
  }
  CloseHandle(reading);
  if (!endedIn.empty()) {
    const std::string ended = ReadEndedIn(endedIn);
    if (!ended.empty()) *folder = ended;
  }
  ReapCommandGroup(shell);  // what it left in the background stays until the run ends
}

}  // namespace velk
