/*
 * Parses edit steps from command arguments and runs them on a dictionary file. RunEdit opens the
 * file as a document in a store of its own, applies the steps in order and saves once at the end.
 * Since the steps change only records in memory, returning at the first failure leaves the file
 * untouched. Messages for failed steps repeat the step through Shown.
 */
#include "app/document/edit_script.h"

#include "app/document/dictionary_document.h"
#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "pdb/name_encoding.h"

namespace lexicard {
namespace {

constexpr char kNothingWritten[] = " - nothing written!";

// As the dictionary stores it: Windows-1252, its first character folded.
std::string Stored(const std::string& typed) {
    std::string text = ToWindows1252(typed);
    if (!text.empty()) text[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(text[0])));
    return text;
}

// The step as it was given: "--add lantern=9".
std::string Shown(const EditStep& step) {
    switch (step.kind) {
        case EditStep::Kind::kAdd:
            return "--add " + step.text + "=" + std::to_string(step.frequency);
        case EditStep::Kind::kRemove:
            return "--remove " + step.text;
        case EditStep::Kind::kSet:
            return "--set " + step.text + "=" + std::to_string(step.frequency);
    }
    return {};
}

}  // namespace

Outcome<> ParseEditStep(EditStep::Kind kind, bool phrase, const std::string& argument,
                        EditStep& step) {
    step = EditStep{kind, phrase, argument, 1};
    // The last equals sign splits the argument, so "a=b=9" gives the text "a=b" and the frequency
    // 9. A removal keeps its argument whole, equals sign included.
    const std::size_t equals = argument.rfind('=');
    if (kind == EditStep::Kind::kRemove ||
        (kind == EditStep::Kind::kAdd && equals == std::string::npos)) {
        return {};
    }
    if (equals == std::string::npos) {
        return Failed("\"" + argument + "\": give the frequency as " + argument + "=FREQUENCY");
    }
    const std::string number = argument.substr(equals + 1);
    long value = 0;
    // The limit of five characters keeps std::stol from overflowing: "99999" is converted and then
    // fails the range check, while "100000" is refused unconverted.
    bool digits = !number.empty() && number.size() <= 5;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    if (digits) value = std::stol(number);
    if (!digits || value < 1 || value > 32767) {
        return Failed("\"" + argument + "\": the frequency must be between 1 and 32767");
    }
    step.text = argument.substr(0, equals);
    step.frequency = static_cast<std::uint16_t>(value);
    return {};
}

DictionaryDocument::Edit ApplyEditStep(DictionaryDocument& document, const EditStep& step) {
    switch (step.kind) {
        case EditStep::Kind::kAdd:
            return document.Add(step.phrase, step.text, step.frequency);
        case EditStep::Kind::kRemove:
            // Remove and SetFrequency expect the stored spelling, so the text is converted here;
            // Add takes it as typed and converts it itself.
            return document.Remove(step.phrase, {Stored(step.text)});
        case EditStep::Kind::kSet:
            break;
    }
    return document.SetFrequency(step.phrase, Stored(step.text), step.frequency);
}

CommandResult RunEdit(const std::string& path, const std::vector<EditStep>& steps) {
    RecordStore store;
    store.Initialize();
    // Declared after the store, so it is destroyed first, while its destructor can still delete
    // the memory database there.
    DictionaryDocument document(store);
    if (const DictionaryRead read = document.Open(path); !read.done()) {
        return CommandFailed(read.message, 2);
    }
    if (document.readOnly()) {
        return CommandFailed(path +
                                 ": the dictionary is damaged and cannot be edited (lexicard "
                                 "check lists its problems)" +
                                 kNothingWritten,
                             1);
    }
    for (const EditStep& step : steps) {
        const DictionaryDocument::Edit edit = ApplyEditStep(document, step);
        if (!edit.done()) {
            std::string why = edit.message;
            // The full stop goes because the message runs on with kNothingWritten.
            if (!why.empty() && why.back() == '.') why.pop_back();
            return CommandFailed(path + ", " + Shown(step) + ": " + why + kNothingWritten, 1);
        }
    }
    if (const Outcome<> saved = document.Save(); !saved.done()) {
        return CommandFailed(saved.message + kNothingWritten, 1);
    }
    const std::size_t n = steps.size();
    return CommandResult{"Dictionary edited: " + std::to_string(n) +
                             (n == 1 ? " change" : " changes") + " saved to " + path + ".\n",
                         "", 0};
}

}  // namespace lexicard
