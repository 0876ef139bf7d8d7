// Locks on files on Windows that keep no one from reading or writing them: each takes one
// byte far past any file's end, where a lock stops nothing but another lock on that byte.
// A lock goes with its handle, and with the process when it ends.
#pragma once

#include <windows.h>

namespace velk::win32 {

// The byte of the run's hold on its character, and the byte of a save's new file.
constexpr unsigned long long kHoldByte = 1ull << 62;
constexpr unsigned long long kNewFileByte = kHoldByte + 1;

// Takes the lock without waiting: false when another handle has it (or it cannot be taken).
bool LockByte(HANDLE file, unsigned long long byte);

// Whether another handle has the byte locked now.
bool ByteIsLocked(HANDLE file, unsigned long long byte);

}  // namespace velk::win32

namespace velk {

// A hold carried over a save (CarryHoldTo) whose new file did not take the name: the old
// file is held again.
void DropCarriedHold(int carried);

}  // namespace velk
