// Work done beside the caller, where the platform has threads: the core
// never starts one itself, so that it builds where there are none.
#pragma once

#include <functional>
#include <memory>

namespace lexicard {

// A piece of work running on a thread of its own.
class Worker {
  public:
    // Returns once the work has ended.
    virtual ~Worker() = default;
};

// Starts `work` beside the caller; null where the platform has no threads,
// or while workers are held off: the caller then does the work inline.
std::unique_ptr<Worker> StartWorker(std::function<void()> work);

// The cores this process may run on (at least 1); 1 where there are no
// threads.
unsigned CoresAvailable();

// While one lives, StartWorker gives null everywhere, as on a platform
// without threads: for tests that hold the two ways of working side by side.
class WorkersHeldOff {
  public:
    WorkersHeldOff();
    ~WorkersHeldOff();
    WorkersHeldOff(const WorkersHeldOff&) = delete;
    WorkersHeldOff& operator=(const WorkersHeldOff&) = delete;

    static bool Now();
};

}  // namespace lexicard
