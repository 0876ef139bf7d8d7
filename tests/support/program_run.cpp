#include "support/program_run.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace velk::testing {
namespace {

// What the child needs, made before the fork so that the child only calls the system.
struct Prepared {
  std::vector<std::string> words;  // the launcher, the program and its arguments
  std::vector<char*> argv;
  std::vector<std::string> settings;
  std::vector<char*> added;    // NAME=VALUE, for putenv
  std::vector<char*> removed;  // NAME
};

Prepared Prepare(const ProgramCall& call) {
  Prepared prepared;
  prepared.words = call.launcher;
  prepared.words.push_back(VELK_BINARY);
  prepared.words.insert(prepared.words.end(), call.arguments.begin(), call.arguments.end());
  for (std::string& word : prepared.words) prepared.argv.push_back(word.data());
  prepared.argv.push_back(nullptr);
  // velk's messages in English, whatever language the person running the tests has chosen;
  // a call that names LANGUAGE or LC_MESSAGES itself has its own.
  for (const char* language : {"LANGUAGE", "LC_MESSAGES=C"}) {
    const std::string_view name(language, std::strcspn(language, "="));
    bool named = false;
    for (const std::string& setting : call.environment) {
      named = named || setting.substr(0, setting.find('=')) == name;
    }
    if (!named) prepared.settings.push_back(language);
  }
  prepared.settings.insert(prepared.settings.end(), call.environment.begin(),
                           call.environment.end());
  for (std::string& setting : prepared.settings) {
    (setting.find('=') == std::string::npos ? prepared.removed : prepared.added)
        .push_back(setting.data());
  }
  return prepared;
}

void Limit(int resource, rlim_t value) {
  const rlimit held{value, value};
  if (setrlimit(resource, &held) != 0) _exit(125);
}

// In the child: the folder, the environment, the limits, the descriptors; then the
// program. Standard output and error are set by then unless `output` names a file for both.
[[noreturn]] void Become(const ProgramCall& call, Prepared& prepared, bool setInput,
                         const char* output) {
  if (!call.folder.empty() && chdir(call.folder.c_str()) != 0) _exit(126);
  for (char* name : prepared.removed) unsetenv(name);
  for (char* setting : prepared.added) putenv(setting);
  if (setInput) {
    const int in = open(call.input.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
    if (in > STDERR_FILENO) close(in);
  }
  if (output != nullptr) {
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) _exit(126);
    if (out > STDERR_FILENO) close(out);
  }
  if (kAddressSpaceCanBeLimited && call.limits.addressSpaceBytes != 0) {
    Limit(RLIMIT_AS, call.limits.addressSpaceBytes);
  }
  if (call.limits.fileSizeBytes != 0) Limit(RLIMIT_FSIZE, call.limits.fileSizeBytes);
  if (call.limits.openFiles != 0) Limit(RLIMIT_NOFILE, call.limits.openFiles);
  if (call.limits.noCoreFiles) Limit(RLIMIT_CORE, 0);
  if (call.onlyStandardFiles) close_range(3, ~0U, 0);
  execv(prepared.argv[0], prepared.argv.data());
  _exit(127);
}

std::string ReadAndRemove(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  return bytes;
}

// A run on a pseudo-terminal: all it wrote there, until it closed its side.
ProgramRun RunOnTerminal(const ProgramCall& call) {
  Prepared prepared = Prepare(call);
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &raw, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) Become(call, prepared, false, nullptr);
  ProgramRun run;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = read(master, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the program's side is closed
    run.output.append(buffer.data(), static_cast<size_t>(got));
  }
  close(master);
  run.status = WaitForProgram(child);
  return run;
}

}  // namespace

pid_t StartProgram(const ProgramCall& call) {
  Prepared prepared = Prepare(call);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    Become(call, prepared, true, call.outputFile.empty() ? nullptr : call.outputFile.c_str());
  }
  return child;
}

int WaitForProgram(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

ProgramRun RunProgram(const ProgramCall& call) {
  if (call.onTerminal) return RunOnTerminal(call);
  ProgramRun run;
  if (!call.outputFile.empty()) {
    run.status = WaitForProgram(StartProgram(call));
    return run;
  }
  // What the run writes goes to two files, in its folder (as beside a player's files) or
  // in a folder of their own, and is read back once it has ended.
  std::string own;
  std::string folder = call.folder;
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = own = pattern;
  }
  const std::string outputFile = folder + "/.stdout", errorFile = folder + "/.stderr";
  Prepared prepared = Prepare(call);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(126);
    }
    if (out > STDERR_FILENO) close(out);
    if (err > STDERR_FILENO) close(err);
    Become(call, prepared, true, nullptr);
  }
  run.status = WaitForProgram(child);
  run.output = ReadAndRemove(outputFile);
  run.errors = ReadAndRemove(errorFile);
  if (!own.empty()) rmdir(own.c_str());
  return run;
}

}  // namespace velk::testing
