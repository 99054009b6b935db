// The word list and phrase list files: one entry a line, "%-5d   %s" with
// CR LF line ends, in Windows-1252 or UTF-8.
#pragma once

#include <string>

#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/file.h"
#include "engine/replacing_file.h"
#include "text/text_encoding.h"

namespace lexicard {

// Write the dictionary's words (or phrases). The file is written beside the
// target and moved over it only when complete, so a failure never destroys
// an existing list; false when it cannot be created, written or closed.
// Written through `files`.
bool WriteWordList(const Dictionary& dictionary, const std::string& path,
                   TextEncoding encoding = TextEncoding::Windows1252,
                   FileSystem& files = *FileSystem::Default());
bool WritePhraseList(const Dictionary& dictionary, const std::string& path,
                     TextEncoding encoding = TextEncoding::Windows1252,
                     FileSystem& files = *FileSystem::Default());

// Write the words (or phrases) among `removed`, in the order they went,
// as a list of their kind.
bool WritePrunedList(const std::vector<NativeDictionary::PrunedEntry>& removed, bool phrases,
                     const std::string& path, TextEncoding encoding = TextEncoding::Windows1252,
                     FileSystem& files = *FileSystem::Default());

// The same three, into a file being written, put in place by the caller.
void WriteWordList(const Dictionary& dictionary, ReplacingFile& out, TextEncoding encoding);
void WritePhraseList(const Dictionary& dictionary, ReplacingFile& out, TextEncoding encoding);
void WritePrunedList(const std::vector<NativeDictionary::PrunedEntry>& removed, bool phrases,
                     ReplacingFile& out, TextEncoding encoding);

// Add the entries of a list not yet in the dictionary; false only when the
// file cannot be opened, or breaks off part way (none of it is added then).
// An entry holding a character Windows-1252 lacks (only in UTF-8) is
// skipped, and counted in `skipped` when given.
bool ReadWordList(Dictionary& dictionary, const std::string& path, const TextOptions& options = {},
                  std::uint32_t* skipped = nullptr);
bool ReadPhraseList(Dictionary& dictionary, const std::string& path,
                    const TextOptions& options = {}, std::uint32_t* skipped = nullptr);

}  // namespace lexicard
