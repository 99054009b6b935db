/*
 * Gathers files in the order they are added, then commits them in three passes over the whole set:
 * complete, put in place, sync folders. A failure in any pass stops the commit, is recorded in
 * failed_ and discards every output.
 */
#include "engine/output_set.h"

#include "engine/interruption.h"

namespace lexicard {

ReplacingFile& OutputSet::Add(const std::string& target) {
    outputs_.push_back(std::make_unique<ReplacingFile>(target, &files_));
    if (!failed_ && !outputs_.back()->ok()) failed_ = outputs_.back().get();
    return *outputs_.back();
}

// Asks each output as well as failed_, since a write can fail after Add returned and is not
// recorded here before Commit.
bool OutputSet::ok() const {
    if (failed_) return false;
    for (const auto& output : outputs_)
        if (!output->ok()) return false;
    return true;
}

const ReplacingFile* OutputSet::failed() const {
    if (failed_) return failed_;
    for (const auto& output : outputs_)
        if (!output->ok()) return output.get();
    return nullptr;
}

bool OutputSet::Failing(ReplacingFile& output) {
    failed_ = &output;
    for (const auto& other : outputs_) other->Discard();
    return false;
}

bool OutputSet::Commit() {
    if (failed_) return Failing(*failed_);
    // Written and on the disk, all of them, before any target changes.
    for (const auto& output : outputs_)
        if (!output->Complete()) return Failing(*output);
    {
        // Failing, when called from this loop, runs before the hold is released.
        const interruption::Hold held;
        for (const auto& output : outputs_)
            if (!output->PutInPlace()) return Failing(*output);
    }
    for (const auto& output : outputs_)
        if (!output->SyncFolder()) return Failing(*output);
    return true;
}

}  // namespace lexicard
