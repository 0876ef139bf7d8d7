// The host's side of the files: names in the host's encoding, the lookup that ignores the
// case of ASCII letters as a DOS file system does, and the error numbers of host errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velk {

// A name with a byte below 0x20 or one of * ? " < > | (the byte after a lead byte belongs
// to its character): ERR=64.
void CheckFileName(const std::string& cp932Name);

// The host path of a Shift_JIS file name.
std::string HostPath(const std::string& cp932Name);

// The path of an existing file, each part looked up exactly first and then without regard
// to ASCII case (the first match in byte order). A missing last part: ERR=53; a missing
// or non-directory part before it: ERR=76.
std::string FindExisting(const std::string& hostPath);

// The same lookup for the tools: gives 0 and the path found, or the error number.
int LookUpExisting(const std::string& hostPath, std::string& found);

// The names of a folder's entries, in the order the folder gives them; false when it
// cannot be read (errno tells why).
bool ReadFolder(const std::string& folder, std::vector<std::string>& names);

// Whether the name's extension (after its last point) is this one, whatever the case of
// its ASCII letters.
bool HasExtension(const std::string& name, const std::string& extension);

// The regular files of the current folder whose extension is this one whatever the case
// of its ASCII letters, sorted by their bytes (host names).
std::vector<std::string> FilesWithExtension(const std::string& extension);

// The real path of an existing path (every link followed, no "." or ".."); nothing when it
// cannot be found.
std::optional<std::string> RealPath(const std::string& path);

// The folder part of a host path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// The error number for an errno value met while opening or reading a file.
int ReadErrorNumber(int errorNumber);

// The error number for an errno value met while writing a file.
int WriteErrorNumber(int errorNumber);

}  // namespace velk
