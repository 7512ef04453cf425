#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <memory>

namespace test {

// Acts on modal windows as the code under test opens them. Queue the steps before the code that opens the first
// window: each step waits until the active modal window is of its class (any modal window when no class is named)
// and then runs on it, from the window's own message loop. A step whose window is not up within the bound fails the
// test and ends the script; from then on every modal window is closed as it comes up, so that the code under test
// returns. The bound only limits how long a failing test waits: it is generous, for a loaded machine. Steps that have
// not run when the script ends fail the test.
//
//     test::ModalScript modal;
//     modal.then("TLAboutF", [](QWidget* about) { about->close(); });
//     action->trigger(); // opens the about box and returns when it is closed
class ModalScript {
public:
    static constexpr int kBoundMs = 30000;

    explicit ModalScript(int boundMs = kBoundMs);
    ~ModalScript();
    ModalScript(ModalScript&&) noexcept;
    ModalScript& operator=(ModalScript&&) noexcept;

    ModalScript& then(const char* className, std::function<void(QWidget*)> action);
    ModalScript& then(std::function<void(QWidget*)> action);

    // True when every step has run.
    bool done() const;
    // Drops the steps that have not run, for a test that checks that no window comes up.
    void cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A script of one step.
[[nodiscard]] ModalScript whenModal(const char* className, std::function<void(QWidget*)> action);
[[nodiscard]] ModalScript whenModal(std::function<void(QWidget*)> action);

} // namespace test
