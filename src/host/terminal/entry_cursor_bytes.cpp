/*
 * Wraps a frame's bytes so that the cursor can leave for the entry's cell and come back.
 */
#include "host/terminal/entry_cursor_bytes.h"

namespace velk::terminal {

void EntryCursorBytes::Place(std::string& out) {
  static constexpr char kSave[] = "\0337";                     // DECSC
  static constexpr char kHideAndRestore[] = "\x1b[?25l\0338";  // DECRC
  const bool written = !out.empty();
  if (written && placed_) out.insert(0, kHideAndRestore);
  if (!entry_.on) {
    if (placed_ && !written) out += kHideAndRestore;
    placed_ = false;
    return;
  }
  if (placed_ && !written && entry_ == placedAt_) return;
  // A cursor that only moves keeps the earlier save: saving now would store the entry's cell as
  // the writer's place.
  if (written || !placed_) out += kSave;
  out += "\x1b[" + std::to_string(entry_.row) + ";" + std::to_string(entry_.column) + "H\x1b[?25h";
  placedAt_ = entry_;
  placed_ = true;
}

}  // namespace velk::terminal
