/*
 * Walks the paste one UTF-8 sequence at a time, converting each alone so that one failure drops
 * only that character.
 */
#include "host/kit/pasted_text.h"

#include <string_view>

#include "console/machine/key_codes.h"
#include "console/services/encoding.h"

namespace velk {

std::string BytesOfPaste(const char* utf8, int& dropped) {
  dropped = 0;
  const std::string_view text(utf8 != nullptr ? utf8 : "");
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    const auto first = static_cast<unsigned char>(text[i]);
    if (first == '\r' || first == '\n') {
      bytes += static_cast<char>(kKeyReturn);
      i += (first == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    size_t length = Utf8SequenceLength(first);
    // A bad lead byte or a sequence cut short advances one byte, so the loop always ends.
    if (length == 0 || i + length > text.size()) length = 1;
    const std::string_view character = text.substr(i, length);
    i += length;
    const std::string converted = Cp932FromUtf8(character);
    // A "?" result marks a failed conversion unless "?" itself was pasted.
    if (converted == "?" && character != "?") {
      ++dropped;
      continue;
    }
    bytes += converted;
  }
  return bytes;
}

}  // namespace velk
