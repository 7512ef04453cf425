#pragma once

#include "platform/Dialogs.h"
#include "platform/RealBoxes.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PeerProcess.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A command that holds the data to itself (a clear) does so for its work only, never while one of its boxes waits for
// the clerk: runs the command with its boxes shown for real and answered in turn with answers, and at each box, before
// it is answered, starts the other program (the peer's command, "rollkeep" or "markkeep") on the install folder and
// ends it. A start kept waiting would give up within the peer's shortened limit, and fails the test. The boxes are
// recorded (dialog_script::shownBoxes()) for the caller to check.
inline void expectOthersStartAtEachBox(QAction* command, const QString& otherProgram, const QString& installDir,
                                       std::initializer_list<QMessageBox::StandardButton> answers) {
    PeerProcess other;
    ASSERT_EQ(other.ask("use-wait 2000"), "ok");
    std::vector<std::string> starts;
    dialog_script::clear();
    dialog_script::setRealBoxes(true);
    const std::shared_ptr<void> scriptedBoxes(nullptr, [](void*) { dialog_script::setRealBoxes(false); });
    ModalScript modal;
    for (const QMessageBox::StandardButton answer : answers)
        modal.then("QMessageBox", [&, answer](QWidget* window) {
            starts.push_back(other.ask(otherProgram + ' ' + installDir));
            EXPECT_EQ(other.ask("end"), "ok");
            static_cast<QMessageBox*>(window)->button(answer)->click();
        });
    command->trigger();
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(starts, std::vector<std::string>(answers.size(), "ok"));
}

} // namespace test
