#include "console/machine/shell.h"

#include <string>

#include "console/machine/console.h"
#include "console/machine/display.h"
#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "console/services/run_end.h"
#include "console/services/shell_command.h"
#include "console/services/utf8_pieces.h"

namespace velk {
namespace {

// Hides the graphics while a command has the screen, and shows them again afterwards.
void HideGraphics(bool hidden) {
  console.graphics.hidden = hidden;
  console.display->SetGraphicsHidden(hidden);
  ShowScreen();
}

// Turns the command's UTF-8 output into Shift_JIS text for the screen, piece by piece:
// a character split between two reads waits for its rest, and a CR directly followed by
// an LF is one line end. While the command runs, the display keeps answering (a window
// its events); the run may end there.
class ShellScreen final : public ShellOutput {
 public:
  void Write(const char* data, size_t size, bool finished) override {
    pending.append(data, size);
    // Leave an unfinished UTF-8 sequence at the end for the next read.
    const size_t complete = finished ? pending.size() : CompleteUtf8Length(pending);
    std::string text = Cp932FromUtf8(std::string_view(pending).substr(0, complete));
    pending.erase(0, complete);
    std::string shown;
    shown.reserve(text.size());
    for (char byte : text) {
      if (byte == '\n' && lastWasCr) {
        lastWasCr = false;
        continue;
      }
      lastWasCr = byte == '\r';
      shown.push_back(byte);
    }
    if (!shown.empty()) PrintText(shown, false);
  }
  void Waiting() override { console.display->PollKeys(console.keys); }

 private:
  std::string pending;
  bool lastWasCr = false;
};

}  // namespace

void RunShellCommand(const std::string& line, std::string* folder) {
  ShellScreen screen;
  RunShellLine(Utf8FromCp932(line), screen, folder);
}

void RunInteractiveShell() {
  // Each line starts where the line before it ended; the run stays where it is.
  std::string folder = CurrentFolder();
  for (;;) {
    std::string line = ReadEditedLine("$ ");
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    size_t last = line.find_last_not_of(' ');
    if (line.substr(first, last - first + 1) == "exit") return;
    if (folder.empty()) {
      RunShellCommand(line);
    } else {
      RunShellCommand(line, &folder);
    }
  }
}

void RunShell(const std::string& line) {
  if (line.size() > kLongestShellLine) RaiseFatal(5);
  if (console.settings.noShell) return;
  if (line.empty() && console.display->RunInteractiveShell()) return;
  HideGraphics(true);
  if (line.empty()) {
    RunInteractiveShell();
  } else {
    RunShellCommand(line);
  }
  HideGraphics(false);
}

}  // namespace velk
