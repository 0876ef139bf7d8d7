// The one way the tests run the real velk program: with its arguments, standard input, an
// environment, a working folder and limits, in the foreground or in the background, and
// what it wrote and how it ended.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace velk::testing {

// The sanitizers reserve terabytes of address space at start: under them no limit is set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// Limits the run is held to, as ulimit sets them; 0 for none.
struct RunLimits {
  rlim_t addressSpaceBytes = 0;  // not set under the address sanitizer, which needs terabytes
  rlim_t fileSizeBytes = 0;      // a write past it fails with EFBIG (SIGXFSZ left as it is)
  rlim_t openFiles = 0;          // the number of file descriptors
  bool noCoreFiles = false;      // a run that a signal ends leaves no core file
};

// How a run is started.
struct ProgramCall {
  std::vector<std::string> arguments{};  // after the program's own name
  std::string folder{};                  // the working folder; empty: the tests' own
  std::string input = "/dev/null";       // the file read as standard input
  // NAME=VALUE settings added to the environment (replacing one of the same name); a NAME
  // alone takes that name out of it.
  std::vector<std::string> environment{};
  RunLimits limits{};
  // A command that the program runs under, given the program and its arguments (setpriv
  // with its options, for a run as another user).
  std::vector<std::string> launcher{};
  // Standard output and error both into this file, kept for the test to read, instead of
  // the run's output and errors. In the background without it, the run writes to the
  // tests' own output and error.
  std::string outputFile{};
  bool onlyStandardFiles = false;  // the run starts with descriptors 0, 1 and 2 alone open
  // Standard input, output and error are one pseudo-terminal in raw mode (the bytes come as
  // written); the run's output is all that came out of it.
  bool onTerminal = false;
};

struct ProgramRun {
  int status = -1;  // the exit status, or 1000 + the signal that ended it
  std::string output;
  std::string errors;
};

// Runs the program to its end.
ProgramRun RunProgram(const ProgramCall& call);

// The same, for the most usual call: arguments, folder, environment and limits.
inline ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder,
                             const std::vector<std::string>& environment = {},
                             const RunLimits& limits = {}) {
  return RunProgram(ProgramCall{
      .arguments = arguments, .folder = folder, .environment = environment, .limits = limits});
}

// Starts the program in the background (not on a terminal); its process id, which the
// test waits for with WaitForProgram.
pid_t StartProgram(const ProgramCall& call);

// Waits for a program started in the background to end: its status as in ProgramRun.
int WaitForProgram(pid_t pid);

}  // namespace velk::testing
