// One job of the driver, as a press of OK, on a store of its own.
#pragma once

#include <functional>
#include <vector>

#include "app/jobs/operations_driver.h"
#include "app/scripted_services.h"
#include "engine/record_store.h"

namespace lexicard::fuzz {

// The message boxes the job showed.
inline std::vector<testing::Shown> RunJob(
    int job, const std::function<void(testing::ScriptedServices&)>& configure) {
    RecordStore store;
    store.Initialize();
    testing::ScriptedServices services;
    services.job = job;
    configure(services);
    OperationsDriver(services, store).OnOk();
    return services.shown;
}

// Whether it reported something, and no error.
inline bool Succeeded(const std::vector<testing::Shown>& shown) {
    for (const auto& box : shown)
        if (box.icon == MessageIcon::Error) return false;
    return !shown.empty();
}

}  // namespace lexicard::fuzz
