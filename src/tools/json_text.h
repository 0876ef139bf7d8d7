// Texts as JSON strings, for the tools' reports written one JSON object a line.
#pragma once

#include <string>
#include <string_view>

namespace velk::tools {

// The text between double quotes, escaped as JSON needs: quotes, backslashes
// and control characters; a byte that starts no UTF-8 character (a file name
// may hold any) becomes U+FFFD, so that the line is always valid JSON.
std::string JsonString(std::string_view utf8);

}  // namespace velk::tools
