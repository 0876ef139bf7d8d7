#include "console/services/utf8_pieces.h"

#include "console/services/encoding.h"

namespace velk {

size_t CompleteUtf8Length(std::string_view bytes) {
  // The last byte that is no continuation byte, among the last four: a sequence is at
  // most four bytes long.
  for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const unsigned char byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    return Utf8SequenceLength(byte) > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

}  // namespace velk
