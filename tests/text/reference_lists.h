// The list readers as first written: a line at a time through the text-mode
// reader, each entry found and then added through the dictionary's record
// operations. Kept only to check the readers against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "text/letter_classes.h"
#include "text/text_file.h"

namespace lexicard::testing {
namespace reference {

constexpr std::size_t kLinePiece = 149;

inline std::uint16_t LeadingFrequency(std::string_view line) {
    if (line.empty() || line[0] < '0' || line[0] > '9') return 1;
    std::uint32_t value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') break;
        value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(value >= 32768 ? 32767 : value);
}

template <typename Take>
inline bool ReadList(const std::string& path, Take&& take) {
    TextFileReader in(path);
    if (!in.ok()) return false;
    std::string line;
    for (;;) {
        // A line is up to 149 bytes read one at a time, ending after an LF.
        line.clear();
        while (line.size() < kLinePiece) {
            int b = in.Next();
            if (b < 0) break;
            line.push_back(static_cast<char>(b));
            if (b == '\n') break;
        }
        if (line.empty()) break;
        std::string_view view(line);
        view = view.substr(0, view.find('\0'));
        if (view.empty()) continue;
        std::size_t start = 0;
        while (start < view.size() && !IsWordChar(static_cast<std::uint8_t>(view[start]))) ++start;
        if (start == view.size()) continue;
        take(view, start, LeadingFrequency(view));
    }
    return true;
}

}  // namespace reference

inline bool ReferenceReadWordList(Dictionary& dictionary, const std::string& path) {
    return reference::ReadList(
        path, [&](std::string_view line, std::size_t start, std::uint16_t frequency) {
            std::size_t end = line.size();
            while (!IsWordChar(static_cast<std::uint8_t>(line[end - 1]))) --end;
            std::string_view word = line.substr(start, end - start);
            if (IsValidWord(word) && !dictionary.FindWord(word))
                dictionary.AddWord(word, frequency);
        });
}

inline bool ReferenceReadPhraseList(Dictionary& dictionary, const std::string& path) {
    return reference::ReadList(
        path, [&](std::string_view line, std::size_t start, std::uint16_t frequency) {
            std::size_t end = line.size();
            while (line[end - 1] == ' ' || line[end - 1] == '\n') --end;
            std::string_view phrase = line.substr(start, end - start);
            // Longer phrases cannot be spelled back out of the tree: skipped.
            if (phrase.size() > kMaxEntryText) return;
            if (!dictionary.FindPhrase(phrase)) dictionary.AddPhrase(phrase, frequency);
        });
}

}  // namespace lexicard::testing
