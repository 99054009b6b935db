#include "lists/text_encoding.h"

#include "pdb/name_encoding.h"

namespace lexicard {
namespace {

// Spaces, punctuation and symbols of the blocks that hold nothing else much;
// every other character Windows-1252 lacks is taken for a letter.
bool IsMark(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kMarks[] = {
        {0x0080, 0x009F}, {0x2000, 0x2BFF}, {0x2E00, 0x2E7F},   {0x3000, 0x303F}, {0xFE10, 0xFE1F},
        {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF00, 0xFF0F},   {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40},
        {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF},
    };
    for (const Range& r : kMarks) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

bool IsUnassigned(char32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

bool TextEncodingNamed(std::string_view name, TextEncoding& encoding) {
    if (name == "cp1252") {
        encoding = TextEncoding::Windows1252;
    } else if (name == "utf-8") {
        encoding = TextEncoding::Utf8;
    } else {
        return false;
    }
    return true;
}

int Utf8Decoder::Finish() {
    if (needed_ == 0) return kPending;
    needed_ = 0;
    return kInvalid;
}

int Windows1252ByteOf(int character) {
    if (character < 0) return kForeignLetter;  // not UTF-8: what it was meant to be is unknown
    auto c = static_cast<char32_t>(character);
    if (IsUnassigned(c)) return character;
    int b = Windows1252Of(c);
    if (b >= 0) return b;
    return IsMark(c) ? kForeignMark : kForeignLetter;
}

void AppendAsUtf8(std::string& out, std::string_view text) {
    for (char byte : text) {
        auto b = static_cast<std::uint8_t>(byte);
        char32_t c = UnicodeOf(b);
        AppendUtf8(out, c == 0 ? b : c);
    }
}

}  // namespace lexicard
