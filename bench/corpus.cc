#include "corpus.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace lexicard::bench {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

  private:
    std::uint64_t state_;
};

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
    double r = std::exp(random.Unit() * std::log(static_cast<double>(n) + 1.0)) - 1.0;
    auto rank = static_cast<std::uint32_t>(r);
    return rank < n ? rank : n - 1;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool Finish(FilePtr file) {
    bool ok = std::ferror(file.get()) == 0;
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace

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

bool WriteLists(const std::string& wordPath, const std::string& phrasePath, std::uint32_t words,
                std::uint32_t phrases, std::uint64_t seed) {
    Random random(seed);
    std::vector<std::string> vocabulary = MakeVocabulary(random, words);
    FilePtr wordFile(std::fopen(wordPath.c_str(), "wb"));
    FilePtr phraseFile(std::fopen(phrasePath.c_str(), "wb"));
    if (!wordFile || !phraseFile) return false;
    for (const std::string& w : vocabulary) {
        std::fprintf(wordFile.get(), "%-5u   %s\r\n", 1 + SkewedRank(random, 32767), w.c_str());
    }
    for (std::uint32_t i = 0; i < phrases; ++i) {
        std::string phrase;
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
