/*
 * Keeps a job's output files as one set, so they go in place together or not at all. Add records
 * each named target, Ready shows the first that could not be made, and Commit asks Ready before it
 * commits the set.
 */
#include "app/jobs/job_outputs.h"

#include "app/jobs/job_steps.h"
#include "engine/record_store.h"

namespace lexicard {

JobOutputs::JobOutputs(JobServices& services, RecordStore& store)
    : services_(services), set_(store.fileSystem()) {}

ReplacingFile* JobOutputs::Add(const std::string& path, std::string failed) {
    if (path.empty()) return nullptr;
    ReplacingFile* file = Usable(path) ? &set_.Add(path) : nullptr;
    // A name too long is recorded with a null file, so Ready refuses it rather than taking it for
    // an output not asked for.
    outputs_.push_back({path, std::move(failed), file});
    return file;
}

bool JobOutputs::Ready() {
    for (const Output& output : outputs_) {
        if (output.file == nullptr || !output.file->ok()) {
            ShowFailure(output);
            return false;
        }
    }
    return true;
}

bool JobOutputs::Commit() {
    if (!Ready()) return false;
    if (set_.Commit()) return true;
    for (const Output& output : outputs_) {
        if (output.file == set_.failed()) ShowFailure(output);
    }
    return false;
}

void JobOutputs::ShowFailure(const Output& output) {
    // Without this file none is written, which the user should not have to
    // guess.
    std::string why = output.file != nullptr ? output.file->why() : std::string();
    if (!why.empty() && outputs_.size() > 1) why += "; none of the job's files was written";
    Error(services_, output.failed, Because(output.path, why));
}

}  // namespace lexicard
