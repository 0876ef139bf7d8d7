/*
 * Builds the name pattern for new save files and parses such names back to find leftovers to
 * delete. Builder and parser share one layout, prefix, two dash-separated numbers and a random
 * tail, so they must change together.
 */
#include "console/services/save_leftovers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/services/host_files.h"
#include "console/services/save_leftover_runs.h"

namespace velk {
namespace {

constexpr char kPrefix[] = ".velk-save-";
// Less one for the terminating zero that sizeof counts.
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kRandomPartLength = 6;  // mkostemp's XXXXXX

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process id and start in a new file's name; false for any other name.
bool MakerOf(const std::string& name, std::string& pid, std::string& start) {
  if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
  const size_t pidEnd = name.find('-', kPrefixLength);
  if (pidEnd == std::string::npos) return false;
  const size_t startEnd = name.find('-', pidEnd + 1);
  // In .velk-save-12-345-abcdef, pidEnd is the dash after 12 and startEnd the one after 345;
  // exactly six characters must follow.
  if (startEnd == std::string::npos || name.size() - startEnd - 1 != kRandomPartLength) {
    return false;
  }
  pid = name.substr(kPrefixLength, pidEnd - kPrefixLength);
  start = name.substr(pidEnd + 1, startEnd - pidEnd - 1);
  // Both outputs are already overwritten when this yields false.
  return AllDigits(pid) && AllDigits(start) && pid.size() <= 10;
}

}  // namespace

std::string NewFilePattern(const std::string& folder) {
  return folder + "/" + kPrefix + ThisRunsMark() + "-XXXXXX";
}

void RemoveLeftoverNewFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (!ReadFolder(folder, names)) return;
  for (const std::string& name : names) {
    std::string pid, start;
    if (!MakerOf(name, pid, start) || !MakerHasEnded(pid, start)) continue;
    const std::string path = folder + "/" + name;
    // The result is ignored, so one failed removal does not stop the loop.
    if (!LeftoverStaysPut(path)) std::remove(path.c_str());
  }
}

}  // namespace velk
