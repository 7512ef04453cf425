#include "platform/Leftovers.h"
#include "platform/DatabaseTools.h"

#include "FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

QString own() {
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

TEST(Leftovers, ProcessesThatRunAreToldFromThoseThatDoNot) {
    EXPECT_TRUE(leftovers::processRuns(QCoreApplication::applicationPid()));
    EXPECT_TRUE(leftovers::processRuns(1)); // another user's process counts as running too
    EXPECT_FALSE(leftovers::processRuns(test::endedProcessId()));
    EXPECT_FALSE(leftovers::processRuns(0));
    EXPECT_FALSE(leftovers::processRuns(-1));
}

// Only what carries the mark of a run that has ended goes, and only under the prefix asked for.
TEST(Leftovers, EntriesOfEndedRunsAreRemovedAndEverythingElseStays) {
    QTemporaryDir dir;
    const QString dead = QString::number(test::endedProcessId());
    struct Entry {
        QString name;
        bool folder;
        bool removed;
    };
    const Entry entries[] = {
        {"~SM~quillmark-" + dead + "-Ab3xY9", true, true},               // a killed run's private folder, with its copy
        {"~SM~quillmark-" + own() + "-Ab3xY9", true, false},             // this run's
        {"~SM~quillmark-1-Ab3xY9", true, false},                         // a process that runs
        {"~SMABCDEF", true, false},                                      // no mark: nobody can tell whose it is
        {"other~quillmark-" + dead + "-Ab3xY9", true, false},            // not under the prefix
        {"~SM~quillmark-" + dead + "-Ab3xY9.mdb", false, false},         // the mark is not at the end
        {"~SM1.mdb~quillmark-" + dead + "-q1w2e3", false, true},         // a file being written by a killed run
        {"~SM1.mdb~quillmark-" + dead + "-q1w2e3-journal", false, true}, // and its journal
        {"~SM1.mdb~quillmark-" + dead + "-q1w2e3-turn", false, true},    // and its writers' line
        // The mark of earlier versions, right after the prefix or after a dot, as they placed it; elsewhere it may be
        // part of a name a person gave a copy.
        {"~SM~" + dead + "-Ab3xY9", true, true},
        {"~SM2.mdb.~" + dead + "-q1w2e3", false, true},
        {"~SM2.mdb.~" + dead + "-q1w2e3-journal", false, true},
        {"~SM3.mdb~" + dead + "-q1w2e3", false, false},
        {"~SM.old~" + dead + "-backup", false, false},
    };
    for (const Entry& e : entries) {
        if (e.folder) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(e.name));
            ASSERT_TRUE(writeFile(dir.filePath(e.name + "/plain.db"), "student rows"));
        } else {
            ASSERT_TRUE(writeFile(dir.filePath(e.name), "pages"));
        }
    }
    EXPECT_EQ(leftovers::removeDeadRunsEntries(dir.path(), "~SM"), 7);
    for (const Entry& e : entries)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(e.name)), !e.removed) << e.name.toStdString();
}

// A temporary file made from a marked template carries the run's mark, so that a later start can tell it.
TEST(Leftovers, MarkedNamesAreThoseTheRemovalKnows) {
    QTemporaryDir dir;
    QTemporaryFile file(leftovers::markedTemplate(dir.filePath("2024.mdb.")));
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(QFileInfo(file.fileName()).fileName().startsWith("2024.mdb.~quillmark-" + own() + "-"));
    EXPECT_EQ(leftovers::removeDeadRunsEntries(dir.path(), QString()), 0); // this run's: it stays
    EXPECT_TRUE(QFileInfo::exists(file.fileName()));
    // The letters QTemporaryFile puts in the template are those the removal looks for.
    QTemporaryFile left(dir.filePath("2024.mdb.~quillmark-" + QString::number(test::endedProcessId()) + "-XXXXXX"));
    ASSERT_TRUE(left.open());
    left.setAutoRemove(false);
    const QString leftName = left.fileName(); // the file has its name from here on
    ASSERT_TRUE(QFileInfo::exists(leftName));
    EXPECT_EQ(leftovers::removeDeadRunsEntries(dir.path(), QString()), 1);
    EXPECT_FALSE(QFileInfo::exists(leftName));

    // The private folder of temporary names and plain copies is marked the same way.
    const QString folder = QFileInfo(MakeTempFileName()).dir().dirName();
    EXPECT_TRUE(folder.startsWith("~SM~quillmark-" + own() + "-")) << folder.toStdString();
}
