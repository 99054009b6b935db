// Plays a user at modal windows in the offscreen tests.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace lexicard::testing {

// Acts on modal windows one after the other as they appear: each step waits
// for the active modal window to be of its type. Actions run from their own
// single-shot timer, as an action that opens a window blocks in that
// window's event loop and a timer is not delivered again while its own
// handler runs.
class Script : public QObject {
  public:
    Script() {
        connect(&timer_, &QTimer::timeout, this, &Script::Poll);
        timer_.start(5);
        deadline_.start();
    }
    template <typename Window>
    Script& Then(std::function<void(Window*)> action) {
        steps_.push_back(Step{[](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; },
                              [action](QWidget* w) { action(qobject_cast<Window*>(w)); }, false});
        return *this;
    }
    // Acts on every window of its type, none or many, until the window of
    // the step after it shows; for outcomes whose number is no concern.
    template <typename Window>
    Script& Every(std::function<void(Window*)> action) {
        Then<Window>(std::move(action));
        steps_.back().repeat = true;
        return *this;
    }
    // False once it gave up on a window it had no step for.
    bool done() const { return steps_.empty() && busy_.empty() && !stuck_; }

  private:
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
        bool repeat;
    };

    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (deadline_.elapsed() > 20000 && w != nullptr) {  // stuck: give up, do not hang
            qWarning("script stuck with %zu steps left at %s", steps_.size(),
                     qPrintable(w->objectName() + " " + w->windowTitle()));
            stuck_ = true;
            steps_.clear();
            if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
            return;
        }
        if (steps_.empty() || w == nullptr || !w->isVisible() || busy_.contains(w)) return;
        if (steps_.front().repeat && !steps_.front().matches(w) && steps_.size() > 1 &&
            steps_[1].matches(w)) {
            steps_.pop_front();
        }
        if (!steps_.front().matches(w)) return;
        Step step = steps_.front();
        if (!step.repeat) steps_.pop_front();
        busy_.insert(w);
        QPointer<QWidget> window(w);
        QTimer::singleShot(0, this, [this, step, window, w] {
            if (window) step.act(window);
            busy_.remove(w);
        });
    }

    std::deque<Step> steps_;
    QSet<QWidget*> busy_;
    QTimer timer_;
    QElapsedTimer deadline_;
    bool stuck_ = false;
};

}  // namespace lexicard::testing
