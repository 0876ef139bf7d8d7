// Faults in the writes of the program's files, for the tests of saving: the test binary is
// linked with every write() of the program going through a wrapper (-Wl,--wrap=write), which
// makes the fault set here in writes to regular files and passes every other write on.
#pragma once

namespace velk {

// After so many bytes written to regular files, the next write fails with this errno value
// (and the fault is over). A negative count makes no fault.
struct WriteFault {
  long long failAfterBytes = -1;
  int errorNumber = 0;
};
extern WriteFault writeFault;

}  // namespace velk
