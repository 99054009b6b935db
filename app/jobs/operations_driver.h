// The OK handler of the main dialog: one press runs one job from start to
// end on a fresh working database, and reports every outcome.
#pragma once

#include "app/jobs/job_services.h"
#include "app/jobs/jobs.h"

namespace lexicard {

class RecordStore;

class OperationsDriver {
  public:
    // Each job on a store made for it alone.
    explicit OperationsDriver(DriverServices& services) : services_(services) {}
    // Each job on `store`, which must outlive the driver: for a look into
    // the store after a job.
    OperationsDriver(DriverServices& services, RecordStore& store)
        : services_(services), store_(&store) {}

    // One press of OK: the checked job's dialog, then the job.
    void OnOk();
    // Writes an empty dictionary file (no dialog: `fields` come filled in).
    void NewDictionary(const NewDictionaryFields& fields);
    // The make dialog, then the job, through the services' RunLongJob: it
    // may still run when this returns.
    void MakeDictionary();

  private:
    template <typename Fields>
    using Job = void (*)(const Fields&, JobServices&, RecordStore&);

    template <typename Fields>
    void Run(Job<Fields> job, const Fields& fields);
    // The job's dialog, and the job when it ends with OK.
    template <typename Fields>
    void AskAndRun(Job<Fields> job);

    DriverServices& services_;
    RecordStore* store_ = nullptr;
};

}  // namespace lexicard
