// Long work on a thread of its own, so the windows stay live while it runs.
// The thread never touches a widget: what it reports reaches the GUI thread
// through queued calls, progress merged so a fast loop cannot flood the
// event queue, questions answered there while the thread waits.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace lexicard::gui {

class BackgroundWork : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundWork(QObject* parent = nullptr);
    // Stops the work and waits for it: nothing it holds may go first.
    ~BackgroundWork() override;

    // On the GUI thread, when not running: runs `work` on its own thread;
    // `ended` is emitted on the GUI thread after it returned.
    void Start(std::function<void()> work);
    // Started and not yet waited for or ended.
    bool running() const { return thread_.joinable(); }
    // The work sees it through stopped(); it may finish anyway.
    void Stop() { stop_ = true; }
    bool stopped() const { return stop_; }
    // On the GUI thread: returns once the work has, answering its calls
    // meanwhile. `ended` is not emitted then: the waiter knows.
    void Wait();

    // From the work: (step, done, total) for `progress`. Reports that come
    // before the GUI thread took the last one replace it.
    void Report(std::string_view step, std::uint64_t done, std::uint64_t total);
    std::function<void(const std::string& step, std::uint64_t done, std::uint64_t total)> progress;
    // From the work: runs `call` on the GUI thread, returning once it has.
    void Call(const std::function<void()>& call);

  signals:
    void ended();

  private:
    struct Pending {
        const std::function<void()>* call;
        bool done;
    };
    void Serve();
    void Deliver();
    void Finish();

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending*> calls_;  // waiting for the GUI thread
    bool returned_ = false;       // the work has
    bool reportPosted_ = false;
    std::string step_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace lexicard::gui
