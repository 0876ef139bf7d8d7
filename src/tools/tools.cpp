#include "tools/tools.h"

#include <unistd.h>

#include <iostream>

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

}  // namespace

int CheckScenarios(const std::vector<std::string>& files, bool json) {
  std::vector<std::string> named;
  for (const std::string& file : files) named.push_back(AsTheRunnerNamesIt(file, "VLK"));
  return tools::CheckScenarioFiles(named, std::cout,
                                   json ? tools::ReportFormat::kJson : tools::ReportFormat::kText);
}

int OutlineScenario(const std::string& file, bool json) {
  return tools::OutlineQuestFile(AsTheRunnerNamesIt(file, "VLK"), json, std::cout, std::cerr);
}

int ConvertFile(const std::string& in, const std::string& out, bool toUtf8,
                const std::optional<std::string>& replacement) {
  return tools::ConvertTextFile(
      {.in = in, .out = out, .toUtf8 = toUtf8, .replacement = replacement}, std::cout,
      std::cerr);
}

int ShowCharacter(const std::string& file) {
  return tools::ShowCharacterFile(AsTheRunnerNamesIt(file, "KMB"), std::cout,
                                  tools::PortraitColoursFor(isatty(STDOUT_FILENO) == 1));
}

}  // namespace velk
