#include "text/list_files.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "dictionary/bucket_layout.h"
#include "dictionary/native_dictionary.h"
#include "engine/replacing_file.h"
#include "text/letter_classes.h"
#include "text/text_file.h"

namespace lexicard {
namespace {

// Lines longer than this are read in pieces, each taken as a line.
constexpr std::size_t kLinePiece = 149;

// Lines read between two reports of progress.
constexpr std::uint32_t kLinesPerReport = 4096;

// One line of a list file.
void AppendLine(ReplacingFile& out, std::string_view text, std::uint16_t frequency,
                TextEncoding encoding, std::string& scratch) {
    char number[16];
    int n = std::snprintf(number, sizeof number, "%-5u   ", static_cast<unsigned>(frequency));
    out.Append(std::string_view(number, static_cast<std::size_t>(n)));
    if (encoding == TextEncoding::Utf8) {
        scratch.clear();
        AppendAsUtf8(scratch, text);
        text = scratch;
    }
    out.Append(text);
    out.Append("\r\n");
}

void WriteBuckets(const Dictionary& dictionary, ReplacingFile& out, bool words,
                  TextEncoding encoding) {
    std::string scratch;
    auto line = [&](std::string_view text, std::uint16_t frequency) {
        AppendLine(out, text, frequency, encoding, scratch);
    };
    if (words) {
        for (std::size_t i = 0; i < kBucketCount; ++i) {
            if (i != kPhraseBucket) dictionary.bucket(i).Walk(true, line);
        }
    } else {
        dictionary.bucket(kPhraseBucket).Walk(false, line);
    }
}

// A file of its own, written by `write` and put in place.
bool WriteAlone(const std::string& path, FileSystem& files,
                const std::function<void(ReplacingFile&)>& write) {
    ReplacingFile out(path, &files);
    if (!out.ok()) return false;
    write(out);
    return out.Commit();
}

std::uint16_t LeadingFrequency(std::string_view line) {
    if (line.empty() || line[0] < '0' || line[0] > '9') return 1;
    std::uint32_t value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') break;
        value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(value >= 32768 ? 32767 : value);
}

// The lines of a list as Windows-1252 bytes, each flagged when it stands
// for a character Windows-1252 lacks.
class ListLines {
  public:
    ListLines(const std::string& path, const TextOptions& options)
        : in_(path, options.Files()), path_(path), options_(options) {
        if (!in_.ok()) return;
        TextEncoding encoding = options.encoding;
        bool whole = false;
        if (encoding == TextEncoding::Auto) encoding = in_.Tell(check_, whole);
        if (options.warn && in_.PlainlyNotText()) options.warn(NotTextReadAnyway(path));
        utf8_ = encoding == TextEncoding::Utf8;
        // Watched only where a warning may yet come of it.
        watching_ = options.warn && !utf8_ && !whole && !check_.broken();
        if (watching_) in_.Watch(&check_);
        if (options.readAs) options.readAs(path, encoding);
    }
    ListLines(const ListLines&) = delete;
    ListLines& operator=(const ListLines&) = delete;

    // After the last line.
    void Finish() {
        if (watching_ && check_.LooksUtf8()) options_.warn(LooksLikeUtf8(path_));
    }

    bool ok() const { return in_.ok(); }
    // Once the file has broken off part way.
    bool failed() const { return in_.failed(); }
    bool utf8() const { return utf8_; }
    const TextFileReader& file() const { return in_; }

    // A line, or a piece of a longer one, of up to `capacity` characters
    // with its LF; 0 at the end of the file. `foreign` is left alone for
    // Windows-1252, which has no foreign characters.
    std::size_t Read(char* line, bool* foreign, std::size_t capacity) {
        if (!utf8_) return in_.ReadLine(line, capacity);
        std::size_t n = 0;
        while (n < capacity) {
            int b = again_ >= 0 ? std::exchange(again_, -1) : in_.Next();
            int c = Utf8Decoder::kPending;
            if (b < 0) {
                c = decoder_.Finish();
                if (c == Utf8Decoder::kPending) break;
            } else {
                bool again = false;
                c = decoder_.Feed(static_cast<std::uint8_t>(b), again);
                if (again) again_ = b;
                if (c == Utf8Decoder::kPending) continue;
                if (c == 0xFEFF && !started_) {  // a byte order mark
                    started_ = true;
                    continue;
                }
            }
            started_ = true;
            // Stand-ins that follow the word rules: a letter, or a symbol.
            int byte = Windows1252ByteOf(c);
            foreign[n] = byte > 0xFF;
            line[n++] = static_cast<char>(byte == kForeignLetter ? 'a'
                                          : byte == kForeignMark ? '?'
                                                                 : byte);
            if (byte == '\n') break;
        }
        return n;
    }

