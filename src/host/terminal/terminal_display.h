// The terminal display on a given pair of terminal descriptors; MakeTerminalDisplay uses
// standard input and output. One terminal display exists at a time: it owns the process's
// handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH and
// SIGALRM while it is active.
//
// What it does:
// - Output in the character set of the environment's locale: UTF-8, Shift_JIS or EUC-JP;
//   keys typed in it come as their Shift_JIS bytes. A locale in another set is refused
//   before the terminal is touched.
// - Characters of ambiguous width (○, ■, …) are drawn as wide as the terminal draws them:
//   the command line says how wide, or the terminal is asked at the start (its answer is
//   never taken as keys; one that does not answer is taken as drawing them narrow).
// - Raw mode: no echo, no line editing, no flow control, no CR/NL translation. Ctrl+C and
//   Ctrl+Z keep their signals; the handlers pass them on to the process groups of the shell
//   commands (console/services/command_groups.h), which run apart from the terminal's own group.
// - Ctrl+C (or SIGINT) ends the run at once with status 130: the next call of Show,
//   PollKeys, WaitForKeys, SoundBell or Pause throws RunEnded{130}; a wait in progress is
//   cut short. SIGTERM and SIGHUP do the same with 128 + the signal's number; when the run
//   does not come back to the display within two seconds (or a second such signal comes),
//   the terminal is put back and the process exits at once with that status.
// - Every way out puts the terminal back as it was found: Finish, the destructor, exit(),
//   the signals above, abort().
// - Ctrl+Z stops the commands' groups, puts the terminal back and stops; fg sets raw mode
//   again, continues the groups and redraws.
// - The empty DOS line hands the terminal to the player's own shell ($SHELL, else /bin/sh):
//   the modes put back as for Ctrl+Z, the shell's own process group in the foreground
//   until the shell ends, then raw mode again and the screen drawn again unchanged.
// - A resize redraws; below 80 x 24 (row 25 is never written by text) a notice is shown,
//   and drawing waits until the terminal is large enough again; keys typed while the
//   notice shows are dropped, not taken as game input.
#pragma once

#include <memory>
#include <string>

#include "console/machine/display.h"

namespace velk {

// The terminal display; nothing when standard input or output is no terminal, or (with the
// one line that says why in refusal) when the locale's character set cannot show Japanese.
std::unique_ptr<Display> MakeTerminalDisplay(const DisplayOptions& options,
                                             std::string* refusal = nullptr);

namespace terminal {

// How long the rest of an escape sequence may take to come before Escape counts as typed
// alone.
constexpr int kEscapeWaitMs = 40;

// Nothing when the descriptors are no terminal, another terminal display is active or the
// locale cannot show Japanese (said in refusal).
std::unique_ptr<Display> MakeTerminalDisplayOn(int inputFd, int outputFd,
                                               const DisplayOptions& options,
                                               std::string* refusal = nullptr);

}  // namespace terminal
}  // namespace velk
