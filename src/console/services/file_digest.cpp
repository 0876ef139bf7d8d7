/*
 * Hashes a regular file piece by piece, so that memory use does not grow with its size, and writes
 * digests as 16 zero-padded hex digits.
 */
#include "console/services/file_digest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "console/services/host_files.h"

namespace velk {

std::string DigestText(uint64_t digest) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

std::optional<uint64_t> DigestOfFile(const std::string& hostPath) {
  struct stat info;
  const int fd = OpenRegularFile(hostPath, info);
  if (fd < 0) return std::nullopt;
  Fnv1a64 digest;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    // A signal came before any byte was read, so the read is repeated; other failures give
    // nothing, not a digest of part of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    digest.Pass(buffer.data(), static_cast<size_t>(got));
  }
  close(fd);
  return digest.value();
}

}  // namespace velk
