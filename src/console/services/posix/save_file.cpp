#include "console/services/save_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "console/services/file_attributes.h"
#include "console/services/file_hold.h"
#include "console/services/host_files.h"
#include "console/services/link_rule.h"
#include "console/services/run_end.h"
#include "console/services/save_leftovers.h"

namespace velk {
namespace {

// Writes everything; false with the errno value when a write fails.
bool WriteAll(int fd, const std::string& data, int& errorNumber) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t wrote = write(fd, data.data() + done, data.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Every signal that can wait waits while it lives: Ctrl+C, or a terminal hung up, never
// ends the run between the write in place and the size that goes with it.
class SignalsHeldOff {
 public:
  SignalsHeldOff() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t before_;
};

// The file itself opened for writing, for reading too when it may be read (the old
// contents can then be put back). A write refused by its permissions: ERR=70.
int OpenTheFile(const std::string& path) {
  const int flags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags);
  if (fd < 0) RaiseFatal(WriteErrorNumber(errno));
  return fd;
}

// The file a save replaces, as the save found it.
struct OldFile {
  int fd;
  struct stat info;
};

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the new file beside the target with the old file's owner, group, mode and extended
// attributes, or as a new file gets them when there is no old one. False when it cannot
// be all of that.
bool MakeNewFile(PendingSave& save, const OldFile* old) {
  const std::string pattern = NewFilePattern(DirectoryOf(save.targetPath));
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  HoldNewFile(fd);
  bool made;
  if (old != nullptr) {
    struct stat info;
    const bool sameOwner = fstat(fd, &info) == 0 && info.st_uid == old->info.st_uid &&
                           info.st_gid == old->info.st_gid;
    // The mode after the owner: a change of owner takes the set-id bits away.
    made = (sameOwner || fchown(fd, old->info.st_uid, old->info.st_gid) == 0) &&
           fchmod(fd, old->info.st_mode & 07777) == 0 && CopyExtendedAttributes(old->fd, fd);
  } else {
    made = fchmod(fd, NewFileMode()) == 0;
  }
  if (!made) {
    const int errorNumber = errno;
    close(fd);
    unlink(name.data());
    errno = errorNumber;
    return false;
  }
  save.fd = fd;
  save.newFilePath = name.data();
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The new file is written whole and is on the disk before it takes the old name, so the
// name always holds either the old contents or the new ones.
int WriteAndRename(PendingSave& save, const std::string& contents) {
  int errorNumber = 0;
  if (!WriteAll(save.fd, contents, errorNumber)) return errorNumber;
  if (fsync(save.fd) != 0) return errno;
  // The run's hold on the character goes with the name: the new file is held before it
  // takes the name, so that another run never finds the name unheld.
  int carried = CarryHoldTo(save.targetPath, save.newFilePath);
  const int fd = save.fd;
  save.fd = -1;
  errorNumber = 0;
  if (close(fd) != 0) {
    errorNumber = errno;
  } else {
    HoldCarried(carried);  // the new file's own lock went with its descriptor
    if (rename(save.newFilePath.c_str(), save.targetPath.c_str()) != 0) errorNumber = errno;
  }
  if (errorNumber != 0) {
    if (carried >= 0) close(carried);
    return errorNumber;
  }
  HoldMoved(carried);
  save.newFilePath.clear();
  SyncFolder(DirectoryOf(save.targetPath));
  return 0;
}

// The first `length` bytes of the file, or false when they cannot be read.
bool ReadStart(int fd, size_t length, std::string& bytes) {
  bytes.resize(length);
  size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, bytes.data() + done, length - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// After a failed write in place: the old start and the old size again, on the disk.
void PutBack(int fd, const std::string& oldStart, off_t oldSize) {
  size_t done = 0;
  while (done < oldStart.size()) {
    const ssize_t wrote = pwrite(fd, oldStart.data() + done, oldStart.size() - done,
                                 static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
  if (ftruncate(fd, oldSize) == 0) fsync(fd);
}

// The file rewritten through a descriptor opened for this save, whose writes begin at the
// start of the file. Only the bytes the new contents cover are read back first: the rest
// of a longer old file is never written, only cut off at the end.
int WriteInPlace(int fd, const std::string& contents) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  const off_t oldSize = info.st_size;
  const off_t newSize = static_cast<off_t>(contents.size());
  // The room first: a disk too full for the new contents stops the save before the file
  // is touched. A file system that cannot reserve room goes on without.
  if (newSize > oldSize && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    return errno;
  }
  std::string oldStart;
  const bool canPutBack =
      ReadStart(fd, static_cast<size_t>(std::min(oldSize, newSize)), oldStart);
  int errorNumber = 0;
  {
    SignalsHeldOff heldOff;
    if (WriteAll(fd, contents, errorNumber) && ftruncate(fd, newSize) != 0) errorNumber = errno;
  }
  if (errorNumber == 0 && fsync(fd) != 0) errorNumber = errno;
  if (errorNumber != 0 && canPutBack) PutBack(fd, oldStart, oldSize);
  return errorNumber;
}

}  // namespace

PendingSave BeginSave(const std::string& hostPath) {
  PendingSave save;
  save.targetPath = FollowLinkInItsFolder(hostPath);
  const std::string folder = DirectoryOf(save.targetPath);
  OldFile old;
  if (lstat(save.targetPath.c_str(), &old.info) != 0) {
    if (errno != ENOENT) RaiseFatal(WriteErrorNumber(errno));
    RemoveLeftoverNewFiles(folder);
    if (!MakeNewFile(save, nullptr)) RaiseFatal(WriteErrorNumber(errno));
    return save;
  }
  if (!S_ISREG(old.info.st_mode)) RaiseFatal(75);  // a folder, a device, a pipe
  old.fd = OpenTheFile(save.targetPath);
  if (fstat(old.fd, &old.info) != 0 || !S_ISREG(old.info.st_mode) ||
      (old.info.st_mode & 0222) == 0) {
    close(old.fd);
    RaiseFatal(S_ISREG(old.info.st_mode) ? 70 : 75);
  }
  RemoveLeftoverNewFiles(folder);
  if (old.info.st_nlink == 1 && MakeNewFile(save, &old)) {
    close(old.fd);
    return save;
  }
  save.fd = old.fd;
  save.inPlace = true;
  return save;
}

int FinishSave(PendingSave& save, const std::string& contents) {
  const int errorNumber =
      save.inPlace ? WriteInPlace(save.fd, contents) : WriteAndRename(save, contents);
  AbandonSave(save);  // what is still open or not put in place
  return errorNumber;
}

void AbandonSave(PendingSave& save) {
  if (save.fd >= 0) close(save.fd);
  save.fd = -1;
  if (!save.newFilePath.empty()) unlink(save.newFilePath.c_str());
  save.newFilePath.clear();
}

}  // namespace velk
