#include "tools/tools.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "console/services/host_files.h"
#include "tools/check.h"
#include "tools/convert.h"
#include "tools/outline.h"
#include "tools/show.h"

namespace velk {

namespace {

// A file named as the runner names it: when the name is no file, the name with the
// extension added (found whatever the case of its letters), as `velk HERO QUEST` names
// HERO.KMB and QUEST.VLK.
std::string AsTheRunnerNamesIt(const std::string& name, const std::string& extension) {
  std::string found;
  if (LookUpHostPath(name, found) == 0) return name;
  if (!HasExtension(name, extension) && LookUpHostPath(name + "." + extension, found) == 0) {
    return found;
  }
  return name;
}

// The C library's standard output or error as a stream, unbuffered (the C library buffers):
// the tools write through these, made when a tool first runs, so that the program's start
// does not set up the C++ standard streams (which the page would pay for at each load).
class CFileBuffer final : public std::streambuf {
 public:
  explicit CFileBuffer(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(bytes, 1, static_cast<size_t>(count), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

std::ostream& Out() {
  static CFileBuffer buffer(stdout);
  static std::ostream stream(&buffer);
  return stream;
}

std::ostream& Err() {
  static CFileBuffer buffer(stderr);
  static std::ostream stream(&buffer);
  return stream;
}

}  // namespace

int CheckScenarios(const std::vector<std::string>& files, bool json) {
  std::vector<std::string> named;
  for (const std::string& file : files) named.push_back(AsTheRunnerNamesIt(file, "VLK"));
  return tools::CheckScenarioFiles(named, Out(),
                                   json ? tools::ReportFormat::kJson : tools::ReportFormat::kText);
}

int OutlineScenario(const std::string& file, bool json) {
  return tools::OutlineQuestFile(AsTheRunnerNamesIt(file, "VLK"), json, Out(), Err());
}

int ConvertFile(const std::string& in, const std::string& out, bool toUtf8,
                const std::optional<std::string>& replacement) {
  return tools::ConvertTextFile(
      {.in = in, .out = out, .toUtf8 = toUtf8, .replacement = replacement}, Out(), Err());
}

int ShowCharacter(const std::string& file) {
  return tools::ShowCharacterFile(AsTheRunnerNamesIt(file, "KMB"), Out(),
                                  tools::PortraitColoursFor(isatty(STDOUT_FILENO) == 1));
}

}  // namespace velk
