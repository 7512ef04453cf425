#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace test {

// Acts on modal windows as they come up: each step waits until the active modal window is of the named class,
// then runs. Queue the steps before the code that opens the first window.
class ModalScript {
public:
    ModalScript() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    ~ModalScript() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " modal steps did not run"; }

    void then(const char* className, std::function<void(QWidget*)> action) {
        steps_.push_back({className, std::move(action)});
        timer_.start();
    }

private:
    struct Step {
        QByteArray className;
        std::function<void(QWidget*)> action;
    };
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (steps_.empty() || !modal)
            return;
        if (!modal->inherits(steps_.front().className)) {
            // A window nobody expected would wait for ever: close it and say so.
            if (++strayTicks_ > 1000) {
                ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className() << ", waiting for "
                              << steps_.front().className.constData();
                strayTicks_ = 0;
                modal->close();
            }
            return;
        }
        strayTicks_ = 0;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (steps_.empty())
            timer_.stop();
        step.action(modal);
    }

    QTimer timer_;
    std::deque<Step> steps_;
    int strayTicks_ = 0;
};

} // namespace test
