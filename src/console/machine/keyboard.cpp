#include "console/machine/keyboard.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "console/machine/key_codes.h"
#include "console/services/run_end.h"
#include "console/machine/text_screen.h"

namespace velk {
namespace {

// The next typed byte, waiting for it when none is queued. The watch hears of every byte
// the run takes, and of the wait before it (the play record and the transcript are
// written out then, so that a run killed while it waits leaves both usable up to there).
unsigned char TakeKey() {
  ShowScreen();
  console.display->TakingKey();
  if (console.watch != nullptr) console.watch->TakesKey();
  if (console.keys.empty() && !console.display->WaitForKeys(console.keys)) {
    std::fputs(LocaleFromUtf8(_("velk: the scripted keys ran out\n")).c_str(), stderr);
    throw RunEnded{3};
  }
  unsigned char byte = console.keys.front();
  console.keys.pop_front();
  if (console.watch != nullptr) console.watch->TookKey(byte);
  return byte;
}

// Where one typed character's echo was written, so that Backspace can take it back.
struct Echo {
  int row;
  int column;
  uint64_t scrolls;  // the scroll count after the echo, to follow the row when text moves
  size_t bytes;      // the character's length in the line
};

// The display's text cursor during an entry: at the cell of the next character while the
// entry waits for a key (on the row's last cell while the text cursor is past it), and off
// once the entry is over, however it is left.
class EntryCursor {
 public:
  EntryCursor() = default;
  EntryCursor(const EntryCursor&) = delete;
  EntryCursor& operator=(const EntryCursor&) = delete;
  ~EntryCursor() { Off(); }

  void Follow() {
    console.display->SetEntryCursor(true, console.text.row,
                                    std::min(console.text.column, kTextColumns));
  }
  void Off() { console.display->SetEntryCursor(false, 0, 0); }
};

// Reads one line with the line editing of the entries: characters are echoed when they
// are complete ("*" for each when masked), Backspace takes the last one back, other bytes
// below 0x20 are ignored, Return ends the line and moves to the next row.
std::string EditLine(const std::string& prompt, bool masked) {
  PrintText(prompt, false);
  if (console.watch != nullptr) console.watch->Waits(WaitKind::kLine);
  std::string line;
  std::vector<Echo> echoes;
  int pendingLead = -1;  // a lead byte waiting for the rest of its character
  EntryCursor cursor;
  for (;;) {
    cursor.Follow();
    unsigned char byte = TakeKey();
    if (byte == kKeyReturn) break;
    if (byte == kKeyBackspace) {
      if (pendingLead >= 0) {
        pendingLead = -1;
      } else if (!echoes.empty()) {
        Echo echo = echoes.back();
        echoes.pop_back();
        line.resize(line.size() - echo.bytes);
        if (console.watch != nullptr && console.watch->watchesText) console.watch->TakesBack();
        int row = echo.row - static_cast<int>(console.text.scrolls - echo.scrolls);
        if (row >= 1) {
          BlankCharacterAt(row, echo.column);
          console.text.row = row;
          console.text.column = echo.column;
        } else {
          console.text.row = 1;
          console.text.column = 1;
        }
        ShowScreen();
      }
      continue;
    }
    if (byte < 0x20) continue;
    std::string character;
    if (pendingLead >= 0) {
      character = {static_cast<char>(pendingLead), static_cast<char>(byte)};
      pendingLead = -1;
    } else if (IsLeadByte(byte)) {
      pendingLead = byte;
      continue;
    } else {
      character = std::string(1, static_cast<char>(byte));
    }
    PrintText(masked ? std::string("*") : character, false);
    int width = masked ? 1 : static_cast<int>(character.size());
    echoes.push_back(Echo{console.text.row, console.text.column - width, console.text.scrolls,
                          character.size()});
    line += character;
  }
  cursor.Off();
  LineEnd();
  ShowScreen();
  return line;
}

}  // namespace

std::string WaitKey() {
  if (console.watch != nullptr) console.watch->Waits(WaitKind::kKey);
  return std::string(1, static_cast<char>(TakeKey()));
}

bool TakeEntryItem(const std::string& line, std::string& item) {
  size_t i = 0;
  const size_t size = line.size();
  while (i < size && line[i] == ' ') ++i;
  if (i < size && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string::npos) {
      item = line.substr(i + 1);
      i = size;
    } else {
      item = line.substr(i + 1, close - i - 1);
      i = close + 1;
    }
  } else {
    size_t comma = line.find(',', i);
    if (comma == std::string::npos) comma = size;
    size_t end = comma;
    while (end > i && line[end - 1] == ' ') --end;
    item = line.substr(i, end - i);
    i = comma;
  }
  while (i < size && line[i] == ' ') ++i;
  return i == size;
}

std::string PromptedEntry(const std::string& prompt, bool masked) {
  for (;;) {
    std::string line = EditLine(prompt, masked);
    std::string item;
    if (TakeEntryItem(line, item)) return item;
    LineEnd();
    PrintText(SJIS("再入力してください"), true);
  }
}

std::string ReadEditedLine(const std::string& prompt) { return EditLine(prompt, false); }

void Beep() {
  ++console.beeps;
  console.display->SoundBell();
  Pause(PauseKind::kBellGap);
}

void DiscardTypedKeys() {
  console.display->PollKeys(console.keys);
  console.keys.clear();
}

}  // namespace velk
