// Writes the benchmarks' inputs:
//   make_corpus text PATH MEGABYTES [SEED]
//   make_corpus vocabulary PATH MEGABYTES [SEED]   (words of Debian's word lists)
//   make_corpus lists WORDS_PATH PHRASES_PATH WORDS PHRASES [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corpus.h"

// Picks the mode from argv[1] together with the number of arguments, so a known mode with a wrong
// count falls through to the usage text. The exit status is 0 when the writer succeeds, 1 when it
// reports failure and 2 for a bad command line.
int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "text" && (argc == 4 || argc == 5)) {
        // With a null end pointer, text that does not start with a number parses as 0 instead of
        // being refused.
        std::uint64_t megabytes = std::strtoull(argv[3], nullptr, 10);
        std::uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
        // The shift by 20 turns megabytes into bytes, so 3 becomes 3145728.
        return lexicard::bench::WriteCorpus(argv[2], megabytes << 20, seed) ? 0 : 1;
    }
    if (what == "vocabulary" && (argc == 4 || argc == 5)) {
        std::uint64_t megabytes = std::strtoull(argv[3], nullptr, 10);
        std::uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
        // wamerican-huge, wngerman, wfrench.
        const std::vector<std::string> lists = {"/usr/share/dict/american-english-huge",
                                                "/usr/share/dict/ngerman",
                                                "/usr/share/dict/french"};
        // Filled in by WriteVocabularyCorpus through its last argument, and reported only after it
        // succeeds.
        std::size_t distinct = 0;
        if (!lexicard::bench::WriteVocabularyCorpus(argv[2], megabytes << 20, seed, lists,
                                                    distinct)) {
            std::fprintf(stderr,
                         "make_corpus: cannot read the word lists or write %s (the lists come "
                         "with: apt install wamerican-huge wngerman wfrench)\n",
                         argv[2]);
            return 1;
        }
        std::fprintf(stderr, "%zu words in the vocabulary\n", distinct);
        return 0;
    }
    if (what == "lists" && (argc == 6 || argc == 7)) {
        // Both counts are narrowed to 32 bits, while the seed keeps 64.
        auto words = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
        auto phrases = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10));
        std::uint64_t seed = argc == 7 ? std::strtoull(argv[6], nullptr, 10) : 1;
        return lexicard::bench::WriteLists(argv[2], argv[3], words, phrases, seed) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: make_corpus text PATH MEGABYTES [SEED]\n"
                 "       make_corpus vocabulary PATH MEGABYTES [SEED]\n"
                 "       make_corpus lists WORDS_PATH PHRASES_PATH WORDS PHRASES [SEED]\n");
    return 2;
}