  private:
    TextFileReader in_;
    const std::string& path_;
    const TextOptions& options_;
    bool utf8_ = false;
    Utf8Check check_;
    bool watching_ = false;
    Utf8Decoder decoder_;
    int again_ = -1;
    bool started_ = false;
};

// Hands each line's text, from its first word character, to `take`, which
// returns false for an entry it skipped for a foreign character.
template <typename Take>
bool ReadList(Dictionary& dictionary, const std::string& path, const TextOptions& options,
              std::uint32_t* skipped, Take&& take) {
    ListLines in(path, options);
    if (!in.ok()) return false;
    NativeDictionary native(dictionary);
    // Zeros after the longest piece: the dictionary may read 8 bytes past
    // an entry.
    char line[kLinePiece + 8] = {};
    bool foreign[kLinePiece] = {};
    std::size_t length = 0;
    std::uint32_t lines = 0;
    std::uint32_t skips = 0;
    const std::uint64_t size = in.file().Size();
    while ((length = in.Read(line, foreign, kLinePiece)) > 0) {
        if (options.progress && ++lines % kLinesPerReport == 0)
            options.progress(std::min(in.file().Consumed(), size), size);
        std::string_view view(line, length);
        view = view.substr(0, view.find('\0'));
        if (view.empty()) continue;
        std::size_t start = 0;
        while (start < view.size() && !kWordChars.word[static_cast<std::uint8_t>(view[start])])
            ++start;
        if (start == view.size()) continue;
        if (!take(native, view, start, LeadingFrequency(view), in.utf8() ? foreign : nullptr))
            ++skips;
    }
    // A list that broke off is not read: what it would add is left out.
    if (in.failed()) return false;
    native.Commit();
    in.Finish();
    if (options.progress) options.progress(size, size);
    if (skipped != nullptr) *skipped = skips;
    return true;
}

bool AnyForeign(const bool* foreign, std::size_t start, std::size_t end) {
    return foreign != nullptr && std::find(foreign + start, foreign + end, true) != foreign + end;
}

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

bool WriteWordList(const Dictionary& dictionary, const std::string& path, TextEncoding encoding,
                   FileSystem& files) {
    return WriteAlone(path, files,
                      [&](ReplacingFile& out) { WriteBuckets(dictionary, out, true, encoding); });
}

bool WritePhraseList(const Dictionary& dictionary, const std::string& path, TextEncoding encoding,
                     FileSystem& files) {
    return WriteAlone(path, files,
                      [&](ReplacingFile& out) { WriteBuckets(dictionary, out, false, encoding); });
}

void WriteWordList(const Dictionary& dictionary, ReplacingFile& out, TextEncoding encoding) {
    WriteBuckets(dictionary, out, true, encoding);
}

void WritePhraseList(const Dictionary& dictionary, ReplacingFile& out, TextEncoding encoding) {
    WriteBuckets(dictionary, out, false, encoding);
}

bool WritePrunedList(const std::vector<NativeDictionary::PrunedEntry>& removed, bool phrases,
                     const std::string& path, TextEncoding encoding, FileSystem& files) {
    return WriteAlone(
        path, files, [&](ReplacingFile& out) { WritePrunedList(removed, phrases, out, encoding); });
}

void WritePrunedList(const std::vector<NativeDictionary::PrunedEntry>& removed, bool phrases,
                     ReplacingFile& out, TextEncoding encoding) {
    std::string scratch;
    for (const NativeDictionary::PrunedEntry& entry : removed) {
        if ((entry.bucket == kPhraseBucket) != phrases) continue;
        // A word's first character is its bucket's; a phrase's key is all of it.
        std::string text =
            phrases ? entry.key : static_cast<char>(BucketKeyChar(entry.bucket)) + entry.key;
        AppendLine(out, text, entry.frequency, encoding, scratch);
    }
}

bool ReadWordList(Dictionary& dictionary, const std::string& path, const TextOptions& options,
                  std::uint32_t* skipped) {
    return ReadList(dictionary, path, options, skipped,
                    [](NativeDictionary& native, std::string_view line, std::size_t start,
                       std::uint16_t frequency, const bool* foreign) {
                        std::size_t end = line.size();
                        while (!kWordChars.word[static_cast<std::uint8_t>(line[end - 1])]) --end;
                        std::string_view word = line.substr(start, end - start);
                        if (!IsValidWord(word)) return true;
                        if (AnyForeign(foreign, start, end)) return false;
                        native.AddWordIfAbsent(Bytes(word), word.size(), frequency);
                        return true;
                    });
}

bool ReadPhraseList(Dictionary& dictionary, const std::string& path, const TextOptions& options,
                    std::uint32_t* skipped) {
    return ReadList(dictionary, path, options, skipped,
                    [](NativeDictionary& native, std::string_view line, std::size_t start,
                       std::uint16_t frequency, const bool* foreign) {
                        std::size_t end = line.size();
                        while (line[end - 1] == ' ' || line[end - 1] == '\n') --end;
                        std::string_view phrase = line.substr(start, end - start);
                        // Longer phrases cannot be spelled back out of the tree:
                        // skipped.
                        if (phrase.size() > kMaxEntryText) return true;
                        if (AnyForeign(foreign, start, end)) return false;
                        native.AddPhraseIfAbsent(Bytes(phrase), phrase.size(), frequency);
                        return true;
                    });
}

}  // namespace lexicard
