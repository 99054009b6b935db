// A dictionary made to measure: the words of texts and count files counted
// exactly, the words that save the most keystrokes for the bytes chosen,
// and written into a dictionary with frequencies that rank as the counts do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "make/word_choice.h"
#include "make/word_corpus.h"

namespace lexicard {

struct MakeInputs {
    std::vector<std::string> texts;
    std::vector<std::string> countFiles;
    std::uint16_t minLength = 2;
    std::uint16_t maxLength = 50;
    TextEncoding encoding = TextEncoding::Windows1252;
    std::size_t offers = 5;
    bool mostFrequentOnly = false;
    std::size_t tableCapacity = WordCounts::kDefaultCapacity;
    // Threads the counting runs on: 0 for the cores available, 1 for the
    // caller's alone. The dictionary is the same whatever the number.
    unsigned threads = 0;
    // (what, done, total) for each long step.
    std::function<void(const char* what, std::uint64_t done, std::uint64_t total)> progress;
    // Each file of a text as it is begun.
    std::function<void(std::string_view file)> reading;
    // As TextOptions' for every file read: texts, count files.
    std::function<void(std::string_view text)> warn;
    std::function<void(std::string_view file, TextEncoding used)> readAs;
    // The texts are parts a job wrote of its own texts, in UTF-8 when the
    // encoding is told: read without a word said of them.
    bool textsAreParts = false;
    // What the texts and count files are read through; the process's own
    // when unset.
    FileSystem* files = nullptr;
};

enum class MakeResult {
    kMade,
    kCannotOpen,     // `file` cannot be opened
    kCannotRead,     // `file` breaks off
    kCountTooLarge,  // `file`, `line`: a count past 2^63 - 1, alone or added up
    kNothingCounted,
    kPhrasesTooLarge,  // the phrases alone pass the limit
};

struct MadeDictionary {
    std::unique_ptr<WordCounts> table;  // what `words` are views of
    std::vector<CountedWord> words;     // every word counted, in no order
    WordChoice choice;
    std::uint64_t skippedWords = 0;  // of texts: holding what Windows-1252 lacks
    std::uint64_t skippedLines = 0;  // of count files: not a word and a count
    std::uint64_t bound = 0;         // how low a count may be; 0 when exact
    std::uint64_t keystrokes = 0;    // the counted words typed in full
    std::uint32_t totalSize = 0;
    std::string file;
    std::string why;  // `file` cannot be opened or read
    std::uint64_t line = 0;

    double Savings() const {
        return keystrokes == 0
                   ? 0.0
                   : static_cast<double>(choice.saved) / static_cast<double>(keystrokes);
    }
};

// Counts the inputs, then fills the attached dictionary, which holds the
// phrases already (and nothing else), with the words chosen to fit
// `limitBytes` in all.
MakeResult MakeDictionary(Dictionary& dictionary, const MakeInputs& inputs,
                          std::uint32_t limitBytes, MadeDictionary& made);

// The two halves of MakeDictionary, for making at several limits from one
// counting: CountWords starts `made` afresh; ChooseAndFill may follow it
// again and again, each time on a dictionary holding the phrases only.
MakeResult CountWords(const MakeInputs& inputs, MadeDictionary& made);
MakeResult ChooseAndFill(Dictionary& dictionary, const MakeInputs& inputs, std::uint32_t limitBytes,
                         MadeDictionary& made);

}  // namespace lexicard
