/*
 * Makes benchmark input from a seed: each writer starts one Random, gets a vocabulary from
 * invented syllables or from real word lists, and picks entries through SkewedRank, which takes an
 * entry's index as its rank, so the front of the vocabulary fills most of the text. Everything
 * goes out through a FilePtr that Finish closes, so an error in the last buffered bytes still
 * reaches the result. The order of the random draws is part of the output: adding, dropping or
 * moving one changes what follows for the same seed.
 */
#include "corpus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace lexicard::bench {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // The increment is odd, so the state passes through all 2^64 values before it repeats; the
        // two multiplications only scramble the copy that is returned.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0, as it is the divisor.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
    // The top 53 bits over 2^53, which a double holds exactly: the result runs from 0 up to but
    // not including 1.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

  private:
    std::uint64_t state_;
};

// Words come in the order drawn and may repeat: a quarter of them have one syllable, and 32
// onsets, 10 vowels and 9 different codas allow at most 2880 of those. The bytes are already
// Windows-1252.
std::vector<std::string> MakeVocabulary(Random& random, std::size_t size) {
    static const char* const kOnsets[] = {"b",    "c",    "d",  "f",  "g",  "h",  "j",  "k",
                                          "l",    "m",    "n",  "p",  "r",  "s",  "t",  "v",
                                          "w",    "st",   "tr", "ch", "sh", "th", "pl", "gr",
                                          "\xE9", "\xE0", "qu", "y",  "z",  "br", "cr", "fl"};
    static const char* const kVowels[] = {"a",  "e",  "i",  "o",    "u",
                                          "ou", "ea", "ie", "\xE8", "\xFC"};
    static const char* const kCodas[] = {"", "", "n", "r", "s", "t", "l", "nd", "ck", "'s"};
    std::vector<std::string> words;
    words.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::string w;
        std::uint32_t syllables = 1 + random.Below(4);
        for (std::uint32_t s = 0; s < syllables; ++s) {
            // The bounds 32, 10 and 10 are the lengths of the three tables and must change with
            // them.
            w += kOnsets[random.Below(32)];
            w += kVowels[random.Below(10)];
        }
        w += kCodas[random.Below(10)];
        words.push_back(w);
    }
    return words;
}

// A rank from 0 to n - 1 with a Zipf-like skew: rank r has weight ~1/(r+1).
std::uint32_t SkewedRank(Random& random, std::uint32_t n) {
    // Computes (n+1)^u - 1 for a uniform u. With n = 60000 and u = 0.5 that is about 243.9, so
    // half of all draws fall on the first 244 ranks, and rank 0 alone gets about 6 in 100.
    double r = std::exp(random.Unit() * std::log(static_cast<double>(n) + 1.0)) - 1.0;
    auto rank = static_cast<std::uint32_t>(r);
    // Rounding in exp may reach n itself, which would index past the vocabulary. n must be at
    // least 1, or n - 1 wraps.
    return rank < n ? rank : n - 1;
}

// Closes the file on early returns, where the result is already false and that of fclose no longer
// matters.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// ferror has to be asked before fclose ends the stream, and fclose stands left of && so that it
// runs even after an earlier error. release() keeps the deleter from closing a second time.
bool Finish(FilePtr file) {
    bool ok = std::ferror(file.get()) == 0;
    return std::fclose(file.release()) == 0 && ok;
}

// A UTF-8 line as Windows-1252, or false when it holds a character that has
// no byte there (or is not UTF-8).
bool ToWindows1252(const std::string& line, std::string& out) {
    // Entry k is the character of byte 0x80 + k; 0 marks a byte without one.
    static const std::uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    out.clear();
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        std::uint32_t c;
        std::size_t n;
        if (lead < 0x80) {
            c = lead;
            n = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1Fu;
            n = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0Fu;
            n = 3;
        } else {
            // Stray continuation bytes and leads of four-byte sequences end here. With at most
            // three bytes, c stays within 0xFFFF and the 16-bit cast in the search below loses
            // nothing.
            return false;
        }
        // A sequence cut off by the end of the line must be refused before its missing bytes are
        // read.
        if (i + n > line.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(line[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3Fu);
        }
        i += n;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // For example E2 82 AC decodes to 0x20AC, found at index 0, and becomes byte 0x80.
        const auto* at = std::find(kHigh, kHigh + 32, static_cast<std::uint16_t>(c));
        if (c == 0 || at == kHigh + 32) return false;
        out += static_cast<char>(0x80 + (at - kHigh));
    }
    // An empty line counts as no word; the writer relies on this when it looks at a word's first
    // character.
    return !out.empty();
}

}  // namespace

