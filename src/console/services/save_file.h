// Saving a file whole while keeping what makes it that file: its inode and hard links, its
// owner, group, mode and extended attributes, and the symbolic link that names it. A save
// needs permission to write the file alone, never the folder.
//
// Two ways, chosen when the save begins:
// - renamed: the new contents go to a new file beside the old one (save_leftovers.h names
//   it), which takes the old name once it is whole on the disk. Taken when the new file can
//   be all the old one was: a regular file of one link, in a folder this run may write,
//   whose owner and group the new file can be given (the run's own, a group of the run's,
//   or any when root), and its extended attributes (an access ACL among them).
// - in place: otherwise (a second hard link, another user's file in a shared folder, a
//   folder that may not be written), the file itself is rewritten: the new contents whole
//   in memory first, room for them taken on the disk, one write from the start, the size
//   set after it, then fsync. A write that fails puts the old contents back when it can.
//
// A file that nobody may write (no write bit in its mode) is refused even to root, as the
// read-only attribute of the game's own disks refused it: ERR=70.
#pragma once

#include <string>

namespace velk {

struct PendingSave {
  std::string targetPath;  // the file written, a symbolic link followed
  int fd = -1;             // the new file, or the file itself when written in place
  bool inPlace = false;
  std::string newFilePath;  // renamed: the new file beside the target
};

// Gets ready to save the file at the host path (links followed by link_rule.h): refuses
// what may not be written, with the error number of the write, and chooses the way.
PendingSave BeginSave(const std::string& hostPath);

// Writes the contents and puts them in place. 0, or the errno value of the step that
// failed: renamed, the old file is then as it was; in place, it is as it was unless even
// putting the old contents back failed.
int FinishSave(PendingSave& save, const std::string& contents);

// Drops a save before it is finished: the file stays as it was.
void AbandonSave(PendingSave& save);

}  // namespace velk
