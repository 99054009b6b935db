/*
 * Carries a choice in the main dialog through to a job function: a dialog fills the fields, then
 * the job gets them together with the services and a store. A store handed to the driver is used
 * as it stands, while one made here is initialized before the job and shut down after it.
 */
#include "app/jobs/operations_driver.h"

#include "engine/record_store.h"

namespace lexicard {

template <typename Fields>
void OperationsDriver::Run(Job<Fields> job, const Fields& fields) {
    if (store_ != nullptr) {
        job(fields, services_, *store_);
        return;
    }
    RecordStore store;
    store.Initialize();
    job(fields, services_, store);
    store.Shutdown();
}

template <typename Fields>
void OperationsDriver::AskAndRun(Job<Fields> job) {
    Fields fields;
    if (services_.RunDialog(fields)) Run(job, fields);
}

void OperationsDriver::OnOk() {
    switch (services_.CheckedJob()) {
        case JobPdbToLists:
            AskAndRun(RunPdbToLists);
            break;
        case JobListsToPdb:
            AskAndRun(RunListsToPdb);
            break;
        case JobScanText:
            AskAndRun(RunScanText);
            break;
        case JobChangeFormat:
            AskAndRun(RunChangeFormat);
            break;
        default:
            break;
    }
}

void OperationsDriver::NewDictionary(const NewDictionaryFields& fields) {
    Run(RunNewDictionary, fields);
}

void OperationsDriver::MakeDictionary() {
    MakeFields fields;
    if (!services_.RunDialog(fields)) return;
    RecordStore* shared = store_;
    // The fields are copied and the store pointer is taken by value, because the job may run after
    // this call's locals are gone.
    services_.RunLongJob([fields, shared](JobServices& services) {
        if (shared != nullptr) {
            RunMake(fields, services, *shared);
            return;
        }
        RecordStore store;
        store.Initialize();
        RunMake(fields, services, store);
        store.Shutdown();
    });
}

}  // namespace lexicard
