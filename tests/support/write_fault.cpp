/*
 * Passes writes to regular files on until the byte count of the one shared fault is used up, then
 * fails a single write and clears the fault.
 */
#include "support/write_fault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace velk {

WriteFault writeFault;

}  // namespace velk

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);

// Every write() of the program's code in the test binary comes here first.
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
  velk::WriteFault& fault = velk::writeFault;
  struct stat info;
  if (fault.failAfterBytes < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return __real_write(fd, data, size);
  }
  if (fault.failAfterBytes == 0) {
    errno = fault.errorNumber;
    fault = velk::WriteFault{};
    return -1;
  }
  // A write across the limit is cut short: with 10 bytes left, one of 25 hands on 10.
  const size_t piece = std::min(size, static_cast<size_t>(fault.failAfterBytes));
  const ssize_t wrote = __real_write(fd, data, piece);
  if (wrote > 0) fault.failAfterBytes -= wrote;
  return wrote;
}
