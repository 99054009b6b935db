/*
 * Runs a function on a second thread and brings its reports and calls to the thread this object
 * lives in. Report and Call queue slots through Qt's event loop, and a queued Finish joins the
 * thread and emits ended. Wait stands in for the event loop: it serves calls itself until the work
 * has returned. mutex_ guards the queue, the latest report and returned_, and changed_ wakes
 * either side.
 */
#include "app/gui/background_work.h"

#include <QMetaObject>

namespace lexicard::gui {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    Stop();
    Wait();
}

void BackgroundWork::Start(std::function<void()> work) {
    stop_ = false;
    returned_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        {
            std::lock_guard lock(mutex_);
            returned_ = true;
        }
        changed_.notify_all();
        // Dropped with the object when a waiter deleted it first.
        QMetaObject::invokeMethod(this, &BackgroundWork::Finish, Qt::QueuedConnection);
    });
}

void BackgroundWork::Finish() {
    if (!thread_.joinable()) return;  // waited for already
    thread_.join();
    emit ended();
}

void BackgroundWork::Wait() {
    if (!thread_.joinable()) return;
    // Joining at once would deadlock if the work sat in Call, waiting for this thread to serve it.
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !calls_.empty() || returned_; });
        if (calls_.empty()) break;
        lock.unlock();
        Serve();
    }
    thread_.join();
}

void BackgroundWork::Call(const std::function<void()>& call) {
    // Lives on the worker's stack: the queue may point at it because Call does not return before
    // done is set.
    Pending pending{&call, false};
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(&pending);
    }
    changed_.notify_all();
    QMetaObject::invokeMethod(this, &BackgroundWork::Serve, Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&pending] { return pending.done; });
}

// Called once per call posted, and by Wait: a call already served leaves
// nothing for the next.
void BackgroundWork::Serve() {
    for (;;) {
        Pending* pending = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) return;
            pending = calls_.front();
            calls_.pop_front();
        }
        (*pending->call)();
        {
            std::lock_guard lock(mutex_);
            // After this the worker may leave Call and take `pending` with it, so it is not
            // touched again.
            pending->done = true;
        }
        changed_.notify_all();
    }
}

void BackgroundWork::Report(std::string_view step, std::uint64_t done, std::uint64_t total) {
    {
        std::lock_guard lock(mutex_);
        step_.assign(step);
        done_ = done;
        total_ = total;
        // One Deliver is queued at a time: 100 reports before it runs give one progress call, with
        // the last figures.
        if (reportPosted_) return;
        reportPosted_ = true;
    }
    QMetaObject::invokeMethod(this, &BackgroundWork::Deliver, Qt::QueuedConnection);
}

void BackgroundWork::Deliver() {
    std::string step;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    {
        std::lock_guard lock(mutex_);
        step = step_;
        done = done_;
        total = total_;
        reportPosted_ = false;
    }
    if (progress) progress(step, done, total);
}

}  // namespace lexicard::gui
