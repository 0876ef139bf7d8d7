#include "console/machine/shown_text.h"

#include "console/services/encoding.h"

namespace velk {

void AppendShownText(std::string& utf8, const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      utf8.push_back(static_cast<char>(byte));
    } else if (IsLeadByte(byte) && i + 1 < size) {
      utf8 += Utf8FromCp932Character(byte, static_cast<unsigned char>(bytes[i + 1]));
      ++i;
    } else {
      utf8 += Utf8FromCp932Character(byte);
    }
  }
}

std::string ShownRow(const TextRow& row) {
  // The row's bytes as printed: a lead cell with its trail makes one character; a half of
  // a double-byte character left alone by an overwrite shows as a blank.
  std::string bytes;
  for (size_t column = 0; column < row.size(); ++column) {
    const TextCell& cell = row[column];
    if (cell.kind == CellKind::kLead && column + 1 < row.size() &&
        row[column + 1].kind == CellKind::kTrail) {
      bytes.push_back(static_cast<char>(cell.byte));
      bytes.push_back(static_cast<char>(row[column + 1].byte));
      ++column;
    } else if (cell.kind == CellKind::kSingle) {
      bytes.push_back(static_cast<char>(cell.byte));
    } else {
      bytes.push_back(' ');
    }
  }
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  std::string utf8;
  AppendShownText(utf8, bytes.data(), bytes.size());
  return utf8;
}

}  // namespace velk
