/*
 * Composes the escape sequences and frame bytes as strings; writing them out is left to the
 * caller.
 */
#include "host/terminal/console_screen.h"

namespace velk::terminal {

std::string ConsoleScreen::Enter() { return "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J"; }

std::string ConsoleScreen::Leave() { return "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l"; }

std::string ConsoleScreen::Title(std::string_view utf8) {
  return "\x1b]2;" + std::string(utf8) + "\x07";
}

std::string ConsoleScreen::Draw(const Console& console, bool graphicsHidden, int rows) {
  BuildFrame(console, graphicsHidden, frame_, traits_);
  std::string out;
  writer_.Render(frame_, out, rows);
  // Place comes last: it wraps the writer's finished bytes and tests whether there are any.
  cursor_.Place(out);
  return out;
}

}  // namespace velk::terminal
