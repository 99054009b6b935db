#include <thread>

#include "engine/worker.h"

namespace lexicard {
namespace {

class ThreadWorker final : public Worker {
  public:
    explicit ThreadWorker(std::function<void()> work) : thread_(std::move(work)) {}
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

}  // namespace lexicard
