/*
 * Turns an error number into a thrown FatalError, unwinding the caller.
 */
#include "console/services/run_end.h"

namespace velk {

void RaiseFatal(int number) { throw FatalError{number}; }

}  // namespace velk
