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
                              [action](QWidget* w) { action(qobject_cast<Window*>(w)); }});
        return *this;
    }
    bool done() const { return steps_.empty() && busy_.empty(); }

  private:
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };

    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (deadline_.elapsed() > 20000 && w != nullptr) {  // stuck: give up, do not hang
            qWarning("script stuck with %zu steps left", steps_.size());
            steps_.clear();
            if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
            return;
        }
        if (steps_.empty() || w == nullptr || !w->isVisible() || busy_.contains(w)) return;
        if (!steps_.front().matches(w)) return;
        Step step = steps_.front();
        steps_.pop_front();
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
};

}  // namespace lexicard::testing
