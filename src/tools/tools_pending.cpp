/*
 * Answers two of the tools' calls with a line on stderr and status 2, opening no file.
 */
#include <cstdio>

#include "tools/tools.h"

namespace velk {

int CheckScenarios(const std::vector<std::string>&) {
  std::fputs("velk: --check is not available in this build yet\n", stderr);
  return 2;
}

int ShowCharacter(const std::string&) {
  std::fputs("velk: --show is not available in this build yet\n", stderr);
  return 2;
}

}  // namespace velk
