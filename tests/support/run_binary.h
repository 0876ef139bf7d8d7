// Runs the real velk program as a player would, in a folder, and gives what it said and
// how it ended.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace velk::testing {

struct BinaryRun {
  int status = -1;  // the exit status, or 1000 + the signal that ended it
  std::string output;
  std::string errors;
};

// Limits the run is held to, as ulimit -v and ulimit -f set them; 0 for none.
struct RunLimits {
  rlim_t addressSpaceBytes = 0;  // not set under the address sanitizer, which needs terabytes
  rlim_t fileSizeBytes = 0;      // a write past it fails with EFBIG (SIGXFSZ left as it is)
};

// Runs VELK_BINARY with the arguments in the folder, standard input from /dev/null, and
// these NAME=VALUE settings added to the environment.
inline BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& folder,
                           const std::vector<std::string>& environment = {},
                           const RunLimits& limits = {}) {
  const std::string outputFile = folder + "/.stdout", errorFile = folder + "/.stderr";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const auto limit = [](int resource, rlim_t bytes) {
      const rlimit held{bytes, bytes};
      if (bytes != 0 && setrlimit(resource, &held) != 0) _exit(125);
    };
    if (kAddressSpaceCanBeLimited) limit(RLIMIT_AS, limits.addressSpaceBytes);
    limit(RLIMIT_FSIZE, limits.fileSizeBytes);
    std::vector<char*> argv = {const_cast<char*>(VELK_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  BinaryRun run;
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  const auto read = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
    return bytes;
  };
  run.output = read(outputFile);
  run.errors = read(errorFile);
  return run;
}

}  // namespace velk::testing
