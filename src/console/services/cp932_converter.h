// The host's converter of whole texts between UTF-8 and CP932, under the conversions of
// encoding.h: iconv's CP932 on a POSIX host, the tables generated from it on Windows.
#pragma once

#include <string>
#include <string_view>

#include "console/services/cp932_codec.h"

namespace velk {

// Converts the whole input; false when any of it does not convert.
bool ConvertCp932(cp932::Direction direction, std::string_view in, std::string& out);

}  // namespace velk
