// What a display does for the console: show the screen, hand over typed keys, sound the
// bell, make the pauses of the game last, hide the graphics while a shell command runs.
// The window, the terminal and the headless display each implement it.
#pragma once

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

class Display {
 public:
  virtual ~Display() = default;

  // The console may have changed: show it (a display may redraw later, on its own clock).
  virtual void Show(const Console& console) = 0;

  // Adds the keys typed so far to the queue without waiting.
  virtual void PollKeys(std::deque<uint8_t>& keys) = 0;

  // Waits until the queue holds at least one key. Returns false when no key will ever
  // come (the headless display's script has run out).
  virtual bool WaitForKeys(std::deque<uint8_t>& keys) = 0;

  // Sounds the bell once (the console has counted it already).
  virtual void SoundBell() = 0;

  // Lets one pause of the game pass.
  virtual void Pause(PauseKind kind) = 0;

  // The graphics are hidden while a shell command runs, shown again afterwards.
  virtual void SetGraphicsHidden(bool hidden) = 0;

  // The run has ended with this status; the display puts its device back as it found it.
  virtual void Finish(int status) = 0;

  // The files of the run are known: a display with a title shows them there.
  virtual void SetTitle(const std::string& /*utf8Title*/) {}
};

}  // namespace velk
