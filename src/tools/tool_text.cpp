#include "tools/tool_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "console/encoding.h"
#include "console/host_files.h"
#include "console/number_form.h"

namespace velk::tools {

bool ReadHostFile(const std::string& path, std::string& bytes, std::string& reason) {
  std::string found = path;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (int error = LookUpExisting(path, found)) {
      reason = error == 76 ? "a directory of its path is missing" : "no such file";
      return false;
    }
    if (stat(found.c_str(), &info) != 0) {
      reason = std::strerror(errno);
      return false;
    }
  }
  if (S_ISDIR(info.st_mode)) {
    reason = "it is a directory";
    return false;
  }
  std::ifstream in(found, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    reason = "it cannot be read";
    return false;
  }
  return true;
}

namespace {

// Writes the control characters of a UTF-8 text (C0, DEL and C1) as \xHH.
std::string EscapeControls(const std::string& utf8, size_t longest, bool& cut) {
  std::string out;
  size_t characters = 0;
  cut = false;
  for (size_t i = 0; i < utf8.size();) {
    if (longest != 0 && characters == longest) {
      cut = true;
      break;
    }
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    // The decoder gives whole sequences; a stray byte would be taken alone.
    const size_t length = std::min(std::max<size_t>(Utf8SequenceLength(byte), 1), utf8.size() - i);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else if (byte == 0xC2 && length == 2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(utf8[i + 1]));
      out += escaped;
    } else {
      out.append(utf8, i, length);
    }
    i += length;
    ++characters;
  }
  return out;
}

}  // namespace

std::string Quote(std::string_view cp932, size_t longest) {
  bool cut;
  std::string shown = EscapeControls(Utf8FromCp932(cp932), longest, cut);
  return "'" + shown + (cut ? "...'" : "'");
}

std::string Printable(std::string_view cp932) {
  bool cut;
  return EscapeControls(Utf8FromCp932(cp932), 0, cut);
}

std::string NumberText(float value) {
  std::string form = NumberForm(value);
  if (!form.empty() && form.back() == ' ') form.pop_back();
  if (!form.empty() && form.front() == ' ') form.erase(form.begin());
  return form;
}

}  // namespace velk::tools
