// The text the screen shows, in UTF-8: what the transcript writes as it is printed, and the
// text screen's rows as they stand (the page's text alternative to its canvas).
#pragma once

#include <cstddef>
#include <string>

#include "console/machine/console.h"

namespace velk {

// Appends characters the screen shows (Shift_JIS: single bytes, a lead byte with its trail,
// or a lead byte alone at the end, shown as a single byte) to utf8.
void AppendShownText(std::string& utf8, const char* bytes, size_t size);

// The characters of one row of the text screen, without the blanks at its end.
std::string ShownRow(const TextRow& row);

}  // namespace velk
