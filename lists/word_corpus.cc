#include "lists/word_corpus.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "engine/replacing_file.h"
#include "lists/letter_classes.h"
#include "lists/text_file.h"

namespace lexicard {
namespace {

// A word of a count file in Windows-1252, or false for what is none.
bool DecodeWord(std::string_view token, TextEncoding encoding, std::string& word) {
    word.clear();
    if (encoding == TextEncoding::Windows1252) {
        word.assign(token);
    } else {
        Utf8Decoder decoder;
        for (char byte : token) {
            bool again = false;
            int c = decoder.Feed(static_cast<std::uint8_t>(byte), again);
            if (again) return false;
            if (c == Utf8Decoder::kPending) continue;
            const int b = Windows1252ByteOf(c);
            if (b > 255) return false;
            word.push_back(static_cast<char>(b));
        }
        if (decoder.Finish() == Utf8Decoder::kInvalid) return false;
    }
    return IsValidWord(word);
}

bool IsCount(std::string_view token) {
    if (token.empty()) return false;
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

// The count's value, or false past the largest.
bool CountOf(std::string_view token, std::uint64_t& value) {
    value = 0;
    for (char c : token) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (WordCounts::kLargestCount - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

void AppendText(std::string& line, std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        AppendAsUtf8(line, text);
    } else {
        line += text;
    }
}

// COUNT<TAB>WORD, or a word list's "%-5llu   %s"; CR LF.
bool WriteCountLines(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                     const std::string& path, TextEncoding encoding, bool asList) {
    ReplacingFile out(path);
    std::string line;
    for (std::size_t i : order) {
        char count[32];
        if (asList) {
            std::snprintf(count, sizeof count, "%-5" PRIu64 "   ", words[i].count);
        } else {
            std::snprintf(count, sizeof count, "%" PRIu64 "\t", words[i].count);
        }
        line = count;
        AppendText(line, words[i].text, encoding);
        line += "\r\n";
        out.Append(line);
    }
    return out.ok() && out.Commit();
}

}  // namespace

CorpusResult CountText(WordCounts& counts, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength, const TextOptions& options,
                       std::uint64_t& skipped) {
    bool tooLarge = false;
    const TextReadResult read = ReadTextWords(path, options, [&](const TextWord& w) {
        if (w.length < minLength || w.length > maxLength || w.length > kMaxWordLength) return;
        if (w.foreign) {
            ++skipped;
            return;
        }
        if (w.bytes[0] == '\'') return;
        const std::string_view word(reinterpret_cast<const char*>(w.bytes),
                                    static_cast<std::size_t>(w.length));
        if (!counts.Add(word)) tooLarge = true;
    });
    switch (read) {
        case TextReadResult::kRead:
            return tooLarge ? CorpusResult::kTooLarge : CorpusResult::kRead;
        case TextReadResult::kCannotOpen:
            return CorpusResult::kCannotOpen;
        case TextReadResult::kCancelled:
            return CorpusResult::kCancelled;
        case TextReadResult::kReadError:
            break;
    }
    return CorpusResult::kReadError;
}

CorpusResult CountFile(WordCounts& counts, const std::string& path, const TextOptions& options,
                       std::uint64_t& skipped, std::uint64_t& line) {
    TextFileReader reader(path);
    if (!reader.ok()) return CorpusResult::kCannotOpen;
    // A word, its count and the line's end take a dozen bytes or so.
    counts.Reserve(counts.size() + static_cast<std::size_t>(reader.Size() / 12));
    // Longer lines hold no word and count: they are skipped.
    constexpr std::size_t kLongest = 512;
    // Words go to the table a few at a time, so their memory comes together.
    constexpr std::size_t kBatch = 64;
    char buffer[kLongest];
    std::string words[kBatch];
    std::string_view views[kBatch];
    std::uint64_t values[kBatch];
    std::uint64_t lines[kBatch];
    std::size_t pending = 0;
    auto flush = [&] {
        for (std::size_t k = 0; k < pending; ++k) views[k] = words[k];
        const std::size_t added = counts.AddAll(views, values, pending);
        const bool all = added == pending;
        if (!all) line = lines[added];
        pending = 0;
        return all;
    };
    std::uint64_t at = 0;
    line = 0;
    bool first = true;
    for (;;) {
        std::size_t got = reader.ReadLine(buffer, kLongest);
        if (got == 0) break;
        ++at;
        if (buffer[got - 1] != '\n' && got == kLongest) {
            while ((got = reader.ReadLine(buffer, kLongest)) == kLongest &&
                   buffer[got - 1] != '\n') {
            }
            ++skipped;
            continue;
        }
        std::string_view rest(buffer, got);
        if (rest.ends_with('\n')) rest.remove_suffix(1);
        if (first && options.encoding == TextEncoding::Utf8 && rest.starts_with("\xEF\xBB\xBF"))
            rest.remove_prefix(3);
        first = false;
        if (rest.ends_with('\r')) rest.remove_suffix(1);
        std::string_view tokens[3];
        std::size_t n = 0;
        for (std::size_t i = 0; i < rest.size() && n < 3;) {
            if (rest[i] == ' ' || rest[i] == '\t') {
                ++i;
                continue;
            }
            std::size_t end = rest.find_first_of(" \t", i);
            if (end == std::string_view::npos) end = rest.size();
            tokens[n++] = rest.substr(i, end - i);
            i = end;
        }
        if (n == 0) continue;  // a blank line says nothing
        const bool countFirst = n == 2 && IsCount(tokens[0]);
        const bool countLast = n == 2 && !countFirst && IsCount(tokens[1]);
        if (!(countFirst || countLast) ||
            !DecodeWord(countFirst ? tokens[1] : tokens[0], options.encoding, words[pending])) {
            ++skipped;
            continue;
        }
        if (!CountOf(countFirst ? tokens[0] : tokens[1], values[pending])) {
            line = at;
            return CorpusResult::kTooLarge;
        }
        lines[pending++] = at;
        if (pending == kBatch && !flush()) return CorpusResult::kTooLarge;
        if (options.progress && at % 4096 == 0) options.progress(reader.Consumed(), reader.Size());
    }
    if (!flush()) return CorpusResult::kTooLarge;
    if (options.progress) options.progress(reader.Size(), reader.Size());
    return CorpusResult::kRead;
}

bool WriteCountFile(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                    const std::string& path, TextEncoding encoding) {
    return WriteCountLines(words, order, path, encoding, false);
}

bool WriteCountedList(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                      const std::string& path, TextEncoding encoding) {
    return WriteCountLines(words, order, path, encoding, true);
}

}  // namespace lexicard
