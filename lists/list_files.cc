/*
 * Writes a dictionary's words or phrases as text lists and reads such lists back in. Both writers
 * share WriteBuckets, and the list of pruned entries uses the same line format through AppendLine.
 * Both readers share ReadList, which opens the file, finds the frequency and the first word
 * character of a line, and leaves the end of the entry to the caller's lambda. Entries read go
 * through one NativeDictionary, which is committed once after the last line.
 */
#include "lists/list_files.h"

#include <cstdio>

#include "dictionary/bucket_layout.h"
#include "dictionary/native_dictionary.h"
#include "engine/replacing_file.h"
#include "lists/letter_classes.h"
#include "lists/text_file.h"

namespace lexicard {
namespace {

// Lines longer than this are read in pieces, each taken as a line.
constexpr std::size_t kLinePiece = 149;

// One line of a list file.
void AppendLine(ReplacingFile& out, std::string_view text, std::uint16_t frequency) {
    // The number is padded to five places and followed by three spaces, so 12 and 65535 both put
    // the text at the ninth column. That is 8 characters, well inside the buffer.
    char number[16];
    int n = std::snprintf(number, sizeof number, "%-5u   ", static_cast<unsigned>(frequency));
    out.Append(std::string_view(number, static_cast<std::size_t>(n)));
    out.Append(text);
    out.Append("\r\n");
}

bool WriteBuckets(const Dictionary& dictionary, const std::string& path, bool words) {
    ReplacingFile out(path);
    if (!out.ok()) return false;
    auto line = [&](std::string_view text, std::uint16_t frequency) {
        AppendLine(out, text, frequency);
    };
    if (words) {
        for (std::size_t i = 0; i < kBucketCount; ++i) {
            if (i != kPhraseBucket) dictionary.bucket(i).Walk(true, line);
        }
    } else {
        dictionary.bucket(kPhraseBucket).Walk(false, line);
    }
    return out.Commit();
}

// A line that does not start with a digit gets 1, even when a number follows after spaces.
std::uint16_t LeadingFrequency(std::string_view line) {
    if (line.empty() || line[0] < '0' || line[0] > '9') return 1;
    std::uint32_t value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') break;
        // Masking at each digit keeps the value in 16 bits however long the number is: 70000
        // becomes 4464.
        value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    }
    // What is left after the wrap is capped, so 40000 gives 32767.
    return static_cast<std::uint16_t>(value >= 32768 ? 32767 : value);
}

// Returns false just when the file cannot be opened. Lines with nothing usable are skipped and do
// not fail the read.
template <typename Take>
bool ReadList(Dictionary& dictionary, const std::string& path, Take&& take) {
    TextFileReader in(path);
    if (!in.ok()) return false;
    NativeDictionary native(dictionary);
    // Zeros after the longest piece: the dictionary may read 8 bytes past
    // an entry.
    char line[kLinePiece + 8] = {};
    std::size_t length = 0;
    while ((length = in.ReadLine(line, kLinePiece)) > 0) {
        std::string_view view(line, length);
        // The text ends at the first zero byte; a line that starts with one is dropped.
        view = view.substr(0, view.find('\0'));
        if (view.empty()) continue;
        std::size_t start = 0;
        while (start < view.size() && !kWordChars.word[static_cast<std::uint8_t>(view[start])])
            ++start;
        // Past this check the line holds at least one word character. ReadWordList relies on that:
        // its backward search for the end has no other stop.
        if (start == view.size()) continue;
        take(native, view, start, LeadingFrequency(view));
    }
    native.Commit();
    return true;
}

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

bool WriteWordList(const Dictionary& dictionary, const std::string& path) {
    return WriteBuckets(dictionary, path, true);
}

bool WritePhraseList(const Dictionary& dictionary, const std::string& path) {
    return WriteBuckets(dictionary, path, false);
}

bool WritePrunedList(const std::vector<NativeDictionary::PrunedEntry>& removed, bool phrases,
                     const std::string& path) {
    ReplacingFile out(path);
    if (!out.ok()) return false;
    for (const NativeDictionary::PrunedEntry& entry : removed) {
        // One list of removed entries serves both files, so a call writes one kind and passes over
        // the other.
        if ((entry.bucket == kPhraseBucket) != phrases) continue;
        // A word's first character is its bucket's; a phrase's key is all of it.
        std::string text =
            phrases ? entry.key : static_cast<char>(BucketKeyChar(entry.bucket)) + entry.key;
        AppendLine(out, text, entry.frequency);
    }
    return out.Commit();
}

bool ReadWordList(Dictionary& dictionary, const std::string& path) {
    return ReadList(dictionary, path,
                    [](NativeDictionary& native, std::string_view line, std::size_t start,
                       std::uint16_t frequency) {
                        std::size_t end = line.size();
                        while (!kWordChars.word[static_cast<std::uint8_t>(line[end - 1])]) --end;
                        // Runs from the first word character to the last. Whatever stands between
                        // them stays in, and IsValidWord decides on the whole.
                        std::string_view word = line.substr(start, end - start);
                        if (IsValidWord(word))
                            native.AddWordIfAbsent(Bytes(word), word.size(), frequency);
                    });
}

bool ReadPhraseList(Dictionary& dictionary, const std::string& path) {
    return ReadList(dictionary, path,
                    [](NativeDictionary& native, std::string_view line, std::size_t start,
                       std::uint16_t frequency) {
                        // Takes off just spaces and line feeds, so a phrase keeps its closing
                        // punctuation, where a word would lose it.
                        std::size_t end = line.size();
                        while (line[end - 1] == ' ' || line[end - 1] == '\n') --end;
                        std::string_view phrase = line.substr(start, end - start);
                        // Longer phrases cannot be spelled back out of the tree:
                        // skipped.
                        if (phrase.size() > kMaxEntryText) return;
                        native.AddPhraseIfAbsent(Bytes(phrase), phrase.size(), frequency);
                    });
}

}  // namespace lexicard
