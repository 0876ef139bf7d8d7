// Starting a shell command in a job object of its own on Windows, noted among the command
// groups (console/services/command_groups.h) under its first process's id.
#pragma once

#include <windows.h>

#include <string>
#include <sys/types.h>

namespace velk::win32 {

// Starts the command line suspended, puts it in a new job (whose processes end when the
// job's last handle closes, velk's end however it comes), and lets it run. Standard input
// is the NUL device, standard output and error `output`; `folder`, when not empty, the
// folder it starts in. Gives 0 and the process id, or the Windows error code.
DWORD StartInOwnJob(pid_t& leader, const std::wstring& commandLine, HANDLE output,
                    const std::wstring& folder);

}  // namespace velk::win32
