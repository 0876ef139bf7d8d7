// Asks the terminal how wide it draws a character of ambiguous width: ○ is written at the
// top left and the cursor's position asked for (ESC [ 6 n); the reply, ESC [ row ; column R,
// tells whether the cursor went on by one column or by two. The reply is taken out of what
// the terminal sends meanwhile, so that it never counts as typed keys; the rest was typed.
#pragma once

#include <optional>
#include <string>

#include "host/terminal/terminal_charset.h"
#include "host/terminal/terminal_screen.h"

namespace velk::terminal {

// How long the terminal has to answer; one that does not is taken as drawing narrow.
constexpr int kProbeWaitMs = 500;

// The bytes that write ○ at the top left and ask where the cursor is.
std::string ProbeRequest(CharsetEncoder& encoder);

// Takes the first whole cursor position reply out of `input`: the width it tells (column 2:
// narrow, 3: wide, else unknown), or nothing when `input` holds no whole reply.
std::optional<AmbiguousWidth> TakeProbeReply(std::string& input);

// Writes the request and reads the reply for up to timeoutMs. The bytes read that are no
// part of the reply are added to `typed`. A reply cut off by the time limit is dropped.
AmbiguousWidth ProbeAmbiguousWidth(int inputFd, int outputFd, CharsetEncoder& encoder,
                                   int timeoutMs, std::string& typed);

}  // namespace velk::terminal
