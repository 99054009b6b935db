#include "app/jobs/operations_driver.h"

namespace lexicard {
namespace {

// The job's dialog, and the job when it ends with OK.
template <typename Fields>
void AskAndRun(DriverServices& services, void (*run)(const Fields&, JobServices&)) {
    Fields fields;
    if (services.RunDialog(fields)) run(fields, services);
}

}  // namespace

void OperationsDriver::OnOk() {
    switch (services_.CheckedJob()) {
        case JobPdbToLists:
            AskAndRun(services_, RunPdbToLists);
            break;
        case JobListsToPdb:
            AskAndRun(services_, RunListsToPdb);
            break;
        case JobScanText:
            AskAndRun(services_, RunScanText);
            break;
        case JobChangeFormat:
            AskAndRun(services_, RunChangeFormat);
            break;
        default:
            break;
    }
}

void OperationsDriver::NewDictionary(const NewDictionaryFields& fields) {
    RunNewDictionary(fields, services_);
}

void OperationsDriver::MakeDictionary() {
    AskAndRun(services_, RunMake);
}

}  // namespace lexicard
