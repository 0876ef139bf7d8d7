/*
 * Clears the screen and closes all files before ending the program.
 */
#include "app/finish.h"

#include "console/fatal_error_stop.h"
#include "console/files.h"
#include "console/text_screen.h"

namespace velk {

void FinishSequence() {
  ClearScreen(0);
  CloseAllFiles();
  EndProgram();
}

}  // namespace velk
