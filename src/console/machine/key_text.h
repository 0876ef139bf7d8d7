// Keys written as text: the --keys option and the key lines of a play record. UTF-8 text
// stands for its Shift_JIS (CP932) bytes; the escapes \r and \n (Return, 0x0D), \e (Esc),
// \b (Backspace), \t (Tab), \\ and \xHH (that byte) stand for the keys that type no
// character and for any byte at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk {

// The key bytes of the text; nothing when an escape is bad (an unknown letter, a \x
// without two hexadecimal digits, a \ at the end).
std::optional<std::string> KeysFromText(std::string_view text);

// The text that KeysFromText reads back to exactly these bytes: a character that has a
// UTF-8 form converting back to the same bytes is written as that (a blank as \x20, so
// that no text ends in a blank), Return, Esc, Backspace, Tab and \ as their escapes,
// every other byte as \xHH.
std::string TextOfKeys(std::string_view keys);

}  // namespace velk
