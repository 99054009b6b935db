/*
 * Keeps edits in one vector split at done_: steps below it can be undone, steps from it on redone.
 */
#include "app/document/edit_history.h"

namespace lexicard {
namespace {

const std::string kNone;

}  // namespace

void EditHistory::Push(Step step) {
    steps_.resize(done_);
    // After a save at 3 steps and one undo, done_ is 2; a push then drops the mark, as 3 > 2.
    if (clean_ && *clean_ > done_) clean_.reset();
    steps_.push_back(std::move(step));
    ++done_;
}

const EditHistory::Step* EditHistory::Undo() {
    if (!CanUndo()) return nullptr;
    return &steps_[--done_];
}

const EditHistory::Step* EditHistory::Redo() {
    if (!CanRedo()) return nullptr;
    return &steps_[done_++];
}

const std::string& EditHistory::UndoName() const {
    return CanUndo() ? steps_[done_ - 1].name : kNone;
}

const std::string& EditHistory::RedoName() const {
    return CanRedo() ? steps_[done_].name : kNone;
}

void EditHistory::Clear() {
    steps_.clear();
    done_ = 0;
    clean_ = 0;
}

}  // namespace lexicard
