// The command groups on Windows: each shell command runs in a job object of its own, which
// whatever the command starts joins and cannot leave. The job is noted until nothing in it
// is left; ending a group terminates its job, and the jobs are made to end their processes
// when velk's handles to them close, so that nothing a command started outlives velk.
#include "console/services/command_groups.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "console/services/win32/job_groups.h"

namespace velk {
namespace {

struct Group {
  pid_t leader;
  HANDLE process;  // the first process, the command's cmd.exe
  HANDLE job;
};

std::mutex groupsMutex;
std::vector<Group> groups;  // in the order they were started

bool JobIsEmpty(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                 nullptr)) {
    return true;
  }
  return info.ActiveProcesses == 0;
}

void Close(const Group& group) {
  TerminateJobObject(group.job, 1);
  CloseHandle(group.process);
  CloseHandle(group.job);
}

// Ends every group at once; groupsMutex is held.
void EndAllHeld() {
  for (const Group& group : groups) Close(group);
  groups.clear();
}

void EndOldestWhenFullHeld() {
  if (static_cast<int>(groups.size()) < kMostCommandGroups) return;
  Close(groups.front());
  groups.erase(groups.begin());
}

}  // namespace

namespace win32 {

DWORD StartInOwnJob(pid_t& leader, const std::wstring& commandLine, HANDLE output,
                    const std::wstring& folder) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return GetLastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
  // The command inherits its standard handles alone, not every file velk has open (a
  // trace, a transcript), which what it leaves running would otherwise keep open.
  HANDLE inheritedHandles[2] = {output, input};
  const size_t inheritedCount = input == INVALID_HANDLE_VALUE ? 1 : 2;
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> listBytes(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  const bool listed =
      InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritedHandles,
                                sizeof(HANDLE) * inheritedCount, nullptr, nullptr);
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = listed ? sizeof start : sizeof start.StartupInfo;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = input;
  start.StartupInfo.hStdOutput = output;
  start.StartupInfo.hStdError = output;
  start.lpAttributeList = listed ? list : nullptr;
  PROCESS_INFORMATION started{};
  std::wstring line = commandLine;  // CreateProcessW may write into it
  const std::lock_guard<std::mutex> lock(groupsMutex);
  EndOldestWhenFullHeld();
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                   folder.empty() ? nullptr : folder.c_str(),
                                   &start.StartupInfo, &started);
  const DWORD error = made ? 0 : GetLastError();
  if (listed) DeleteProcThreadAttributeList(list);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!made) {
    CloseHandle(job);
    return error;
  }
  if (!AssignProcessToJobObject(job, started.hProcess)) {
    const DWORD assignError = GetLastError();
    TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    CloseHandle(job);
    return assignError;
  }
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  leader = static_cast<pid_t>(started.dwProcessId);
  groups.push_back(Group{leader, started.hProcess, job});
  return 0;
}

}  // namespace win32

bool LeaderHasEnded(pid_t leader) {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  for (const Group& group : groups) {
    if (group.leader == leader) return WaitForSingleObject(group.process, 0) == WAIT_OBJECT_0;
  }
  return true;
}

void ReapCommandGroup(pid_t leader) {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  for (auto at = groups.begin(); at != groups.end(); ++at) {
    if (at->leader == leader && JobIsEmpty(at->job)) {
      Close(*at);
      groups.erase(at);
      return;
    }
  }
}

void EndCommandGroup(pid_t leader) {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  for (auto at = groups.begin(); at != groups.end(); ++at) {
    if (at->leader == leader) {
      Close(*at);
      // The job's processes are gone once it says so; a moment at most.
      groups.erase(at);
      return;
    }
  }
}

void EndCommandGroups() {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  EndAllHeld();
}

int CommandGroupCount() {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  for (auto at = groups.begin(); at != groups.end();) {
    if (JobIsEmpty(at->job)) {
      Close(*at);
      at = groups.erase(at);
    } else {
      ++at;
    }
  }
  return static_cast<int>(groups.size());
}

// Windows has no signal that asks a process to end: the end of the run terminates the jobs.
// These run on the console's control thread, not in a signal handler, and may lock.
void AskCommandGroupsToEnd() {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  for (const Group& group : groups) TerminateJobObject(group.job, 1);
}

void SignalCommandGroups(int) {}

void KillCommandGroups() {
  const std::lock_guard<std::mutex> lock(groupsMutex);
  EndAllHeld();
}

}  // namespace velk
