// UTF-8 text that arrives in pieces (a command's output, read by read): how much of what
// has come can be converted now, and how much waits for the next piece.
#pragma once

#include <cstddef>
#include <string_view>

namespace velk {

// The length of `bytes` without a UTF-8 sequence that is cut short at its end: that
// sequence waits for the rest of its bytes. A byte that starts no sequence converts on its
// own whatever follows it, so it never waits.
size_t CompleteUtf8Length(std::string_view bytes);

}  // namespace velk
