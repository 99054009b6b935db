// The scanner as first written: a byte at a time through the text-mode
// reader, each word found and then raised or added through the dictionary's
// record operations. Kept only to check the scanner against.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"
#include "text/letter_classes.h"
#include "text/text_file.h"

namespace lexicard::testing {

inline std::uint32_t ReferenceScanText(Dictionary& dictionary, const std::string& path,
                                       std::uint16_t minLength, std::uint16_t maxLength) {
    constexpr std::size_t kWordPiece = 100;
    TextFileReader in(path);
    if (!in.ok()) return 0;
    std::uint32_t count = 0;
    char word[kWordPiece];
    for (;;) {
        int b = in.Next();
        while (b >= 0 && !IsWordChar(static_cast<std::uint8_t>(b))) b = in.Next();
        if (b < 0) break;
        std::size_t length = 0;
        word[length++] = static_cast<char>(b);
        for (b = in.Next();
             b >= 0 && IsWordChar(static_cast<std::uint8_t>(b)) && length < kWordPiece;
             b = in.Next()) {
            word[length++] = static_cast<char>(b);
        }
        std::string_view text(word, length);
        if (length >= minLength && length <= maxLength && IsValidWord(text)) {
            ++count;
            if (dictionary.FindWord(text)) {
                dictionary.BumpWord(text, maxLength);
            } else {
                dictionary.AddWordDefault(text);
            }
        }
        if (b < 0) break;
    }
    return count;
}

}  // namespace lexicard::testing
