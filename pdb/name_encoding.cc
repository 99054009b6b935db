/*
 * Converts text between UTF-8 and Windows-1252 one character at a time, with a Unicode code point
 * as the middle step. Going to Windows-1252, DecodeUtf8 feeds Windows1252Of; coming back,
 * UnicodeOf feeds AppendUtf8. Both directions share one table for bytes 0x80-0x9F, the range where
 * the byte and the code point differ.
 */
#include "pdb/name_encoding.h"

#include <cstdint>

namespace lexicard {
namespace {

// Windows-1252 bytes 0x80-0x9F and the characters they stand for; the five
// unassigned bytes have none.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::size_t DecodeUtf8(std::string_view s, char32_t& c) {
    // `s` must not be empty: its first byte is read before any length check.
    auto b = static_cast<std::uint8_t>(s[0]);
    std::size_t length = b < 0x80           ? 1
                         : (b >> 5) == 0x6  ? 2
                         : (b >> 4) == 0xE  ? 3
                         : (b >> 3) == 0x1E ? 4
                                            : 0;
    if (length == 0 || length > s.size()) return 0;
    if (length == 1) {
        c = b;
        return 1;
    }
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC goes 0x2, 0x82, 0x20AC.
    c = b & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<std::uint8_t>(s[i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses a character spelled longer than needed (C0 80 decodes to 0, below 0x80), surrogate
    // halves and values past Unicode's end. `c` has already been overwritten by then, so callers
    // go by the returned length.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

int Windows1252Of(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) return 0x80 + i;
    }
    return -1;
}

char32_t UnicodeOf(std::uint8_t b) {
    return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string ToWindows1252(std::string_view utf8) {
    std::string out;
    while (!utf8.empty()) {
        char32_t c = 0;
        std::size_t length = DecodeUtf8(utf8, c);
        if (length == 0) {
            // Copying one byte and moving on by one lets decoding pick up again at the next valid
            // sequence.
            out.push_back(utf8[0]);
            utf8.remove_prefix(1);
            continue;
        }
        int b = Windows1252Of(c);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        utf8.remove_prefix(length);
    }
    return out;
}

std::string FromWindows1252(std::string_view text) {
    std::string out;
    for (char byte : text) {
        auto b = static_cast<std::uint8_t>(byte);
        char32_t c = UnicodeOf(b);
        // The five unassigned bytes: the replacement character.
        AppendUtf8(out, c == 0 && b != 0 ? 0xFFFD : c);
    }
    return out;
}

}  // namespace lexicard