// Collects the lists' distinct words, ranks them, then writes exactly `bytes` bytes. `distinct` is
// set before the output file is opened, so it is valid even when writing fails, but is left alone
// when a list can't be read or gives no word.
bool WriteVocabularyCorpus(const std::string& path, std::uint64_t bytes, std::uint64_t seed,
                           const std::vector<std::string>& wordLists, std::size_t& distinct) {
    Random random(seed);
    std::vector<std::string> vocabulary;
    std::unordered_set<std::string> seen;
    std::string converted;
    for (const std::string& list : wordLists) {
        FilePtr in(std::fopen(list.c_str(), "rb"));
        if (!in) return false;
        char line[512];
        while (std::fgets(line, sizeof line, in.get()) != nullptr) {
            std::string word(line);
            while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
            // Duplicates are judged on the converted bytes and across all lists; the first
            // occurrence fixes the word's index.
            if (ToWindows1252(word, converted) && seen.insert(converted).second)
                vocabulary.push_back(converted);
        }
    }
    if (vocabulary.empty()) return false;
    distinct = vocabulary.size();
    // The ranks mixed, so that no language and no letter is all common, but
    // with short words commoner, as in text people write.
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(vocabulary.size());
    // The key is the length times a factor from 0.25 to 1.25: 3 bytes give 0.75 to 3.75, 12 bytes
    // give 3 to 15. Short words mostly lead, yet the ranges overlap.
    for (std::size_t i = 0; i < vocabulary.size(); ++i)
        keys.emplace_back(static_cast<double>(vocabulary[i].size()) * (0.25 + random.Unit()), i);
    // Equal keys fall back on the index, so the order is fully determined although std::sort is
    // not stable.
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> ranked;
    ranked.reserve(vocabulary.size());
    for (const auto& key : keys) ranked.push_back(std::move(vocabulary[key.second]));
    vocabulary.swap(ranked);
    FilePtr out(std::fopen(path.c_str(), "wb"));
    if (!out) return false;
    static const char* const kGaps[] = {" ",  " ",  " ",  " ",    " ",  ", ", ". ",  "\r\n", " - ",
                                        "; ", " (", ") ", " 42 ", "! ", "? ", " \"", "\" "};
    const auto n = static_cast<std::uint32_t>(vocabulary.size());
    std::string chunk;
    std::uint64_t written = 0;
    bool sentence = true;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 16)) {
            const std::string& word = vocabulary[SkewedRank(random, n)];
            const std::size_t at = chunk.size();
            chunk += word;
            // Only a to z are raised, by the ASCII distance of 32; a word starting with an
            // accented letter stays as it is.
            if (sentence && chunk[at] >= 'a' && chunk[at] <= 'z')
                chunk[at] = static_cast<char>(chunk[at] - 32);
            const char* gap = kGaps[random.Below(17)];
            chunk += gap;
            sentence = gap[0] == '.' || gap[0] == '!' || gap[0] == '?';
        }
        // The last chunk is cut to the bytes still wanted, perhaps inside a word. The minimum is
        // taken in 64 bits, before narrowing.
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - written));
        if (std::fwrite(chunk.data(), 1, size, out.get()) != size) return false;
        written += size;
    }
    return Finish(std::move(out));
}

namespace {}  // namespace

// Unlike the vocabulary corpus this writes whole chunks of at least 65536 bytes, so the file
// overshoots: a request for 100000 bytes gives two chunks, at least 131072.
bool WriteCorpus(const std::string& path, std::uint64_t bytes, std::uint64_t seed) {
    Random random(seed);
    std::vector<std::string> vocabulary = MakeVocabulary(random, 60000);
    FilePtr out(std::fopen(path.c_str(), "wb"));
    if (!out) return false;
    static const char* const kGaps[] = {" ",  " ",  " ",  " ",    " ",  ", ", ". ",  "\r\n", " - ",
                                        "; ", " (", ") ", " 42 ", "! ", "? ", " \"", "\" "};
    std::string chunk;
    std::uint64_t written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 16)) {
            // A copy, since the capital or the quotes must not stick to the vocabulary. The 60000
            // has to match the size given to MakeVocabulary.
            std::string word = vocabulary[SkewedRank(random, 60000)];
            std::uint32_t shape = random.Below(20);
            if (shape == 0 && word[0] >= 'a' && word[0] <= 'z')
                word[0] = static_cast<char>(word[0] - 32);
            if (shape == 1) word = "'" + word + "'";
            chunk += word;
            chunk += kGaps[random.Below(17)];
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), out.get()) != chunk.size()) return false;
        written += chunk.size();
    }
    return Finish(std::move(out));
}

// Phrases are built from the same vocabulary as the word list, so each of their words is also
// listed there. `words` must be at least 1 when phrases are wanted.
bool WriteLists(const std::string& wordPath, const std::string& phrasePath, std::uint32_t words,
                std::uint32_t phrases, std::uint64_t seed) {
    Random random(seed);
    std::vector<std::string> vocabulary = MakeVocabulary(random, words);
    FilePtr wordFile(std::fopen(wordPath.c_str(), "wb"));
    FilePtr phraseFile(std::fopen(phrasePath.c_str(), "wb"));
    if (!wordFile || !phraseFile) return false;
    for (const std::string& w : vocabulary) {
        // The count, 1 to 32767, has at most five digits, so padding to five and three spaces
        // start every word in the same column.
        std::fprintf(wordFile.get(), "%-5u   %s\r\n", 1 + SkewedRank(random, 32767), w.c_str());
    }
    for (std::uint32_t i = 0; i < phrases; ++i) {
        std::string phrase;
        // Two to four words; the length is drawn before the words themselves.
        for (std::uint32_t n = 2 + random.Below(3); n > 0; --n) {
            if (!phrase.empty()) phrase += ' ';
            phrase += vocabulary[SkewedRank(random, words)];
        }
        std::fprintf(phraseFile.get(), "%-5u   %s\r\n", 1 + SkewedRank(random, 5000),
                     phrase.c_str());
    }
    return Finish(std::move(wordFile)) && Finish(std::move(phraseFile));
}

}  // namespace lexicard::bench
