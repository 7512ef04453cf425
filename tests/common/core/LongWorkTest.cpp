#include "common/core/LongWork.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Work that waits, with a bound, until the UI thread has run look while handling its events; whether it ran off the
// UI thread is noted.
std::function<void(Progress&)> waitingWork(const std::function<void()>& look, bool* offUiThread) {
    auto looked = std::make_shared<std::promise<void>>();
    QTimer::singleShot(0, [look, looked] {
        look();
        looked->set_value();
    });
    return [looked, offUiThread](Progress&) {
        *offUiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        EXPECT_EQ(looked->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    };
}

} // namespace

TEST(LongWork, RunsOffTheUiThreadBehindAModalWindowThatStaysUpUntilItEnds) {
    QWidget owner;
    owner.setWindowTitle("数据备份");
    owner.show();

    // The program's own progress window: the owner's title, the text, modal, not to be closed by the user.
    QString title, text;
    bool modal = false, closedByUser = true, offUiThread = false;
    runLongWork(&owner, "正在工作……",
                waitingWork(
                    [&] {
                        QWidget* window = QApplication::activeModalWidget();
                        ASSERT_NE(window, nullptr);
                        title = window->windowTitle();
                        text = window->findChild<QLabel*>("Label1")->text();
                        modal = window->isModal();
                        QTest::keyClick(window, Qt::Key_Escape);
                        closedByUser = window->close() || !window->isVisible();
                    },
                    &offUiThread));
    EXPECT_TRUE(offUiThread);
    EXPECT_EQ(title, "数据备份");
    EXPECT_EQ(text, "正在工作……");
    EXPECT_TRUE(modal);
    EXPECT_FALSE(closedByUser);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The caller's own wait window is shown the same way and stays up for the caller to close.
    QDialog wait(&owner);
    bool shownModal = false;
    runLongWork(wait, waitingWork([&] { shownModal = wait.isVisible() && QApplication::activeModalWidget() == &wait; },
                                  &offUiThread));
    EXPECT_TRUE(offUiThread);
    EXPECT_TRUE(shownModal);
    EXPECT_TRUE(wait.isVisible());
    EXPECT_TRUE(wait.close());
}

TEST(LongWork, ProgressReachesTheBarAndErrorsReachTheCaller) {
    QWidget owner;
    int maximum = 0, value = 0;
    QString text;
    std::promise<void> shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || text == "第二步……")
            return;
        const auto* bar = window->findChild<QProgressBar*>("ProgressBar1");
        maximum = bar->maximum();
        value = bar->value();
        text = window->findChild<QLabel*>("Label1")->text();
        if (value == 25 && text == "第二步……")
            shown.set_value();
    });
    look.start(5);
    // The work's counts and its text are shown; an error thrown on the worker is thrown again here, after the window
    // has gone.
    try {
        runLongWork(&owner, "……", [&](Progress& progress) {
            progress.setMaximum(40);
            progress.setValue(25);
            progress.setText("第二步……");
            shown.get_future().wait_for(std::chrono::seconds(20));
            throw DbError("disk full");
        });
        ADD_FAILURE() << "the error did not come back";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "disk full");
    }
    EXPECT_EQ(maximum, 40);
    EXPECT_EQ(value, 25);
    EXPECT_EQ(text, "第二步……");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(LongWork, TheWorkUsesAConnectionOfItsOwn) {
    test::TestInstall t;
    QString name;
    QString missingError;
    runWhileHandlingEvents([&](Progress&) {
        WorkerConnection data(t.dataPath());
        name = data.name();
        db::run(data.database(), "INSERT INTO XToSchool (Name) VALUES ('新生')");
        // A file that cannot be opened gives a closed connection whose statements fail.
        WorkerConnection missing(t.path("Datas/none.mdb"));
        missingError = missing.error();
        EXPECT_THROW(db::run(missing.database(), "SELECT 1"), DbError);
    });
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XToSchool WHERE Name='新生'").toInt(), 1);
    EXPECT_FALSE(missingError.isEmpty());
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

// The calling thread's step runs while the work runs (the work waits for it, so run could not return otherwise);
// whichever of the two fails, the call returns only after the work has ended, the work's error first.
TEST(LongWork, AStepOnTheCallingThreadOverlapsTheWorkAndItsErrorWaitsForTheWork) {
    struct Case {
        const char* what;
        bool workFails;
        bool stepFails;
        const char* thrown; // the message run throws, empty for none
    };
    const Case cases[] = {
        {"both end", false, false, ""},
        {"the step fails", false, true, "step"},
        {"the work fails", true, false, "work"},
        {"both fail", true, true, "work"},
    };
    LongWorkThread thread;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stepRan = std::make_shared<std::promise<void>>();
        bool workEnded = false, stepOnUiThread = false;
        QString thrown;
        try {
            thread.run(
                [&, stepRan](Progress&) {
                    EXPECT_EQ(stepRan->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
                    workEnded = true;
                    if (c.workFails)
                        throw DbError("work");
                },
                {},
                [&, stepRan] {
                    stepOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                    stepRan->set_value();
                    if (c.stepFails)
                        throw DbError("step");
                });
        } catch (const DbError& e) {
            thrown = e.message();
        }
        EXPECT_TRUE(workEnded);
        EXPECT_TRUE(stepOnUiThread);
        EXPECT_EQ(thrown, QString::fromUtf8(c.thrown));
    }
}

// Work in the background hands its end to the receiver's thread, with its failure in the program's words whatever
// the worker threw (an exception of no std kind included); cancelled, it is stopped and hands nothing.
TEST(BackgroundWork, HandsItsEndOrFailureToTheReceiverAndNothingOnceCancelled) {
    struct Case {
        const char* what;
        std::function<void()> work;
        bool fails;
        QString text;
        QString cause;
    };
    const Case cases[] = {
        {"ends", [] {}, false, {}, {}},
        {"database error", [] { throw DbError("disk full"); }, true, QString::fromUtf8(kDatabaseErrorText),
         "disk full"},
        {"no std::exception", [] { throw 42; }, true, "程序发生未知错误！",
         "an exception that is not a std::exception"},
    };
    QObject receiver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool done = false, onReceiversThread = false;
        std::optional<WorkFailure> failure;
        BackgroundWork work(
            &receiver, [&c](BackgroundWork::Control&) { c.work(); },
            [&](const WorkFailure* failed) {
                done = true;
                onReceiversThread = QThread::currentThread() == receiver.thread();
                if (failed)
                    failure = *failed;
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        EXPECT_TRUE(onReceiversThread);
        ASSERT_EQ(failure.has_value(), c.fails);
        if (c.fails) {
            EXPECT_EQ(failure->text, c.text);
            EXPECT_TRUE(failure->cause.contains(c.cause)) << failure->cause.toStdString();
        }
    }

    // Cancelling calls the work's stop, which ends its wait; finish then hands nothing.
    bool done = false;
    auto stopped = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<void>>();
    BackgroundWork work(
        &receiver,
        [stopped, started](BackgroundWork::Control& control) {
            ASSERT_TRUE(control.setStop([stopped] { stopped->set_value(); }));
            started->set_value();
            EXPECT_EQ(stopped->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
            EXPECT_TRUE(control.cancelled());
            control.setStop({});
        },
        [&](const WorkFailure*) { done = true; });
    ASSERT_EQ(started->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    work.cancel();
    work.finish();
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_FALSE(done);
}
