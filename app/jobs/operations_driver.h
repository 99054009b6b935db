// The OK handler of the main dialog: one press runs one job from start to
// end on a fresh working database, and reports every outcome.
#pragma once

#include "app/jobs/job_services.h"
#include "app/jobs/jobs.h"

namespace lexicard {

class OperationsDriver {
  public:
    explicit OperationsDriver(DriverServices& services) : services_(services) {}

    // One press of OK: the checked job's dialog, then the job.
    void OnOk();
    // Writes an empty dictionary file (no dialog: `fields` come filled in).
    void NewDictionary(const NewDictionaryFields& fields);
    // The make dialog, then the job.
    void MakeDictionary();

  private:
    DriverServices& services_;
};

}  // namespace lexicard
