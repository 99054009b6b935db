/*
 * Turns Windows-1252 text into UTF-8 and back, judges whether bytes are UTF-8, and words the
 * messages and reports about encodings. Reading goes byte by byte through Utf8Decoder, whose
 * results Windows1252ByteOf maps to a byte or to one of two codes above 0xFF; writing goes through
 * AppendAsUtf8. Utf8Check runs beside this on raw pieces of a file and keeps its state between
 * calls, so the pieces must be fed in file order. EncodingsRead gathers what was used for a
 * closing report.
 */
#include "text/text_encoding.h"

#include "pdb/name_encoding.h"

namespace lexicard {
namespace {

// Spaces, punctuation and symbols of the blocks that hold nothing else much;
// every other character Windows-1252 lacks is taken for a letter.
bool IsMark(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // The gaps among the FF ranges leave fullwidth digits and letters, such as U+FF11 and U+FF21,
    // to count as letters.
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
    } else if (name == "auto") {
        encoding = TextEncoding::Auto;
    } else {
        // `encoding` keeps its old value here.
        return false;
    }
    return true;
}

const char* TextEncodingShown(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

std::string NotTextReadAnyway(std::string_view file) {
    return std::string(file) +
           " is not text (a NUL byte in its first 512 bytes): read all the same";
}

std::string LooksLikeUtf8(std::string_view file) {
    return std::string(file) +
           " looks like UTF-8, but was read as Windows-1252; choose UTF-8 as its encoding "
           "(--encoding utf-8)";
}

void EncodingsRead::Add(std::string_view file, TextEncoding used) {
    const int i = used == TextEncoding::Utf8 ? 1 : 0;
    // The count goes on rising after the names stop at kNamed, and Named reports the difference:
    // five files give three names "and 2 more".
    if (++counts_[i] <= kNamed) names_[i].emplace_back(file);
}

std::uint64_t EncodingsRead::files(TextEncoding used) const {
    return counts_[used == TextEncoding::Utf8 ? 1 : 0];
}

std::string EncodingsRead::Brief() const {
    if (counts_[0] == 0 && counts_[1] == 0) return "no file";
    if (counts_[0] == 0 || counts_[1] == 0)
        return TextEncodingShown(counts_[1] != 0 ? TextEncoding::Utf8 : TextEncoding::Windows1252);
    auto part = [](TextEncoding e, std::uint64_t n) {
        return std::string(TextEncodingShown(e)) + " (" + std::to_string(n) +
               (n == 1 ? " file)" : " files)");
    };
    return part(TextEncoding::Utf8, counts_[1]) + ", " +
           part(TextEncoding::Windows1252, counts_[0]);
}

std::string EncodingsRead::Named(TextEncoding used) const {
    const int i = used == TextEncoding::Utf8 ? 1 : 0;
    std::string out;
    for (const std::string& name : names_[i]) out += (out.empty() ? "" : ", ") + name;
    if (counts_[i] > names_[i].size())
        out += " and " + std::to_string(counts_[i] - names_[i].size()) + " more";
    return out;
}

void Utf8Check::Feed(const std::uint8_t* bytes, std::size_t n) {
    std::size_t i = 0;
    // Shifts the first three bytes in, first byte highest, so EF BB BF gives 0xEFBBBF even when
    // split over several calls. `i` bytes are counted by then, and the rest are added below.
    for (; i < n && fed_ < 3; ++i, ++fed_) first_ = (first_ << 8) | bytes[i];
    fed_ += n - i;
    i = 0;
    while (i < n && !broken_) {
        if (needed_ > 0) {  // a character the last piece cut
            const std::uint8_t next = bytes[i++];
            broken_ = next < low_ || next > high_;
            // Just the first continuation byte has a narrowed range; later ones take any of 80 to
            // BF.
            low_ = 0x80;
            high_ = 0xBF;
            --needed_;
            if (needed_ == 0 && !broken_) beyondAscii_ = true;
            continue;
        }
        if (bytes[i] < 0x80) {
            i = AsciiEndWide(bytes, i, n);
            continue;
        }
        const std::uint8_t lead = bytes[i++];
        // What may follow each lead byte: no overlong forms, no surrogates,
        // nothing past U+10FFFF.
        std::size_t length = 0;
        low_ = 0x80;
        high_ = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 2;
            // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be the
            // surrogate U+D800.
            if (lead == 0xE0) low_ = 0xA0;
            if (lead == 0xED) high_ = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 3;
            if (lead == 0xF0) low_ = 0x90;
            if (lead == 0xF4) high_ = 0x8F;
        } else {
            broken_ = true;
            break;
        }
        if (length > n - i) {
            // Continuation bytes already in this piece are still counted as needed, and the branch
            // above takes them one by one. With E2 82 at the end of a piece, needed_ becomes 2, 82
            // lowers it to 1, and AC completes the character in the next call.
            needed_ = static_cast<int>(length);  // the rest comes with the next piece
            continue;
        }
        // The whole character in this piece, looked at in one go.
        bool fits = bytes[i] >= low_ && bytes[i] <= high_;
        for (std::size_t k = 1; k < length; ++k) fits = fits && (bytes[i + k] & 0xC0) == 0x80;
        broken_ = !fits;
        beyondAscii_ = beyondAscii_ || fits;
        low_ = 0x80;
        high_ = 0xBF;
        i += length;
    }
}

int Utf8Decoder::Finish() {
    if (needed_ == 0) return kPending;
    // Cleared so that a second call returns kPending; ListLines::Read calls again at the end of
    // the file and stops on that.
    needed_ = 0;
    return kInvalid;
}

int Windows1252ByteOf(int character) {
    if (character < 0) return kForeignLetter;  // not UTF-8: what it was meant to be is unknown
    auto c = static_cast<char32_t>(character);
    // Must come before IsMark, whose first range covers these five as well.
    if (IsUnassigned(c)) return character;
    int b = Windows1252Of(c);
    if (b >= 0) return b;
    return IsMark(c) ? kForeignMark : kForeignLetter;
}

void AppendAsUtf8(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII is the same in both, and most of any text.
        const std::size_t end = AsciiEnd(bytes, i, text.size());
        out.append(text.data() + i, end - i);
        if (end == text.size()) break;
        const std::uint8_t b = bytes[end];
        const char32_t c = UnicodeOf(b);
        // Where UnicodeOf gives 0 the byte's own number is the character: 0x81 is then written as
        // C2 81, which Windows1252ByteOf maps back to 0x81.
        AppendUtf8(out, c == 0 ? b : c);
        i = end + 1;
    }
}

}  // namespace lexicard
