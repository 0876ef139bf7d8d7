#include "console/services/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <string>
#include <vector>

namespace velk {
namespace {

// Writes the file as a new one in place of whatever has the name: a link there, or a name
// of another file (a hard link), is replaced, never written through, so that a picture
// never lands in a file of the run. False with errno when it cannot be written.
bool WriteNewFile(const std::string& path, const uint8_t* bytes, size_t size) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) fd = open(path.c_str(), kFlags, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int why = wrote < 0 ? errno : EIO;
      close(fd);
      errno = why;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return close(fd) == 0;
}

}  // namespace

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& rgb, int width,
                  int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> png;
  bool made = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), width * 3,
                                        nullptr) != 0;
  if (made) {
    png.resize(size);
    made = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), width * 3,
                                     nullptr) != 0;
  }
  png_image_free(&image);
  if (!made) {
    errno = ENOMEM;
    return false;
  }
  return WriteNewFile(path, png.data(), static_cast<size_t>(size));
}

}  // namespace velk
