/*
 * Ends a run on a cleared screen; writes not yet closed are dropped.
 */
#include "console/machine/finish.h"

#include "console/machine/fatal_error_stop.h"
#include "console/machine/files.h"
#include "console/machine/text_screen.h"

namespace velk {

void FinishSequence() {
  ClearScreen(0);
  CloseAllFiles();
  EndProgram();
}

}  // namespace velk
