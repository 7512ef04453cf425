#include "tests/support/ModalScript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace test {

namespace {
// How often the script looks for the window while it waits.
constexpr int kPollMs = 1;
} // namespace

struct ModalScript::State {
    struct Step {
        QByteArray className; // empty: any modal window
        std::function<void(QWidget*)> action;
    };

    int boundMs = kBoundMs;
    QTimer timer;
    std::deque<Step> steps;
    QElapsedTimer waiting; // since the first look for the current step's window
    int running = 0;       // steps handed to their window's message loop that have not finished
    bool failed = false;   // a step's window did not come up within the bound

    void reportLeftOver() const {
        if (!steps.empty() || running > 0)
            ADD_FAILURE() << steps.size() + running << " modal steps did not run";
    }

    void look() {
        if (failed) {
            closeWhatComesUp();
            return;
        }
        if (steps.empty()) {
            timer.stop();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        const QByteArray& wanted = steps.front().className;
        if (modal && (wanted.isEmpty() || modal->inherits(wanted.constData()))) {
            run(modal);
            return;
        }
        if (!waiting.isValid())
            waiting.start();
        if (waiting.elapsed() < boundMs)
            return;
        ADD_FAILURE()
            << "no modal window " << (wanted.isEmpty() ? "" : wanted.constData()) << " came up within " << boundMs
            << " ms"
            << (modal ? QByteArray(", closing the modal ") + modal->metaObject()->className() : "").constData();
        steps.clear();
        failed = true;
        if (modal)
            modal->close();
    }

    // After a failure every modal window that comes up is closed, so that the code under test returns and the
    // test ends at once instead of waiting for a window nobody will close.
    void closeWhatComesUp() {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    }

    // The step runs from the window's message loop rather than from the timer, which does not fire again while its
    // own handler runs: a step may thus open the window the next step waits for.
    void run(QWidget* modal) {
        std::function<void(QWidget*)> action = std::move(steps.front().action);
        steps.pop_front();
        waiting.invalidate();
        if (steps.empty())
            timer.stop();
        ++running;
        QTimer::singleShot(0, &timer, [this, action = std::move(action), window = QPointer<QWidget>(modal)] {
            --running;
            if (window)
                action(window);
            else
                ADD_FAILURE() << "the modal window closed before its step ran";
        });
    }
};

ModalScript::ModalScript(int boundMs) : state_(std::make_unique<State>()) {
    state_->boundMs = boundMs;
    state_->timer.setInterval(kPollMs);
    State* state = state_.get();
    QObject::connect(&state_->timer, &QTimer::timeout, [state] { state->look(); });
}

ModalScript::~ModalScript() {
    if (state_)
        state_->reportLeftOver();
}

ModalScript::ModalScript(ModalScript&&) noexcept = default;
ModalScript& ModalScript::operator=(ModalScript&& other) noexcept {
    if (this != &other) {
        if (state_)
            state_->reportLeftOver();
        state_ = std::move(other.state_);
    }
    return *this;
}

ModalScript& ModalScript::then(const char* className, std::function<void(QWidget*)> action) {
    state_->steps.push_back({className ? QByteArray(className) : QByteArray(), std::move(action)});
    state_->timer.start();
    return *this;
}

ModalScript& ModalScript::then(std::function<void(QWidget*)> action) {
    return then(nullptr, std::move(action));
}

bool ModalScript::done() const {
    return state_->steps.empty() && state_->running == 0;
}

void ModalScript::cancel() {
    state_->steps.clear();
    state_->timer.stop();
}

ModalScript whenModal(const char* className, std::function<void(QWidget*)> action) {
    ModalScript script;
    script.then(className, std::move(action));
    return script;
}

ModalScript whenModal(std::function<void(QWidget*)> action) {
    return whenModal(nullptr, std::move(action));
}

} // namespace test
