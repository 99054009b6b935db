// Cutting a text file into words and counting them into a dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"

namespace lexicard {

// Files every word of `minLength` to `maxLength` bytes (2 <= min <= max <=
// 50) into the dictionary, a first sighting with the bucket's default
// frequency and every later one as a raise. Returns the occurrences taken,
// 0 when the file cannot be opened.
std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength);

}  // namespace lexicard
