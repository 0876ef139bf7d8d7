// The calls of the console that the browser's C library declares but does not have. The
// browser's file system has no extended attributes and reserves no room ahead, and a
// browser runs no processes of its own, so each answers as a system without the feature.
#include <errno.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/xattr.h>

extern "C" {

int fallocate(int, int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}

ssize_t flistxattr(int, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t fgetxattr(int, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
  errno = ENOTSUP;
  return -1;
}

int fremovexattr(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

int prctl(int, ...) {
  errno = EINVAL;
  return -1;
}

}  // extern "C"
