// Runs the real program with arguments, for the tools' tests: its exit status and its
// standard output, optionally under a limit of its address space (ulimit -v).
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace velk::testing {

struct ToolOutcome {
  int status = -1;
  std::string output;
};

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

// `arguments` are given to the shell as they are. A run that does not end within four
// minutes is stopped (status 124): a program that blocks fails its test instead of
// holding up the suite.
inline ToolOutcome RunTool(const std::string& arguments, long addressSpaceKb = 0) {
  std::string limit;
  if (addressSpaceKb > 0 && kAddressSpaceCanBeLimited) {
    limit = "ulimit -v " + std::to_string(addressSpaceKb) + "; ";
  }
  const std::string command = "timeout 240 bash -c \"" + limit + "NO_COLOR=1 exec '" + VELK_BINARY +
                              "' " + arguments + "\" 2>/dev/null";
  ToolOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    outcome.output.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace velk::testing
