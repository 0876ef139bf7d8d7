#include "tools/tools.h"

#include <iostream>

#include "tools/check.h"
#include "tools/show.h"

namespace velk {

int CheckScenarios(const std::vector<std::string>& files) {
  return tools::CheckScenarioFiles(files, std::cout);
}

int ShowCharacter(const std::string& file) {
  return tools::ShowCharacterFile(file, std::cout, tools::PortraitColoursFromEnvironment());
}

}  // namespace velk
