// Counting words for a dictionary made to measure: the words of texts, read
// with the scan's word rules, and published word-frequency lists ("count
// files": a word and a count a line, in either order), into exact counts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/replacing_file.h"
#include "make/word_choice.h"
#include "make/word_counts.h"
#include "text/text_encoding.h"
#include "text/text_words.h"

namespace lexicard {

enum class CorpusResult { kRead, kCannotOpen, kReadError, kTooLarge, kCancelled };

// Every word of `minLength` to `maxLength` characters, not beginning with an
// apostrophe, counted once an occurrence. A word holding a character
// Windows-1252 lacks (UTF-8 only) is counted in `skipped` where it would
// have been taken.
CorpusResult CountText(WordCounts& counts, TextSource& text, std::uint16_t minLength,
                       std::uint16_t maxLength, std::uint64_t& skipped);

// Every word of a text, as typing meets it: those of 1 to 99 characters
// that Windows-1252 holds into `counts` whatever their first letter, the
// others (longer, or holding a character it lacks) counted by length in
// `others`; on as many threads as `counts` has parts. `counts` must have
// room for every word: it drops none.
CorpusResult TallyText(WordCounts& counts, std::map<std::uint64_t, std::uint64_t>& others,
                       TextSource& text, const std::function<bool()>& cancelled = {});

// A line holds a word and a count up to 2^63 - 1, either first, parted by
// tabs or spaces; any other line is skipped and counted. kTooLarge names the
// line (from 1) in `line` whose count passes the largest, alone or added;
// kReadError, for a file that broke off part way, says why in `why` when
// given.
CorpusResult CountFile(WordCounts& counts, const std::string& path, const TextOptions& options,
                       std::uint64_t& skipped, std::uint64_t& line, std::string* why = nullptr);

// Counts as a count file: COUNT<TAB>WORD a line, CR LF, in the order given;
// written through `files`.
bool WriteCountFile(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                    const std::string& path, TextEncoding encoding,
                    FileSystem& files = *FileSystem::Default());
// The same words as a word list ("%-5llu   %s", exact counts).
bool WriteCountedList(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                      const std::string& path, TextEncoding encoding,
                      FileSystem& files = *FileSystem::Default());
// The same two, into a file being written, put in place by the caller.
void WriteCountFile(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                    ReplacingFile& out, TextEncoding encoding);
void WriteCountedList(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                      ReplacingFile& out, TextEncoding encoding);

}  // namespace lexicard
