/*
 * Runs work on a thread of its own, joined when the returned worker is destroyed, and counts the
 * cores this process may use.
 */
#include <sched.h>

#include <thread>

#include "engine/worker.h"

namespace lexicard {
namespace {

class ThreadWorker final : public Worker {
  public:
    explicit ThreadWorker(std::function<void()> work) : thread_(std::move(work)) {}
    // Waits for the work to return: destroying a std::thread still joinable would end the program.
    ~ThreadWorker() override { thread_.join(); }
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

  private:
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Worker> StartWorker(std::function<void()> work) {
    if (WorkersHeldOff::Now()) return nullptr;
    return std::make_unique<ThreadWorker>(std::move(work));
}

unsigned CoresAvailable() {
    // The affinity mask, so that a run under taskset sees the cores it has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // Reached when the mask cannot be read, as when the kernel's is larger than cpu_set_t; this
    // count may be 0 for unknown.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace lexicard
