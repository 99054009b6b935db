// What the looking commands print: plain text for a terminal and JSON, both
// UTF-8 (the dictionary's Windows-1252 text converted). Shared by every
// front end, so the command line only chooses and prints.
#pragma once

#include <string>
#include <vector>

#include "app/inspect/dictionary_file.h"
#include "dictionary/inspect.h"
#include "make/keystroke_savings.h"

namespace lexicard {

std::string InfoText(const DictionaryFile& file);
std::string InfoJson(const DictionaryFile& file);
// One line a problem, or "OK".
std::string CheckText(const std::vector<Problem>& problems);
// A type or creator code, '.' for a byte that is not printable ASCII.
std::string FourChars(std::uint32_t code);
// A Palm OS date as local date and time; empty for 0, which means never.
std::string PalmDate(std::uint32_t palm);
// One line an entry: FREQUENCY<TAB>ENTRY.
std::string PredictText(const std::vector<ListedEntry>& entries);
std::string DiffText(const EntryDifference& words, const EntryDifference& phrases);
std::string DiffJson(const EntryDifference& words, const EntryDifference& phrases);
// Labelled lines, the rate as a percentage with one decimal; with `read`,
// a last line of the encodings the text was read in.
std::string SavingsText(const KeystrokeSavings& savings, const EncodingsRead* read = nullptr);
// One object; the rate as a fraction, at full precision; with `read`, the
// files read in each encoding ("encodings": {"utf-8": 1, "cp1252": 0}).
std::string SavingsJson(const KeystrokeSavings& savings, const EncodingsRead* read = nullptr);

// The looking commands whole: the file read, the report made. `output` goes
// to standard output, `error` to standard error.
struct CommandResult {
    std::string output;
    std::string error;
    int exitCode = 0;
};
// "Error: " and the line, for standard error.
CommandResult CommandFailed(const std::string& error, int exitCode);
// The shortest digits that read back as the same double, for JSON.
std::string JsonNumber(double value);
// A JSON string of UTF-8 text, quoted and escaped.
std::string JsonString(std::string_view utf8);
// The same digits as std::to_chars gives, found through printf, for a
// standard library without the floating-point to_chars.
std::string JsonNumberByPrintf(double value);
CommandResult RunInfo(const std::string& path, bool json);
// Exit 0 with "OK", 1 with one line a problem, 2 when the file cannot be read.
CommandResult RunCheck(const std::string& path);
// `prefixUtf8` as typed; its first character is folded as a word's is.
CommandResult RunPredict(const std::string& path, const std::string& prefixUtf8, std::size_t count,
                         bool phrases);
// Exit 0 when both hold the same entries with the same frequencies, 1 when
// they differ, 2 when either cannot be read.
CommandResult RunDiff(const std::string& a, const std::string& b, bool json);
// The keystrokes the dictionary saves on the text, and the encoding it was
// read in (TextEncoding::Auto tells it per file); exit 2 when either cannot
// be read. Warnings go to `error`, "Warning: " a line.
CommandResult RunEvaluate(const std::string& path, const std::string& textPath, std::size_t count,
                          TextEncoding encoding, bool json, unsigned threads = 0);

}  // namespace lexicard
