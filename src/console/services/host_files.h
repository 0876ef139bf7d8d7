// The host's side of the files: names in the host's encoding, the lookup that ignores the
// case of ASCII letters as a DOS file system does, and the error numbers of host errors.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace velk {

// A name with a byte below 0x20 or one of * ? " < > | (the byte after a lead byte belongs
// to its character): ERR=64.
void CheckFileName(const std::string& cp932Name);

// Names on disk are UTF-8, or the Shift_JIS bytes that archives from the old machines
// unpack to. The run names its files in Shift_JIS: each part of such a name is on disk
// either as its UTF-8 form or as its own bytes.

// The Shift_JIS reading of a host path, part by part: a part that is UTF-8 converted, any
// other part (Shift_JIS bytes) as it is.
std::string Cp932OfHostName(const std::string& hostName);

// A host path for what a person reads (error lines): a part that is UTF-8 as it is, any
// other part read as Shift_JIS.
std::string Utf8OfHostName(const std::string& hostName);

// The host path of a Shift_JIS file name: each part as the name on disk that is exactly it
// (its UTF-8 form first, then its own bytes), the UTF-8 form for a part that is not there.
std::string HostPath(const std::string& cp932Name);

// The host path of an existing file named in Shift_JIS, each part looked up exactly first
// (as HostPath does) and then among the folder's names whose reading is the part whatever
// the case of its ASCII letters (the first match in byte order). A missing last part:
// ERR=53; a missing or non-directory part before it: ERR=76.
std::string FindExisting(const std::string& cp932Name);

// The same lookup: gives 0 and the host path found, or the error number.
int LookUpExisting(const std::string& cp932Name, std::string& found);

// The same lookup for a name given as a host path (the tools' arguments): each part exactly
// as given first.
int LookUpHostPath(const std::string& hostPath, std::string& found);

// The names of a folder's entries, in the order the folder gives them; false when it
// cannot be read (errno tells why).
bool ReadFolder(const std::string& folder, std::vector<std::string>& names);

// Whether two host names are the same but for the case of their ASCII letters, byte by
// byte (as the names of the files a run writes are compared).
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b);

// Whether the name's extension (after its last point) is this one, whatever the case of
// its ASCII letters.
bool HasExtension(const std::string& name, const std::string& extension);

// The regular files of the current folder whose extension is this one whatever the case
// of its ASCII letters, sorted by their bytes (host names).
std::vector<std::string> FilesWithExtension(const std::string& extension);

// The real path of an existing path (every link followed, no "." or ".."); nothing when it
// cannot be found.
std::optional<std::string> RealPath(const std::string& path);

// Opens a file for reading without waiting (a FIFO with no writer would block, a device
// such as /dev/zero would never end), and keeps it only when it is a regular file: the
// descriptor, blocking from then on, with what fstat says of it in `info`; -1 when it
// cannot be opened (errno tells why); kNotRegularFile for anything but a regular file.
constexpr int kNotRegularFile = -2;
int OpenRegularFile(const std::string& hostPath, struct stat& info);

// Opens a file for reading without waiting (a FIFO with no writer would block): the
// descriptor, or -1 (errno tells why).
int OpenWithoutWaiting(const std::string& hostPath);

// Whether anything has the name (a symbolic link itself, not its target).
bool NameExists(const std::string& hostPath);

// Reads up to `size` bytes at the offset without moving the descriptor's position, as
// pread does: the bytes read, 0 at the end, -1 on an error (errno tells why).
long long ReadAt(int fd, void* buffer, size_t size, unsigned long long offset);

// The longest file name, in bytes, that the folder of the host path holds.
size_t LongestNameIn(const std::string& hostPath);

// A write past the file-size limit (ulimit -f) fails with EFBIG, which each file reports
// as a write error, instead of killing the run without a word. Once, at the start.
void LetWritesPastTheSizeLimitFail();

// Makes a folder (with every permission the umask leaves): 0, or -1 with errno.
int MakeFolder(const std::string& hostPath);

// The folder part of a host path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// The error number for an errno value met while opening or reading a file.
int ReadErrorNumber(int errorNumber);

// The error number for an errno value met while writing a file.
int WriteErrorNumber(int errorNumber);

}  // namespace velk
