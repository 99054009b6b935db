// A fixed number of members that each do a share of one job at a time: the
// caller and, where the platform has threads, a worker each for the rest.
// Without workers the caller does every member's share in turn, so that a
// job gives the same result either way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/worker.h"

namespace lexicard {

class WorkCrew {
  public:
    explicit WorkCrew(unsigned members);
    ~WorkCrew();
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;

    unsigned members() const { return members_; }
    // Calls share(m) for every member m, at once where there are workers;
    // returns when all have returned. Not called again from within a share.
    void Run(const std::function<void(unsigned member)>& share);

  private:
    void Serve(unsigned member);

    const unsigned members_;
    std::mutex mutex_;
    std::condition_variable begun_;
    std::condition_variable ended_;
    const std::function<void(unsigned)>* share_ = nullptr;
    std::uint64_t round_ = 0;
    unsigned running_ = 0;
    bool closing_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;  // members 1.., where started
};

// The threads a job runs on: `asked`, or the cores available for 0.
unsigned ThreadsFor(unsigned asked);

}  // namespace lexicard
