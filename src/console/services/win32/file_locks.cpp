/*
 * Locks or probes one byte, its 64-bit position split across an OVERLAPPED.
 */
#include "console/services/win32/file_locks.h"

namespace velk::win32 {
namespace {

OVERLAPPED At(unsigned long long byte) {
  OVERLAPPED at{};
  // For 1 << 62, Offset is 0 and OffsetHigh 0x40000000.
  at.Offset = static_cast<DWORD>(byte & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(byte >> 32);
  return at;
}

}  // namespace

bool LockByte(HANDLE file, unsigned long long byte) {
  OVERLAPPED at = At(byte);
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

bool ByteIsLocked(HANDLE file, unsigned long long byte) {
  // Probes by locking; a failure other than a violation counts as unlocked.
  if (!LockByte(file, byte)) return GetLastError() == ERROR_LOCK_VIOLATION;
  OVERLAPPED at = At(byte);
  UnlockFileEx(file, 0, 1, 0, &at);
  return false;
}

}  // namespace velk::win32
