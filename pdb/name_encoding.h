// Names on Linux are UTF-8; a .pdb header holds Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace lexicard {

// Converts UTF-8 to Windows-1252. A character with no Windows-1252 form
// becomes '?'; bytes that are not valid UTF-8 are kept as they are.
std::string ToWindows1252(std::string_view utf8);
// Converts Windows-1252 to UTF-8, for showing on a terminal or in JSON.
std::string FromWindows1252(std::string_view text);

}  // namespace lexicard
