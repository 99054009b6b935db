/*
 * Fills a WordCounts table from running text or from files of words with counts, and writes
 * counted words back out as such lines. CountText filters the words the text reader hands it and
 * adds each occurrence. CountFile reads blocks, cuts them into lines and gathers words in batches,
 * which must reach the table before the block or the decoded strings they view are used again.
 * Both report a count the table cannot hold as kTooLarge. The two writers differ only in the line
 * format they ask of WriteCountLines.
 */
#include "lists/word_corpus.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/replacing_file.h"
#include "lists/letter_classes.h"
#include "lists/text_file.h"

namespace lexicard {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A UTF-8 word of a count file in Windows-1252, or false for what is none.
bool DecodeWord(std::string_view token, std::string& word) {
    word.clear();
    Utf8Decoder decoder;
    for (char byte : token) {
        bool again = false;
        int c = decoder.Feed(static_cast<std::uint8_t>(byte), again);
        // A byte the decoder wants fed again makes the whole word invalid, so nothing is fed
        // twice. `word` may then hold the characters decoded before it.
        if (again) return false;
        if (c == Utf8Decoder::kPending) continue;
        const int b = Windows1252ByteOf(c);
        if (b > 255) return false;
        word.push_back(static_cast<char>(b));
    }
    return decoder.Finish() != Utf8Decoder::kInvalid && IsValidWord(word);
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
        // Tested before multiplying, so the value cannot wrap. Were the largest count 25, then
        // after a 2 the digit 5 gives (25 - 5) / 10 = 2 and passes, while 6 gives 19 / 10 = 1,
        // which 2 exceeds, and is refused.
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
    // `order` holds indices into `words` and decides both the sequence and the selection: a word
    // it leaves out is not written.
    for (std::size_t i : order) {
        char count[32];
        if (asList) {
            // The count is padded on the right to five columns before the three spaces, so 42 is
            // followed by six spaces and 123456 by three.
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
        // Length is tested before `foreign`, so `skipped` takes in only foreign words whose length
        // was wanted. Words of other lengths, and those starting with an apostrophe, are passed
        // over without being tallied.
        if (w.length < minLength || w.length > maxLength || w.length > kMaxWordLength) return;
        if (w.foreign) {
            ++skipped;
            return;
        }
        if (w.bytes[0] == '\'') return;
        const std::string_view word(reinterpret_cast<const char*>(w.bytes),
                                    static_cast<std::size_t>(w.length));
        // A refused word does not stop the reading; the flag is looked at only once the text has
        // been read to its end, so a failed or cancelled read is reported in its place.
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
    std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
    if (!file) return CorpusResult::kCannotOpen;
    const std::uint64_t size = SizeOf(file.get());
    // A word, its count and the line's end take a dozen bytes or so.
    counts.Reserve(counts.size() + static_cast<std::size_t>(size / 12));
    // Longer lines hold no word and count: they are skipped.
    constexpr std::size_t kLongest = 512;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    // Words go to the table a few at a time, so their memory comes together;
    // they are views of the block, or of `decoded` in UTF-8.
    constexpr std::size_t kBatch = 64;
    std::string decoded[kBatch];
    std::string_view views[kBatch];
    std::uint64_t values[kBatch];
    std::uint64_t lines[kBatch];
    std::size_t pending = 0;
    auto flush = [&] {
        // `added` is also the index of the first entry not taken, so lines[added] names the line
        // whose count did not fit.
        const std::size_t added = counts.AddAll(views, values, pending);
        const bool all = added == pending;
        if (!all) line = lines[added];
        pending = 0;
        return all;
    };
    const bool utf8 = options.encoding == TextEncoding::Utf8;
    std::uint64_t at = 0;
    bool tooLarge = false;
    // One line without its LF: false when a count is too large.
    auto take = [&](const char* begin, const char* end) {
        ++at;
        std::string_view rest(begin, static_cast<std::size_t>(end - begin));
        // Only the file's first line can carry the byte order mark; left in place, it would become
        // part of the first token.
        if (at == 1 && utf8 && rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
        if (rest.ends_with('\r')) rest.remove_suffix(1);
        std::string_view tokens[3];
        std::size_t n = 0;
        // Stopping at a third token is enough to tell that the line is not a pair: "12 cat 5"
        // gives n = 3 and is skipped.
        for (std::size_t i = 0; i < rest.size() && n < 3;) {
            if (rest[i] == ' ' || rest[i] == '\t') {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
            tokens[n++] = rest.substr(i, j - i);
            i = j;
        }
        if (n == 0) return true;  // a blank line says nothing
        // Either order is taken: "12 cat" and "cat 12" both give cat 12 times. When both tokens
        // are digits the first is the count and the second must pass as the word.
        const bool countFirst = n == 2 && IsCount(tokens[0]);
        const bool countLast = n == 2 && !countFirst && IsCount(tokens[1]);
        const std::string_view word = countFirst ? tokens[1] : tokens[0];
        bool valid = countFirst || countLast;
        if (valid && utf8) {
            valid = DecodeWord(word, decoded[pending]);
            views[pending] = decoded[pending];
        } else if (valid) {
            valid = IsValidWord(word);
            views[pending] = word;
        }
        if (!valid) {
            // `pending` has not moved, so the next line overwrites the slot this one filled. The
            // word is judged before the count's size, so a bad word with a huge count is skipped
            // and does not end the reading.
            ++skipped;
            return true;
        }
        if (!CountOf(countFirst ? tokens[0] : tokens[1], values[pending])) {
            line = at;
            return false;
        }
        lines[pending++] = at;
        // A full batch is flushed at once, which brings `pending` back to 0 before another line
        // could index past the arrays.
        return pending < kBatch || flush();
    };

    // At most kLongest bytes are carried over in front of a new read of kBlock, so the two
    // together fit.
    std::vector<char> block(kBlock + kLongest);
    std::size_t carried = 0;
    bool overlong = false;  // within a line too long to take
    std::uint64_t consumed = 0;
    for (;;) {
        const std::size_t got = std::fread(block.data() + carried, 1, kBlock, file.get());
        consumed += got;
        const char* p = block.data();
        const char* end = block.data() + carried + got;
        if (got == 0) {
            // The last line may lack its LF. Its view points into the block, which stays untouched
            // until the flush after the loop.
            if (carried > 0 && !overlong && !take(p, end)) tooLarge = true;
            break;
        }
        while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            const char* lf = static_cast<const char*>(found);
            if (overlong) {
                overlong = false;
                ++at;
                ++skipped;
            } else if (!take(p, lf)) {
                tooLarge = true;
                break;
            }
            p = lf + 1;
        }
        // The views of this block go to the table before it is used again.
        if (tooLarge || !flush()) {
            // When `take` has failed, the flush is not tried, so `line` keeps the number `take` or
            // its own flush gave it.
            tooLarge = true;
            break;
        }
        carried = static_cast<std::size_t>(end - p);
        // With 600 bytes left and no LF among them, the tail is dropped and `overlong` set; the LF
        // that ends the line later counts it as one line skipped.
        if (carried > kLongest) {
            overlong = true;
            carried = 0;
        }
        std::memmove(block.data(), p, carried);
        // `consumed` is capped because a file that grows while being read would otherwise report
        // more than its total.
        if (options.progress) options.progress(std::min(consumed, size), size);
    }
    if (tooLarge || !flush()) return CorpusResult::kTooLarge;
    // fread returns 0 at the end and on an error alike, and only ferror tells them apart. The
    // words read before an error are in the table by now.
    if (std::ferror(file.get())) return CorpusResult::kReadError;
    if (options.progress) options.progress(size, size);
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
