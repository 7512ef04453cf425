#include "platform/DatabaseUse.h"
#include "platform/ByteLock.h"
#include "tests/support/PeerProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// What this process holds on a database stays held when it opens and closes another descriptor of the lock file, as a
// file list or a copy reading it does: another process is still refused, and the refusal names this process.
TEST(DatabaseUse, WhatAProcessHoldsOutlivesAnotherDescriptorOfTheLockFileAndNamesIt) {
    QTemporaryDir dir;
    const QString data = dir.filePath("Quilldata.mdb");
    const std::string self = std::to_string(QCoreApplication::applicationPid());
    const auto readLockFile = [&data] {
        QFile file(database_use::lockFileOf(data));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        file.readAll();
    };
    test::PeerProcess other;
    ASSERT_EQ(other.ask("use-wait 200"), "ok");
    {
        SCOPED_TRACE("the sole use alone");
        database_use::SoleUse sole(data);
        ASSERT_TRUE(sole.isHeld());
        readLockFile();
        EXPECT_EQ(other.ask("sole " + data), "ok 0 " + self);
        // A start gives up after the limit, naming the holder.
        const std::string mark = other.ask("mark " + data);
        EXPECT_EQ(mark.rfind("ok 0 ", 0), 0u) << mark;
        EXPECT_NE(mark.find("(process " + self + ")"), std::string::npos) << mark;
    }
    {
        SCOPED_TRACE("a mark and a record");
        auto mark = std::make_unique<database_use::Mark>(data);
        database_use::RecordUse record(data, 7);
        ASSERT_TRUE(mark->isHeld());
        ASSERT_TRUE(record.isHeld());
        readLockFile();
        EXPECT_EQ(other.ask("sole " + data), "ok 0 " + self);
        EXPECT_EQ(other.ask("record " + data + " 7"), "ok 0 " + self);
        EXPECT_EQ(other.ask("record " + data + " 8"), "ok 1");
        // The process's own mark leaves its sole use free; let go, the sole use leaves the mark as it was.
        EXPECT_TRUE(database_use::SoleUse(data).isHeld());
        EXPECT_EQ(other.ask("sole " + data), "ok 0 " + self);
        EXPECT_EQ(other.ask("release"), "ok");
        // Once the mark goes, the record in use leaves the sole use free.
        mark.reset();
        EXPECT_EQ(other.ask("sole " + data), "ok 1");
        EXPECT_EQ(other.ask("release"), "ok");
        EXPECT_EQ(other.ask("record " + data + " 7"), "ok 0 " + self);
    }
    EXPECT_EQ(other.ask("record " + data + " 7"), "ok 1");
    EXPECT_EQ(other.ask("release"), "ok");
    {
        SCOPED_TRACE("a mark that timed out while a record is held");
        database_use::RecordUse record(data, 7);
        ASSERT_TRUE(record.isHeld());
        ASSERT_EQ(other.ask("sole " + data), "ok 1");
        byte_lock::setWaitLimit(200);
        const std::shared_ptr<void> limitBack(nullptr, [](void*) { byte_lock::setWaitLimit(0); });
        const database_use::Mark mark(data);
        EXPECT_TRUE(mark.timedOut());
        EXPECT_EQ(other.ask("release"), "ok");
        // The byte by which the mark named this process while it waited went with it: no refusal names this process
        // for a mark it does not hold.
        const qint64 markByte = 1 + QCoreApplication::applicationPid();
        EXPECT_EQ(test::lockSeenFromOutside(database_use::lockFileOf(data), markByte, 1), "ok none");
    }
}
