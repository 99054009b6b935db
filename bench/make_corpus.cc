// Writes the benchmarks' inputs:
//   make_corpus text PATH MEGABYTES [SEED]
//   make_corpus lists WORDS_PATH PHRASES_PATH WORDS PHRASES [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "text" && (argc == 4 || argc == 5)) {
        std::uint64_t megabytes = std::strtoull(argv[3], nullptr, 10);
        std::uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
        return lexicard::bench::WriteCorpus(argv[2], megabytes << 20, seed) ? 0 : 1;
    }
    if (what == "lists" && (argc == 6 || argc == 7)) {
        auto words = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
        auto phrases = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10));
        std::uint64_t seed = argc == 7 ? std::strtoull(argv[6], nullptr, 10) : 1;
        return lexicard::bench::WriteLists(argv[2], argv[3], words, phrases, seed) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: make_corpus text PATH MEGABYTES [SEED]\n"
                 "       make_corpus lists WORDS_PATH PHRASES_PATH WORDS PHRASES [SEED]\n");
    return 2;
}
