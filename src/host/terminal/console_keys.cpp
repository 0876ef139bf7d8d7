#include "host/terminal/console_keys.h"

namespace velk::terminal {

bool ConsoleKeyReader::Feed(const std::string& bytes, std::deque<uint8_t>& keys) {
  bool going = true;
  for (char byte : bytes) going = decoder_.Feed(static_cast<uint8_t>(byte), keys) && going;
  // Each event is a whole key: Esc is Esc alone, never the start of a sequence.
  if (decoder_.Pending()) decoder_.Flush(keys);
  return going;
}

bool ConsoleKeyReader::Take(const ConsoleKeyEvent& event, std::deque<uint8_t>& keys) {
  if (!event.down) return true;
  std::string bytes;
  if (event.unit == 0) {
    switch (event.virtualKey) {
      case kVirtualUp:
        bytes = "\x1b[A";
        break;
      case kVirtualDown:
        bytes = "\x1b[B";
        break;
      case kVirtualRight:
        bytes = "\x1b[C";
        break;
      case kVirtualLeft:
        bytes = "\x1b[D";
        break;
      // Keys of a control byte, where the console gives them without their character.
      case kVirtualReturn:
        bytes = "\r";
        break;
      case kVirtualBackspace:
        bytes = "\b";
        break;
      case kVirtualTab:
        bytes = "\t";
        break;
      case kVirtualEscape:
        bytes = "\x1b";
        break;
      default:
        return true;  // Shift, the function keys: nothing the console takes
    }
  } else {
    bytes = units_.Take(event.unit);
    if (bytes.empty()) return true;  // half a surrogate pair
  }
  bool going = true;
  for (uint16_t n = 0; n < std::max<uint16_t>(event.repeat, 1); ++n) {
    going = Feed(bytes, keys) && going;
  }
  return going;
}

}  // namespace velk::terminal
