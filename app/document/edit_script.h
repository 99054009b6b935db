// The dictionary window's edits, for scripts: a few entries added, removed
// or given another frequency in a dictionary file without a rebuild. The
// steps go through the same document as the window's, in order, and the
// file is saved as the window saves it, only when every step succeeded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/dictionary_document.h"
#include "app/inspect/inspect_report.h"
#include "app/outcome.h"

namespace lexicard {

struct EditStep {
    enum class Kind { kAdd, kRemove, kSet };
    Kind kind = Kind::kAdd;
    bool phrase = false;
    std::string text;  // UTF-8, as typed
    std::uint16_t frequency = 1;
};

// "WORD" (a removal), "WORD[=FREQ]" (an addition, frequency 1 when left
// out) or "WORD=FREQ" (a change); the frequency 1 to 32767.
Outcome<> ParseEditStep(EditStep::Kind kind, bool phrase, const std::string& argument,
                        EditStep& step);

// One step on an open document, made as the window makes it.
DictionaryDocument::Edit ApplyEditStep(DictionaryDocument& document, const EditStep& step);

// Exit 0 when saved; 1 when a step failed, and nothing was written; 2 when
// the file cannot be read. The document lives in a store of its own.
CommandResult RunEdit(const std::string& path, const std::vector<EditStep>& steps);

}  // namespace lexicard
