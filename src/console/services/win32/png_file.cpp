// velk.exe writes no PNG pictures yet (MinGW in Debian has no libpng): a run asked for
// snapshots stops as one whose snapshots cannot be written.
#include "console/services/png_file.h"

#include <cerrno>

namespace velk {

bool WritePngFile(const std::string&, const std::vector<uint8_t>&, int, int) {
  errno = ENOSYS;
  return false;
}

}  // namespace velk
