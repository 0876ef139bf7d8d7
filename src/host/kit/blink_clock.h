// The two blinks of a display that draws its own picture: blinking text, which turns with
// the wall clock, and the entry's cursor, whose blink starts where it last moved. The clock
// keeps what the picture last handed to the screen shows, so that the display composes and
// paints only when a phase turned or the cursor moved. Times are the display's own clock in
// milliseconds.
#pragma once

namespace velk {

// The entry's cursor, as the console last told it.
struct EntryCursor {
  bool on = false;
  int row = 0;     // 1 to 24
  int column = 0;  // 1 to 80
  bool operator==(const EntryCursor&) const = default;
};

class BlinkClock {
 public:
  // The console moved the entry's cursor, or switched it on or off; its blink starts now.
  void SetEntryCursor(bool on, int row, int column, double nowMs);
  const EntryCursor& Cursor() const { return cursor_; }

  // The phase of blinking text: shown (true) or hidden.
  static bool TextOn(double nowMs);
  // Whether the entry's cursor shows in this phase of its blink.
  bool CursorOn(double nowMs) const;

  // Milliseconds until blinking text on the screen or the cursor turns its phase; -1:
  // nothing blinks.
  int MillisecondsToTurn(double nowMs) const;

  // The screen was composed in this phase of blinking text, holding blinking text or not.
  void Composed(bool textOn, bool hasBlinkingText) {
    textShown_ = textOn;
    hasBlinkingText_ = hasBlinkingText;
  }
  // Blinking text is on the screen and its phase turned since the screen was composed.
  bool TextTurned(double nowMs) const { return hasBlinkingText_ && TextOn(nowMs) != textShown_; }

  // The picture handed to the screen holds the cursor (or not).
  void Handed(bool cursorOn) {
    cursorMoved_ = false;
    cursorShown_ = cursorOn;
  }
  // The picture must be handed again for the cursor: it moved, or its phase turned.
  bool CursorTurned(double nowMs) const {
    return cursorMoved_ || CursorOn(nowMs) != cursorShown_;
  }

 private:
  EntryCursor cursor_;
  double cursorSince_ = 0;      // when it last moved
  bool cursorMoved_ = false;    // moved, or came or went, since the picture was handed
  bool cursorShown_ = false;    // the picture last handed holds it
  bool hasBlinkingText_ = false;
  bool textShown_ = true;       // the phase of the composed screen
};

}  // namespace velk
