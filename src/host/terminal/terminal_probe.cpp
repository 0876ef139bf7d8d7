#include "host/terminal/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velk::terminal {
namespace {

constexpr char kCircle[] = "\xE2\x97\x8B";  // ○ U+25CB, of ambiguous width

// What stands at a place of the terminal's input: a whole cursor position reply (ESC [
// digits ; digits R), the start of one that has not come whole yet, or neither.
struct ReplyScan {
  size_t length = 0;  // of the whole reply; 0: none
  int column = 0;
  bool partial = false;
};

ReplyScan ScanReply(const std::string& input, size_t at) {
  ReplyScan scan;
  size_t i = at;
  if (i >= input.size() || input[i] != '\x1b') return scan;
  ++i;
  if (i == input.size()) {
    scan.partial = true;
    return scan;
  }
  if (input[i] != '[') return scan;
  ++i;
  int numbers[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    const size_t start = i;
    while (i < input.size() && input[i] >= '0' && input[i] <= '9' && i - start < 4) {
      numbers[n] = numbers[n] * 10 + (input[i] - '0');
      ++i;
    }
    if (i >= input.size()) {
      scan.partial = true;
      return scan;
    }
    if (i == start || input[i] != (n == 0 ? ';' : 'R')) return scan;
    ++i;
  }
  scan.length = i - at;
  scan.column = numbers[1];
  return scan;
}

}  // namespace

std::string ProbeRequest(CharsetEncoder& encoder) {
  return "\x1b[H" + encoder.Text(kCircle) + "\x1b[6n";
}

std::optional<AmbiguousWidth> TakeProbeReply(std::string& input) {
  for (size_t at = input.find('\x1b'); at != std::string::npos; at = input.find('\x1b', at + 1)) {
    const ReplyScan scan = ScanReply(input, at);
    if (scan.length == 0) continue;
    input.erase(at, scan.length);
    return scan.column == 2   ? AmbiguousWidth::kNarrow
           : scan.column == 3 ? AmbiguousWidth::kWide
                              : AmbiguousWidth::kUnknown;
  }
  return std::nullopt;
}

AmbiguousWidth ProbeAmbiguousWidth(int inputFd, int outputFd, CharsetEncoder& encoder,
                                   int timeoutMs, std::string& typed) {
  const std::string request = ProbeRequest(encoder);
  if (write(outputFd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    return AmbiguousWidth::kUnknown;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string input;
  std::optional<AmbiguousWidth> width;
  for (;;) {
    width = TakeProbeReply(input);
    if (width) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd = {inputFd, POLLIN, 0};
    const int n = poll(&fd, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (fd.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t got = read(inputFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    input.append(buffer, static_cast<size_t>(got));
  }
  const size_t last = input.rfind('\x1b');
  if (!width && last != std::string::npos) {
    // A reply begun but not finished in time: its bytes are no keys either.
    if (ScanReply(input, last).partial) input.erase(last);
  }
  typed += input;
  // The ○ is no part of the game's screen.
  const char erase[] = "\x1b[H\x1b[2K";
  if (write(outputFd, erase, sizeof erase - 1) < 0) {
    // The terminal is gone: the display finds out on its next write.
  }
  return width.value_or(AmbiguousWidth::kUnknown);
}

}  // namespace velk::terminal
