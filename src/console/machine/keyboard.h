// The keyboard: single keys, typed lines, and the bell.
#pragma once

#include <string>

namespace velk {

// Waits for one key and gives it as a text of one byte; nothing is shown.
std::string WaitKey();

// Prints the prompt, reads one edited line and takes one item from it; a line with more
// than the item is refused with a notice and read again. The masked form shows one "*"
// per typed character.
std::string PromptedEntry(const std::string& prompt, bool masked);

// Reads one edited line after the prompt, with no item rules (the interactive shell).
std::string ReadEditedLine(const std::string& prompt);

// Takes the item from a typed line; false when the line is to be refused.
bool TakeEntryItem(const std::string& line, std::string& item);

// Sounds the console bell once.
void Beep();

// Throws away the keys typed so far.
void DiscardTypedKeys();

}  // namespace velk
