// The count file rules in their plainest form, kept as the oracle of the
// count file reader: a line at a time, split at blanks, the word decoded
// character by character.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "text/letter_classes.h"
#include "text/text_encoding.h"

namespace lexicard::testing {

struct ReferenceCounts {
    // Under the folded first letter, as the dictionary files words.
    std::map<std::string, std::uint64_t> counts;
    std::uint64_t skipped = 0;
    // The first line whose count passes 2^63 - 1, alone or added; reading
    // stops there.
    std::uint64_t tooLarge = 0;
};

// A UTF-8 word as Windows-1252, or false: bytes that are not UTF-8, or a
// character Windows-1252 lacks.
inline bool ReferenceDecode(const std::string& utf8, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        std::size_t n = b < 0x80                 ? 1
                        : b >= 0xC2 && b <= 0xDF ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
        if (n == 0 || i + n > utf8.size()) return false;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < n; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        const int byte = Windows1252ByteOf(static_cast<int>(c));
        if (byte > 255) return false;
        out += static_cast<char>(byte);
        i += n;
    }
    return true;
}

inline ReferenceCounts ReferenceCountFile(const std::string& file, TextEncoding encoding) {
    constexpr std::uint64_t kLargest = (std::uint64_t{1} << 63) - 1;
    ReferenceCounts out;
    std::size_t at = 0;
    for (std::uint64_t number = 1; at < file.size(); ++number) {
        std::size_t lf = file.find('\n', at);
        if (lf == std::string::npos) lf = file.size();
        std::string line = file.substr(at, lf - at);
        at = lf + 1;
        if (line.size() > 512) {
            ++out.skipped;
            continue;
        }
        if (number == 1 && encoding == TextEncoding::Utf8 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> tokens;
        std::string token;
        for (char c : line + " ") {
            if (c == ' ' || c == '\t') {
                if (!token.empty()) tokens.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        if (tokens.empty()) continue;
        auto digits = [](const std::string& t) {
            return t.find_first_not_of("0123456789") == std::string::npos;
        };
        if (tokens.size() != 2 || (!digits(tokens[0]) && !digits(tokens[1]))) {
            ++out.skipped;
            continue;
        }
        const bool countFirst = digits(tokens[0]);
        std::string word = countFirst ? tokens[1] : tokens[0];
        if (encoding == TextEncoding::Utf8 && !ReferenceDecode(std::string(word), word)) {
            ++out.skipped;
            continue;
        }
        if (!IsValidWord(word)) {
            ++out.skipped;
            continue;
        }
        // Past the largest is past it, however far: a count of 20 digits or
        // more is too large whatever its digits.
        std::uint64_t count = 0;
        for (char c : countFirst ? tokens[0] : tokens[1]) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (count > (kLargest - digit) / 10) {
                count = kLargest + 1;
                break;
            }
            count = count * 10 + digit;
        }
        word[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(word[0])));
        std::uint64_t& total = out.counts[word];
        if (count > kLargest - total) {
            if (total == 0) out.counts.erase(word);
            out.tooLarge = number;
            return out;
        }
        total += count;
        if (total == 0) out.counts.erase(word);
    }
    return out;
}

}  // namespace lexicard::testing
