// Names on Linux are UTF-8; a .pdb header holds Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexicard {

// Converts UTF-8 to Windows-1252. A character with no Windows-1252 form
// becomes '?'; bytes that are not valid UTF-8 are kept as they are.
std::string ToWindows1252(std::string_view utf8);
// Converts Windows-1252 to UTF-8, for showing on a terminal or in JSON.
std::string FromWindows1252(std::string_view text);

// The Windows-1252 byte of a character, -1 when it has none.
int Windows1252Of(char32_t c);
// The character of a Windows-1252 byte; 0 for the five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) and for 0.
char32_t UnicodeOf(std::uint8_t b);
// The length of the UTF-8 sequence `s` begins with, and its character in
// `c`; 0 when it is not one.
std::size_t DecodeUtf8(std::string_view s, char32_t& c);
// Appends a character of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace lexicard
