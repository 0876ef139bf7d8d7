// CP932 to UTF-8 and back over the generated tables, with the iconv(3) conventions, so that
// the page's iconv and velk.exe convert as the native build's: the whole input or up to the first
// character that does not convert (EILSEQ), is cut short (EINVAL) or finds no room (E2BIG).
#pragma once

#include <cstddef>

namespace velk::cp932 {

enum class Direction { kToCp932, kFromCp932 };

// Converts as iconv() does and gives what it would give: 0, or (size_t)-1 with errno set.
// Every character either converts whole or is left where it stands.
size_t Convert(Direction direction, char** in, size_t* inLeft, char** out, size_t* outLeft);

}  // namespace velk::cp932
