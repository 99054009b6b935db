// The files a job writes, each with the message that says it was not
// written. Each is made beside its target as soon as it is named, so that a
// place that cannot be written is told before the long work; all are put in
// place together at the end, or none. Internal to app/jobs.
#pragma once

#include <string>
#include <vector>

#include "app/jobs/job_services.h"
#include "engine/output_set.h"

namespace lexicard {

class RecordStore;

class JobOutputs {
  public:
    // Written through the store's file system.
    JobOutputs(JobServices& services, RecordStore& store);

    // The file to write for `path`, or null when no path is given: the
    // output was not asked for. `failed` is its message when it cannot be
    // written.
    ReplacingFile* Add(const std::string& path, std::string failed);
    // False once a file could not be made: its message and why are shown.
    bool Ready();
    // Puts every file in place; false once the failure is shown, and then
    // none is.
    bool Commit();

  private:
    struct Output {
        std::string path;
        std::string failed;
        ReplacingFile* file;  // null for a name too long to use
    };
    void ShowFailure(const Output& output);

    JobServices& services_;
    OutputSet set_;
    std::vector<Output> outputs_;
};

}  // namespace lexicard
