// Text files in the dictionary's own Windows-1252, or in UTF-8. UTF-8 text is
// turned into Windows-1252 bytes before the word rules see it; a character
// with no such byte cannot be stored, so what holds it is skipped whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/progress.h"
#include "engine/file.h"

namespace lexicard {

// Auto is told per file from its bytes: a byte order mark, or UTF-8 holding
// more than ASCII, reads as UTF-8; anything else as Windows-1252.
enum class TextEncoding { Windows1252, Utf8, Auto };

// "cp1252", "utf-8" or "auto"; false for any other name.
bool TextEncodingNamed(std::string_view name, TextEncoding& encoding);
// "Windows-1252" or "UTF-8", as the user reads it.
const char* TextEncodingShown(TextEncoding encoding);

class FilesOnce;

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
    // What the user should know and the job goes on after: a file read as
    // Windows-1252 that looks like UTF-8, a file passed over. Once a file.
    std::function<void(std::string_view text)> warn;
    // The encoding each file was read in, once it is known.
    std::function<void(std::string_view file, TextEncoding used)> readAs;
    // A text named (not found in a folder or an archive) that is plainly
    // not text, a NUL byte in its first 512 bytes, stops the read when set;
    // otherwise `warn` hears of it and it is read as it always was.
    bool refuseNotText = false;
    // Shared by the reads of one job's texts, so that a file reached twice,
    // in any of them, is read once; each read has its own when unset.
    std::shared_ptr<FilesOnce> once;
    // What the files are read through; the process's own when unset.
    FileSystem* files = nullptr;

    FileSystem& Files() const { return files != nullptr ? *files : *FileSystem::Default(); }
};

// A phrase or word list is read as the classic jobs read it: an encoding
// told per file is Windows-1252 for it, warned of when it looks like UTF-8.
inline TextEncoding ListEncoding(TextEncoding encoding) {
    return encoding == TextEncoding::Auto ? TextEncoding::Windows1252 : encoding;
}

// The warning for a file read as Windows-1252 whose bytes are UTF-8, worded
// for both front ends.
std::string LooksLikeUtf8(std::string_view file);
// The warning for a text named that is plainly not text, read all the same.
std::string NotTextReadAnyway(std::string_view file);
// The bytes a text is looked at for a NUL: one in them shows no text.
inline constexpr std::size_t kNotTextBytes = 512;

// Which encoding each file a job read was read in, for its report.
class EncodingsRead {
  public:
    void Add(std::string_view file, TextEncoding used);
    std::uint64_t files(TextEncoding used) const;
    // "UTF-8" or "Windows-1252" when every file was read so, else
    // "UTF-8 (2 files), Windows-1252 (1 file)"; "no file" for none.
    std::string Brief() const;
    // The files read as `used`: "a.txt, b.txt and 3 more".
    std::string Named(TextEncoding used) const;

  private:
    static constexpr std::size_t kNamed = 3;
    std::uint64_t counts_[2] = {};
    std::vector<std::string> names_[2];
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

// Where the ASCII bytes from `from` end, before `end`, 32 at a time: for
// looking through whole files.
inline std::size_t AsciiEndWide(const std::uint8_t* bytes, std::size_t from, std::size_t end) {
    while (from + 32 <= end) {
        std::uint64_t four[4];
        std::memcpy(four, bytes + from, 32);
        if (((four[0] | four[1] | four[2] | four[3]) & 0x8080808080808080ull) != 0) break;
        from += 32;
    }
    return AsciiEnd(bytes, from, end);
}

// Whether bytes fed a piece at a time are UTF-8 holding more than ASCII;
// cheap enough to watch every byte of a text go by.
class Utf8Check {
  public:
    void Feed(const std::uint8_t* bytes, std::size_t n);
    // Bytes that are not UTF-8 were fed: there is nothing more to learn.
    bool broken() const { return broken_; }
    // Everything fed, whole, is UTF-8 with a character beyond ASCII.
    bool LooksUtf8() const { return !broken_ && needed_ == 0 && beyondAscii_; }
    // The same of the first bytes of a longer text, which may stop in a
    // character.
    bool BeginsUtf8() const { return !broken_ && beyondAscii_; }
    // The bytes fed begin with a byte order mark.
    bool bom() const { return fed_ >= 3 && first_ == 0xEFBBBF; }

  private:
    std::uint64_t fed_ = 0;
    std::uint32_t first_ = 0;  // the first three bytes
    int needed_ = 0;           // continuation bytes still to come
    std::uint8_t low_ = 0x80;  // the range of the next one
    std::uint8_t high_ = 0xBF;
    bool beyondAscii_ = false;  // a whole character beyond ASCII
    bool broken_ = false;
};

// How a file whose bytes `check` has seen is read when they tell: `whole`
// when it saw all of them, else the first of them.
inline TextEncoding EncodingTold(const Utf8Check& check, bool whole) {
    const bool utf8 = check.bom() || (whole ? check.LooksUtf8() : check.BeginsUtf8());
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

// Appends Windows-1252 text as UTF-8, the unassigned bytes as above.
void AppendAsUtf8(std::string& out, std::string_view text);

}  // namespace lexicard
