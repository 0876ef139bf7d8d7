// The one port of the console: what a display does for it. Show the screen, hand over
// typed keys, sound the bell, make the pauses of the game last, hide the graphics while a
// shell command runs. The window, the terminal and the headless display each implement it;
// the console calls it, and nothing above the console does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

namespace velk {

struct Console;

// The pauses of the game, so that each display can choose how long each lasts.
enum class PauseKind {
  kRoundTopReseeds,  // the 50 reseeds at the top of a battle round
  kHitPause,         // the 500 reseeds between an attacker line and its result line
  kFlash,            // one flash pause of a hit flash
  kBellGap,          // after each bell, so that a run of bells is heard one by one
  kFatalStop,        // the short pause before the fatal error stop waits for its key
};

// How long each pause lasts in a display that lets time pass, in milliseconds; --fast
// makes every one as short as the display allows. The bell gap is the time from the start
// of one bell to the start of the next.
constexpr int PauseMilliseconds(PauseKind kind) {
  switch (kind) {
    case PauseKind::kRoundTopReseeds:
      return 2;
    case PauseKind::kHitPause:
      return 330;
    case PauseKind::kFlash:
      return 25;
    case PauseKind::kBellGap:
      return 80;
    case PauseKind::kFatalStop:
      return 300;
  }
  return 0;
}

// When a pause begun at `now` ends, on a display's clock of milliseconds: a bell gap once
// the last bell's gap is over (`bellEnd`), any other pause after its length; with --fast
// at once.
constexpr uint64_t PauseEnd(PauseKind kind, uint64_t now, uint64_t bellEnd, bool fast) {
  if (fast) return now;
  if (kind == PauseKind::kBellGap) return std::max(now, bellEnd);
  return now + static_cast<uint64_t>(PauseMilliseconds(kind));
}

// A bell that sounds: a tone this long (within its bell gap above), or with --fast a click
// this long and no gap.
constexpr int kBellToneMilliseconds = 50;
constexpr int kFastBellToneMilliseconds = 10;

// The speeds a watched replay may take, its record's pace times this; the command line's
// and the watcher's keys stay within them.
constexpr double kSlowestWatch = 1.0 / 16;
constexpr double kFastestWatch = 1024;

// What the command line asks of the display it makes.
struct DisplayOptions {
  int scale = 2;            // window: pixels per screen pixel
  bool fullscreen = false;  // window: start in fullscreen
  bool fast = false;        // every pause and bell as short as the display allows
  bool mute = false;        // no sound
  std::string title;        // window title: the program and the two files
  int ambiguousWidth = 0;   // terminal: columns of a character of ambiguous width; 0: ask it
};

// Which calls may end the run: a display ends it by throwing RunEnded{status}
// (console/run_end.h) from Show, PollKeys, WaitForKeys, SoundBell, Pause,
// SetGraphicsHidden or RunInteractiveShell, when the player ends it (the window closed:
// 0; Ctrl+C or the page's stop: 130; SIGTERM, SIGHUP: 128 + the signal; the terminal
// gone: 129). The headless display never throws; its script running out ends the run
// through WaitForKeys returning false. Finish, SetEntryCursor, TakingKey, SetTitle and
// ShowStopReason never end the run.
class Display {
 public:
  virtual ~Display() = default;

  // The console may have changed: show it (a display may redraw later, on its own clock).
  // May end the run.
  virtual void Show(const Console& console) = 0;

  // Adds the keys typed so far to the queue without waiting. May end the run.
  virtual void PollKeys(std::deque<uint8_t>& keys) = 0;

  // Waits until the queue holds at least one key. Returns false when no key will ever
  // come (the headless display's script has run out). May end the run: the end of a
  // display's input (a closed window, a terminal gone) ends it here.
  virtual bool WaitForKeys(std::deque<uint8_t>& keys) = 0;

  // Sounds the bell once (the console has counted it already). May end the run.
  virtual void SoundBell() = 0;

  // Lets one pause of the game pass; keys typed meanwhile are kept. May end the run.
  virtual void Pause(PauseKind kind) = 0;

  // The graphics are hidden while a shell command runs, shown again afterwards. May end
  // the run.
  virtual void SetGraphicsHidden(bool hidden) = 0;

  // The run has ended with this status; the display puts its device back as it found it.
  // Never throws: it is called on the way out of every run, also one ended by RunEnded.
  virtual void Finish(int status) = 0;

  // The prompted entry waits for its keys (on) or is over (off): a display with a text
  // cursor shows it at the cell where the next character will go, row 1 to 24 and column
  // 1 to 80 (past the row's end it stands on the row's last cell, as a terminal's cursor
  // does), and none during a single-key wait. The console's screen is not changed by it,
  // so the trace and the snapshots never show it. The call only notes the cursor and never
  // throws: the entry switches it off also while it is left by an exception. The next Show
  // shows it.
  virtual void SetEntryCursor(bool /*on*/, int /*row*/, int /*column*/) {}

  // The run takes its next key now, typed ahead or waited for: the screen last shown is
  // the one the player answers. A display that keeps a picture after the run (the page's
  // canvas) keeps this one, not the blank screen the finish leaves. Never throws.
  virtual void TakingKey() {}

  // The files of the run are known: a display with a title shows them there. Never throws.
  virtual void SetTitle(const std::string& /*utf8Title*/) {}

  // The run stops on an error: where it stood and why, the line standard error gets after
  // the run ("velk: QUEST.VLK:12: ..."), told before the error stop waits for its key. A
  // display with a title or a message area of its own shows it there, so that the player
  // sees where the quest went wrong without a terminal. Never throws.
  virtual void ShowStopReason(const std::string& /*utf8Reason*/) {}

  // The empty DOS line: a display that hands its device over to the player's own shell
  // runs that shell until it ends, shows the screen again unchanged and returns true;
  // false (the default) when it does not, and the "$ " loop of console/machine/shell.h
  // runs. May end the run (an end signal while the shell runs).
  virtual bool RunInteractiveShell() { return false; }
};

}  // namespace velk
