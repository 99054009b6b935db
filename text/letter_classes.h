// Which Windows-1252 bytes make up words, shared by the list readers and the
// text scanner.
#pragma once

#include <cstdint>
#include <string_view>

namespace lexicard {

inline constexpr std::size_t kMaxWordLength = 99;

constexpr bool IsLetter(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 192 || b == 138 || b == 140 ||
           b == 142 || b == 154 || b == 156 || b == 158 || b == 159;
}

constexpr bool IsWordChar(std::uint8_t b) {
    return IsLetter(b) || b == '\'';
}

// The same classes as tables, for loops over many bytes.
inline constexpr auto kWordChars = [] {
    struct Table {
        bool word[256];
        bool letter[256];
    } t{};
    for (int b = 0; b < 256; ++b) {
        t.word[b] = IsWordChar(static_cast<std::uint8_t>(b));
        t.letter[b] = IsLetter(static_cast<std::uint8_t>(b));
    }
    return t;
}();

// Letters and apostrophes, not starting with an apostrophe, 1 to 99 bytes.
constexpr bool IsValidWord(std::string_view text) {
    if (text.empty() || text.size() > kMaxWordLength || text[0] == '\'') return false;
    for (char c : text) {
        if (!kWordChars.word[static_cast<std::uint8_t>(c)]) return false;
    }
    return true;
}

}  // namespace lexicard
