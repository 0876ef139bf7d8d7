// A picture as a PNG file: through libpng on a POSIX host, written by velk itself on
// Windows; the page's build has no writer, and its pictures cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk {

// Writes the RGB picture (width x height x 3 bytes, row by row) as a new file in place of
// whatever has the name: a link there, or a name of another file, is replaced, never
// written through. False with errno when it cannot be written.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

}  // namespace velk
