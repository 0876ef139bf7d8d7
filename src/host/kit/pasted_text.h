// Text a window takes from its clipboard, as the keys it types.
#pragma once

#include <string>

namespace velk {

// Pasted text (UTF-8) as the bytes typed: each character in CP932, a line end (LF, CR or CR
// LF) as Return; a character with no CP932 form is dropped and counted in `dropped`.
std::string BytesOfPaste(const char* utf8, int& dropped);

}  // namespace velk
