// Text files in the dictionary's own Windows-1252, or in UTF-8. UTF-8 text is
// turned into Windows-1252 bytes before the word rules see it; a character
// with no such byte cannot be stored, so what holds it is skipped whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "dictionary/progress.h"

namespace lexicard {

enum class TextEncoding { Windows1252, Utf8 };

// "cp1252" or "utf-8"; false for any other name.
bool TextEncodingNamed(std::string_view name, TextEncoding& encoding);

// How a job reads a text file.
struct TextOptions {
    TextOptions() = default;
    TextOptions(TextEncoding encoding_, ProgressFn progress_ = {},
                std::function<void(std::string_view)> reading_ = {})
        : encoding(encoding_), progress(std::move(progress_)), reading(std::move(reading_)) {}

    TextEncoding encoding = TextEncoding::Windows1252;
    // Bytes of the file read, of its size.
    ProgressFn progress;
    // Each file as it is begun ("a.txt", "b.txt in c.zip"), and empty after
    // the last; unset when nobody is watching.
    std::function<void(std::string_view file)> reading;
};

// What a character of UTF-8 text is to the word rules, beside the 256
// Windows-1252 bytes.
inline constexpr int kForeignLetter = 256;  // no Windows-1252 byte: part of a word
inline constexpr int kForeignMark = 257;    // no Windows-1252 byte: a space or symbol

// Decodes UTF-8 a byte at a time.
class Utf8Decoder {
  public:
    static constexpr int kPending = -1;  // more bytes needed
    static constexpr int kInvalid = -2;  // bytes that are not UTF-8

    // The character the byte completes, kPending or kInvalid. `again` is set
    // when the byte broke off a sequence: it begins the next one, and must
    // be fed once more.
    int Feed(std::uint8_t b, bool& again);
    // At the end of the text: kInvalid for a sequence cut short, else kPending.
    int Finish();
    // No sequence begun.
    bool idle() const { return needed_ == 0; }

  private:
    int needed_ = 0;
    char32_t code_ = 0;
    char32_t smallest_ = 0;
};

inline int Utf8Decoder::Feed(std::uint8_t b, bool& again) {
    again = false;
    if (needed_ == 0) {
        if (b < 0x80) return b;
        if (b >= 0xC2 && b <= 0xDF) {
            needed_ = 1;
            code_ = b & 0x1Fu;
            smallest_ = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            needed_ = 2;
            code_ = b & 0x0Fu;
            smallest_ = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            needed_ = 3;
            code_ = b & 0x07u;
            smallest_ = 0x10000;
        } else {
            return kInvalid;
        }
        return kPending;
    }
    if ((b & 0xC0) != 0x80) {
        needed_ = 0;
        again = true;
        return kInvalid;
    }
    code_ = (code_ << 6) | (b & 0x3Fu);
    if (--needed_ > 0) return kPending;
    if (code_ < smallest_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF))
        return kInvalid;
    return static_cast<int>(code_);
}

// The Windows-1252 byte of a decoded character (or of kInvalid), or
// kForeignLetter or kForeignMark. The five bytes Windows-1252 leaves
// unassigned stand for the control characters of the same number, so that
// every byte a dictionary holds reads back as itself.
int Windows1252ByteOf(int character);

// Where the ASCII bytes from `from` end, before `end`, looking 8 at a time.
inline std::size_t AsciiEnd(const std::uint8_t* bytes, std::size_t from, std::size_t end) {
    while (from + 8 <= end) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, bytes + from, 8);
        if ((eight & 0x8080808080808080ull) != 0) break;
        from += 8;
    }
    while (from < end && bytes[from] < 0x80) ++from;
    return from;
}

// Appends Windows-1252 text as UTF-8, the unassigned bytes as above.
void AppendAsUtf8(std::string& out, std::string_view text);

}  // namespace lexicard
