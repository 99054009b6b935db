/*
 * Runs one job at a time across the caller and its waiting workers. Run publishes the job under
 * the mutex and raises the round number; each worker wakes, does its share and lowers the running
 * count, and Run returns once that is 0.
 */
#include "engine/work_crew.h"

#include <algorithm>

namespace lexicard {

WorkCrew::WorkCrew(unsigned members) : members_(std::max(members, 1u)) {
    for (unsigned m = 1; m < members_; ++m) {
        std::unique_ptr<Worker> worker = StartWorker([this, m] { Serve(m); });
        // Stopping at the first refusal keeps the workers on members 1, 2 and so on without gaps,
        // which Run relies on.
        if (!worker) break;
        workers_.push_back(std::move(worker));
    }
}

WorkCrew::~WorkCrew() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    begun_.notify_all();
    workers_.clear();  // each returns once its thread has ended
}

void WorkCrew::Serve(unsigned member) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(unsigned)>* share;
        {
            std::unique_lock lock(mutex_);
            // Comparing rounds lets a worker catch a job published before it began waiting, and
            // keeps it from doing one twice.
            begun_.wait(lock, [&] { return closing_ || round_ != seen; });
            if (closing_) return;
            seen = round_;
            share = share_;
        }
        (*share)(member);
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        ended_.notify_one();
    }
}

void WorkCrew::Run(const std::function<void(unsigned)>& share) {
    const auto helpers = static_cast<unsigned>(workers_.size());
    if (helpers > 0) {
        {
            std::lock_guard lock(mutex_);
            share_ = &share;
            running_ = helpers;
            ++round_;
        }
        begun_.notify_all();
    }
    // The members without a worker of their own, on the caller.
    share(0);
    for (unsigned m = helpers + 1; m < members_; ++m) share(m);
    if (helpers > 0) {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return running_ == 0; });
    }
}

unsigned ThreadsFor(unsigned asked) {
    // A part of a counting table is named by a byte.
    return std::min(asked > 0 ? asked : CoresAvailable(), 64u);
}

}  // namespace lexicard
