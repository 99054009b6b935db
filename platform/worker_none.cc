#include "engine/worker.h"

namespace lexicard {

// No threads here: every caller works inline.
std::unique_ptr<Worker> StartWorker(std::function<void()> work) {
    static_cast<void>(work);
    return nullptr;
}

unsigned CoresAvailable() {
    return 1;
}

}  // namespace lexicard
