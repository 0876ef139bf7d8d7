// Converting a quest or a character file between UTF-8, as editors write it, and the
// Shift_JIS (CP932) CR LF text the runner reads.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace velk::tools {

struct ConvertRequest {
  std::string in;   // host paths
  std::string out;
  bool toUtf8 = false;  // CP932 to UTF-8 (LF line ends); else UTF-8 to CP932 (CR LF)
  // Written in place of each character CP932 cannot hold (its CP932 bytes); none: such a
  // character refuses the whole file.
  std::optional<std::string> replacement;
};

// Converts IN into OUT, which is written whole or not at all. The problems go to `errors`
// as IN:LINE:COLUMN: lines and a closing line; `report` says how many characters were
// replaced. 0 when OUT was written, 1 when the conversion was refused.
int ConvertTextFile(const ConvertRequest& request, std::ostream& report, std::ostream& errors);

}  // namespace velk::tools
